/*
 * Checks the files named in the options: output files are prepared first, then the pointer script
 * is read and parsed, and the first failure is written to err and ends the check with
 * kExitBadFile.
 */
#include "app/modes/command_files.h"

#include <ostream>
#include <sstream>
#include <stdexcept>

#include "platform/input.h"
#include "platform/output_files.h"
#include "platform/resources.h"

namespace app {

// Stops at the first path that throws, so later paths are not tried; an empty list succeeds.
bool PrepareOutputs(const std::vector<std::string>& files, std::ostream& err) {
  for (const std::string& f : files) {
    try {
      platform::PrepareOutputFile(f);
    } catch (const std::exception& e) {
      err << "blazerun: " << e.what() << "\n";
      return false;
    }
  }
  return true;
}

int CheckCommandFiles(const Options& options, std::ostream& err) {
  std::vector<std::string> outputs;
  if (!options.record.empty()) outputs.push_back(options.record);
  if (!options.screenshot.empty()) outputs.push_back(options.screenshot);
  // A negative mapFirst, or no replay, leaves mapFile out of the check.
  if (!options.replay.empty() && options.mapFirst >= 0) outputs.push_back(options.mapFile);
  if (!PrepareOutputs(outputs, err)) return kExitBadFile;
  if (!options.script.empty()) {
    const platform::TextResource file = platform::ReadTextFile(options.script);
    if (!file.ok()) {
      err << "blazerun: pointer script " << file.error << "\n";
      return kExitBadFile;
    }
    try {
      std::istringstream in(file.text);
      // The parsed result is dropped; the call matters here only for the exception it may throw.
      platform::ScriptedInput::Parse(in, options.script);
    } catch (const std::exception& e) {
      err << "blazerun: " << e.what() << "\n";
      return kExitBadFile;
    }
  }
  return kExitDone;
}

}  // namespace app
