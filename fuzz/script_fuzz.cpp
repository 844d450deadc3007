// The pointer-script parser, then a replay of every frame it produced.
#include <sstream>
#include <stdexcept>
#include <string>

#include "fuzz/fuzz_target.h"
#include "platform/input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    platform::ScriptedInput script = platform::ScriptedInput::Parse(in, "fuzz.txt");
    platform::Input input;
    input.SetSource(&script);
    for (std::uint64_t i = 0, n = script.length(); i <= n; ++i) input.Sample(i);
  } catch (const std::runtime_error&) {
    // A refused script: the message names the file and line.
  }
  return 0;
}
