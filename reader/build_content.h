// The reader's start-up: the built-in text into the content store, the
// ticker message, the pointer sprites and the hotspot rows, then the inks.
#pragma once

// Meant to run once: every run appends the ticker message to tickerText again.
void BuildContent();
