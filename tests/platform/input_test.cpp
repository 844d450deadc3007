// Pointer scripts: the commands they expand to, and the refusals that name the file and line.
#include "platform/input.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace platform;

namespace {

ScriptedInput ParseText(const std::string& text) {
  std::istringstream in(text);
  return ScriptedInput::Parse(in, "run.txt");
}

TEST(ScriptedInputTest, ExpandsEachCommandIntoItsFrames) {
  ScriptedInput script = ParseText(
      "# warm-up\n"
      "hold 10 20 2\n"
      "drag 0 0 30 60 3  # steer right\n"
      "key a\n"
      "up +1\n"
      "\n"
      "key b\n");
  // Two frames of hold, three of drag, one of up and one for the last key. "key a" adds none: it
  // rides on the frame of the "up" after it, while "key b" has no command to follow and gets its
  // own.
  ASSERT_EQ(script.length(), 7u);
  struct Expected {
    bool down;
    Vec2 pointer;
    std::vector<int> keys;
  };
  // A drag of 3 frames includes both ends, so the middle one is halfway: (15, 30). Once up, the
  // pointer keeps its last place.
  const std::vector<Expected> expected = {
      {true, {10, 20}, {}}, {true, {10, 20}, {}},     {true, {0, 0}, {}},       {true, {15, 30}, {}},
      {true, {30, 60}, {}}, {false, {30, 60}, {'a'}}, {false, {30, 60}, {'b'}},
  };
  // One frame serves all samples, so Sample must replace the keys; otherwise 'a' would still be
  // held in the last frame.
  InputFrame frame;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    script.Sample(i, frame);
    EXPECT_EQ(frame.pointerDown, expected[i].down) << "frame " << i;
    EXPECT_EQ(frame.pointer, expected[i].pointer) << "frame " << i;
    EXPECT_EQ(frame.keysDown, expected[i].keys) << "frame " << i;
  }
  script.Sample(7, frame);  // after the end the pointer stays up
  EXPECT_FALSE(frame.pointerDown);
}

TEST(ScriptedInputTest, RefusesBadCommandsNamingTheFileAndLine) {
  const std::string max = std::to_string(ScriptedInput::kMaxScriptFrames);
  const std::string limit = " frames (4 hours at 60 frames a second)";
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"up 1\nup 3333333333333333332\n",
       "run.txt:2: frame count 3333333333333333332 is more than the " + max + limit + " that a script may hold"},
      {"hold 1 2 99999999999999999999999", "run.txt:1: frame count 99999999999999999999999 is more than the " + max},
      {"up " + std::to_string(ScriptedInput::kMaxScriptFrames + 1),
       "run.txt:1: frame count " + std::to_string(ScriptedInput::kMaxScriptFrames + 1) + " is more than"},
      // Many counts within the bound add up past it.
      {"up " + max + "\n# then\ndrag 0 0 1 1 1\n",
       "run.txt:3: this command takes the script past the " + max + limit + " that it may hold"},
      {"hold 1 2 -3", "run.txt:1: frame count must not be negative, not '-3'"},
      {"up 1.5", "run.txt:1: frame count must be a whole number, not '1.5'"},
      {"drag 0 0 1 1 ten", "run.txt:1: frame count must be a whole number, not 'ten'"},
      {"\n\nhold 1 2", "run.txt:3: 'hold' needs more numbers"},
      {"up 1 2", "run.txt:1: unexpected '2' after 'up'"},
      {"key ab", "run.txt:1: key must be one character"},
      {"jump 3", "run.txt:1: unknown command 'jump'"},
      // Positions are pixels on a screen, or just off it during a drag.
      {"hold 1e30 2 5", "run.txt:1: 'hold': X 1e+30 is outside -65536 to 65536 pixels"},
      {"up 2\ndrag 0 0 1 -70000 5", "run.txt:2: 'drag': Y1 -70000 is outside -65536 to 65536 pixels"},
  };
  for (const Case& c : cases) {
    try {
      ParseText(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const std::runtime_error& e) {
      // Some rows give only the beginning of the message, so only the start is compared. An
      // exception of another type is not caught here and fails the test.
      EXPECT_THAT(e.what(), ::testing::StartsWith(c.message)) << c.text;
    }
  }
  // The bound itself is a script the game plays.
  EXPECT_EQ(ParseText("hold 1 2 " + max).length(), ScriptedInput::kMaxScriptFrames);
  // The pixel bounds are inclusive at both ends, as is the frame bound above.
  EXPECT_EQ(ParseText("drag -65536 0 65536 -65536 2").length(), 2u);
}

}  // namespace
