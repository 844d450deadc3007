// Level records for tests and benchmarks, written as the level file writes them.
#pragma once

#include <string>
#include <vector>

namespace level_json {

// One prop of a level's list.
inline std::string Prop(int type, float x, float z, int value) {
  return "{\"type\": " + std::to_string(type) + ", \"pos\": [" + std::to_string(x) + ", 0, " + std::to_string(z) +
         "], \"value\": " + std::to_string(value) + "}";
}

// A level record of the given length and goal with these props.
inline std::string Level(int distance, int goal, const std::vector<std::string>& props) {
  std::string list;
  for (const std::string& p : props) list += (list.empty() ? "" : ",") + p;
  return "{\"distance\": " + std::to_string(distance) + ", \"goal\": " + std::to_string(goal) + ", \"propList\": [" +
         list + "]}";
}

// The heaviest load the rules allow: wide rate gates that take the fire rate to its floor at
// once, the triple gate, both assistants, then a long stretch of stands, fuel and obstacles.
inline std::string StressLevel() {
  std::vector<std::string> props;
  for (int i = 0; i < 4; ++i) props.push_back(Prop(34, 0, 8.0f + 6.0f * float(i), 127));
  props.push_back(Prop(35, 0, 34, 0));
  props.push_back(Prop(36, 0, 40, 0));
  props.push_back(Prop(36, 0, 46, 0));
  for (float z = 54; z < 170; z += 4) {
    props.push_back(Prop(51, -1.2f, z, 1));
    props.push_back(Prop(50, -1.2f, z, 40));
    props.push_back(Prop(103, 1.2f, z + 2, 0));
  }
  return Level(180, 30, props);
}

}  // namespace level_json
