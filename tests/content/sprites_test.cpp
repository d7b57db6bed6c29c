// The generated HUD icons under data/sprites: every sprite the gameplay scene's UI shows or
// swaps in has a PNG there that loads and draws something.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "engine/window/image_io.h"
#include "level/gameplay_hud.h"
#include "level/level_fixture.h"
#include "platform/data_dir.h"
#include "platform/ui.h"

namespace tg::test {
namespace {

namespace fs = std::filesystem;

const fs::path kSpriteDir = tg::data_dir() / "sprites";

// The sprite names of every image in the world (shown or not) and the looks the HUD swaps in.
std::set<std::string> sprite_names(World& world) {
    std::set<std::string> names;
    for (const Image* image : world.find_objects_of_type<Image>(true)) {
        if (image->sprite()) names.insert(image->sprite_name());
    }
    for (const CustomGamePlayCanvas* hud : world.find_objects_of_type<CustomGamePlayCanvas>(true)) {
        for (const SpritePtr& look :
             {hud->EngineOffSprite, hud->EngineOnSprite, hud->HeadLightOff, hud->HeadLightOn,
              hud->HeadLightHigh, hud->MirrorOn, hud->MirrorOff, hud->IndicatorOn,
              hud->IndicatorOff, hud->BulbButtonColorSprite, hud->BulbButtonFadeSprite,
              hud->WiperOff, hud->WiperOn, hud->WiperFast}) {
            if (look) names.insert(look->name);
        }
    }
    return names;
}

class GameplaySprites : public LevelFixture {};

TEST_F(GameplaySprites, EverySpriteTheSceneUsesIsADrawnPng) {
    start_level(0);
    const std::set<std::string> names = sprite_names(world);
    ASSERT_FALSE(names.empty());
    ASSERT_TRUE(names.contains("SteeringWheel")) << "the vehicle controls are part of the scene";
    ASSERT_TRUE(names.contains("WiperFast")) << "the looks the HUD swaps in are counted";
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string error;
        const auto image = gl::read_image((kSpriteDir / (name + ".png")).string(), &error);
        ASSERT_TRUE(image) << error;
        EXPECT_GE(std::min(image->width, image->height), 32);
        EXPECT_LE(std::max(image->width, image->height), 1024) << "icons stay small";
        // Something opaque to see, and see-through corners around the shape.
        std::uint8_t most_opaque = 0;
        for (std::size_t i = 3; i < image->rgba.size(); i += 4)
            most_opaque = std::max(most_opaque, image->rgba[i]);
        EXPECT_GT(most_opaque, 150);
        EXPECT_LT(image->rgba[3], 255) << "the top left corner is transparent";
    }
}

}  // namespace
}  // namespace tg::test
