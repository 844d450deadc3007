// CameraAdjuster3D widens the field of view on screens taller than 16:9; SettingsManager opens
// the configured legal pages.
#include "flow/camera_adjuster_3d.h"

#include <gtest/gtest.h>

#include "build_config.h"
#include "flow/settings_manager.h"
#include "platform/camera.h"
#include "platform/world.h"
#include "support/host_record.h"

namespace {

// Loads a small world for each screen size and reads the camera's field of view once the adjuster
// has run, then again after a screen change. A second test calls both settings handlers and
// compares the links the host recorded with the configured ones. Each FitCase pairs a screen size
// with the angle expected from a starting 60.
struct FitCase {
  int width, height;
  float expectedFov;
};

class ScreenFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(ScreenFitTest, FieldOfViewScalesLinearlyWithTheRatioAbove16By9) {
  const FitCase c = GetParam();
  platform::WorldOptions options;
  options.screenWidth = c.width;
  options.screenHeight = c.height;
  platform::World world(options);
  auto& cameraObject = world.scene().CreateObject("Main Camera");
  auto& camera = cameraObject.AddComponent<platform::Camera>();
  // Set before Load, because the expected angles are multiples of this starting value.
  camera.fieldOfView = 60.0f;
  cameraObject.AddComponent<CameraAdjuster3D>();
  world.Load();
  EXPECT_NEAR(camera.fieldOfView, c.expectedFov, 1e-3f);
  // Only once: later frames (and screen changes) leave it alone.
  world.input().SetScreenSize(1080, 3000);
  // A second adjustment at 1080 by 3000 would scale by 1.5625, so it would show up as a clearly
  // different angle.
  world.Run(2);
  EXPECT_NEAR(camera.fieldOfView, c.expectedFov, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenFitTest,
                         ::testing::Values(FitCase{1080, 1920, 60.0f},             // exactly 16:9
                                           FitCase{1080, 2340, 60.0f * 1.21875f},  // taller phone
                                           FitCase{1920, 1080, 60.0f},             // landscape
                                           FitCase{720, 1280, 60.0f}));            // 16:9, smaller

TEST(SettingsManagerTest, OpensThePrivacyAndTermsPagesFromConfiguration) {
  platform::World world;
  auto& settings = world.scene().CreateObject("Settings").AddComponent<SettingsManager>();
  world.Load();
  settings.OnPrivacy();
  settings.OnServices();
  ASSERT_EQ(HostRecord(world).openedLinks.size(), 2u);
  EXPECT_EQ(HostRecord(world).openedLinks[0], platform::build_config::kPrivacyUrl);
  EXPECT_EQ(HostRecord(world).openedLinks[1], platform::build_config::kTermsUrl);
}

}  // namespace
