#include "reader/reader_state.h"

ReaderState readerState;
