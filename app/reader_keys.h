// The keyboard for everything: the keys the magazine adds to the arrows, pages and
// Tab (the list is the help overlay's, content/reader_words.h).
//   1-4 tunes, M sound (the buttons' actions and click lock), + / - volume,
//   / or Ctrl+F search, N / F3 and Shift+N / Shift+F3 next / previous hit,
//   C calm mode, Backspace the resume offer, F1 or ? help.
// Characters come from the typed text, so they follow the keyboard's layout.
#pragma once

// Once per reader frame, after the arrow and page keys.
void HandleReaderKeys();
// ESC seen this frame: closes the help overlay or the search line first; true only
// when the magazine is to end.
bool EscapeEndsReader(bool escapePressed);
// Back to no search, no overlay, no notes (tests start from here).
void ResetReaderKeys();
