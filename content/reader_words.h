// The reader's keyboard additions' words by name, from content/reader.txt (compiled
// into kReaderWords and kHelpLines by tools/contentc).
#pragma once
#include "content/content_data.h"

inline const char* const& kSearchPrompt = kReaderWords[kWordSearchPrompt];
inline const char* const& kSearchNoMatch = kReaderWords[kWordSearchNoMatch];
inline const char* const& kSearchOneHit = kReaderWords[kWordSearchOneHit];
inline const char* const& kSearchHits = kReaderWords[kWordSearchHits];
inline const char* const& kSearchHitOf = kReaderWords[kWordSearchHit];
inline const char* const& kSearchOf = kReaderWords[kWordSearchOf];
inline const char* const& kSearchWrappedToStart = kReaderWords[kWordSearchWrappedToStart];
inline const char* const& kSearchWrappedToEnd = kReaderWords[kWordSearchWrappedToEnd];
inline const char* const& kSearchKeys = kReaderWords[kWordSearchKeys];
inline const char* const& kVolumeLabel = kReaderWords[kWordVolume];
inline const char* const& kResumeOffer = kReaderWords[kWordResumeOffer];
inline const char* const& kResumeLine = kReaderWords[kWordResumeLine];
inline const char* const& kCalmOn = kReaderWords[kWordCalmOn];
inline const char* const& kCalmOff = kReaderWords[kWordCalmOff];
