// The web edition's own pages, drawn by the program in the intro's big letters:
// the still picture that waits for the first click (browsers sound only after a
// gesture) and the one that closes the magazine after ESC, until a click, a tap or a
// key starts reading again. Letters, digits and
// punctuation only: the big font has no small letters.
#pragma once

constexpr const char* kStartPageLines[] = {
    "CLICK TO START",
    "",
    "F  FULL SCREEN",
};

constexpr const char* kClosingPageLines[] = {
    "THANKS FOR READING",
    "",
    "CLICK OR PRESS A KEY",
    "TO READ AGAIN",
};
