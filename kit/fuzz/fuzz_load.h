// The fuzz target's work on one input, shared by libFuzzer's entry point, the
// corpus replay and the kit's tests.
#pragma once
#include <cstddef>
#include <cstdint>

// Loads `data` as an SC68 file and, when the kit takes it, renders a few
// stretches the ways a host does. Returns the number of render calls that failed.
int FuzzLoadAndRender(const uint8_t* data, size_t size);
