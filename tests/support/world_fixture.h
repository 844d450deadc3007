// A fresh headless world per test, and the scheduler's static state dropped afterwards.
#pragma once

#include <gtest/gtest.h>

#include "core/update_scheduler.h"
#include "platform/world.h"

class WorldTest : public ::testing::Test {
 protected:
  ~WorldTest() override { UpdateScheduler::Shutdown(); }
  platform::World world;
  platform::Scene& scene() { return world.scene(); }
};
