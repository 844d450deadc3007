// A fresh headless world per test.
#pragma once

#include <gtest/gtest.h>

#include "platform/world.h"

class WorldTest : public ::testing::Test {
 protected:
  platform::World world;
  platform::Scene& scene() { return world.scene(); }
};
