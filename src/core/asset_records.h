#pragma once
// Asset records authored with the game: per-level data, trucks, dashboards and skyboxes for
// the gameplay scene, and the avatar pictures of the menu.
#include <memory>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/object.h"
#include "platform/world.h"

namespace tg {

struct LevelsData {
    TemplatePtr StartingCutScene;
    TemplatePtr EndingCutScene;
    TemplatePtr MiddleCutScene;
    TemplatePtr Trailer;        // for trucks other than 0 and 1
    TemplatePtr trailertruck1;  // for truck 1
    TemplatePtr trailertruck0;  // for truck 0
    TemplatePtr FinishPoint;
    TemplatePtr ObjectsInLevels;
    std::string Statement;
    AudioClipPtr statmentClip;
};

class GamePlayDataHolder {
  public:
    std::vector<LevelsData> LevelDataObject;
    std::vector<TemplatePtr> CutSceneTrucks;
    std::vector<TemplatePtr> PlayerTrucks;
    std::vector<MaterialPtr> TruckDashboardMats;
    std::vector<TexturePtr> TruckDashboardTextures;
    // Written at run time: the dashboard's unlit texture while the bulb is on. The record is
    // shared, so the value outlives the scene.
    TexturePtr DefaultDashboardMats;
    MaterialPtr DaySkyBox;
    MaterialPtr NightSkyBox;

    // The entry for a level index, or null when the index is outside the content.
    const LevelsData* level(int index) const {
        return in_range(index, LevelDataObject.size()) ? &LevelDataObject[index] : nullptr;
    }
    static bool in_range(int index, std::size_t size) {
        return index >= 0 && static_cast<std::size_t>(index) < size;
    }
};

class GameMutualDataHolder {
  public:
    std::vector<SpritePtr> AvatarImages;
};

// Carries no behaviour: objects hold it so that others can recognise them.
class LevelStateHandler : public Component {};

}  // namespace tg
