// The command-line option parser. An input is the argument list, one argument a line.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/modes/options.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    args.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::string error;
  // A refusal always says why.
  if (!app::ParseOptions(args, error) && error.empty()) {
    std::fprintf(stderr, "options refused without a message\n");
    std::abort();
  }
  return 0;
}
