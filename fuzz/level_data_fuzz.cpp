// The level loader: parsing, field checks and the pool checks, then what the scene assembly reads
// from a sound file.
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "level/level_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const LevelDataResult result = ParseLevelData(text, "fuzz.json");
  if (result.ok()) MaxPoolNeeds(result.data);
  return 0;
}
