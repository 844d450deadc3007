// The entry point every fuzz target defines: libFuzzer calls it for each input in a fuzz build,
// and the replay driver calls it for each corpus file in an ordinary build. It returns 0; a fault
// shows as a crash, a sanitizer report or an exception that escapes.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
