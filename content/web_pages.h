// The web edition's own pages, drawn by the program in the intro's big letters:
// the still picture that waits for the first click (browsers sound only after a
// gesture) and the one that closes the magazine after ESC, until a click, a tap or a
// key starts reading again. Each says "tap" where the last input was a finger (a
// phone, a tablet) and "click" elsewhere. Letters, digits and punctuation only: the
// big font has no small letters.
#pragma once

constexpr const char* kStartPageLines[] = {
    "CLICK TO START",
    "",
    "F  FULL SCREEN",
};

constexpr const char* kStartPageLinesTouch[] = {
    "TAP TO START",
};

constexpr const char* kClosingPageLines[] = {
    "THANKS FOR READING",
    "",
    "CLICK OR PRESS A KEY",
    "TO READ AGAIN",
};

constexpr const char* kClosingPageLinesTouch[] = {
    "THANKS FOR READING",
    "",
    "TAP TO READ AGAIN",
};

// The resume offer over the ticker on a touch screen, where a tap on it takes it (in
// place of the reader's words for the keyboard, "Backspace: back to ").
constexpr const char* kResumeOfferTouch = "Tap here: back to ";
