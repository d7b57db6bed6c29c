#pragma once
// A world with the simulated services and the advertising root (which carries the analytics
// initialisers), debug logging on.
#include <gtest/gtest.h>

#include "content/startup/ads_root.h"
#include "engine/install.h"
#include "engine/scratch_env.h"
#include "platform/world.h"

namespace tg::test {

class ServicesTest : public ::testing::Test {
  protected:
    ScratchDir dir;
    World world;
    sdk::SdkSimulators sims = install_engine(world, setup());

    ServicesTest() { world.log().set_output_enabled(false); }

    sdk::SdkSetup setup() {
        sdk::SdkSetup s;
        s.data_dir = dir.path();
        return s;
    }
    void build() {
        content::AdsConfig config;
        config.DebugMode = true;
        content::build_ads_root(world, config);
    }
};

}  // namespace tg::test
