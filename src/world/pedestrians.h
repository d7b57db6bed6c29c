#pragma once
// The city's pedestrians: a registry of templates and living pedestrians, spawn points that
// place pedestrians on the navigation mesh around themselves at an interval, removal of those
// far from the player and out of sight, and a weighted pick of each pedestrian's body.
#include <cstdint>
#include <random>
#include <vector>

#include "platform/object.h"
#include "platform/ref.h"
#include "platform/render.h"
#include "platform/world.h"

namespace tg {

class AIContoller : public Component {
  public:
    static inline Ref<AIContoller> manager;

    bool showStatus = true;
    std::int32_t maxHumans = 8;
    std::vector<TemplatePtr> humanTemplates;
    std::int32_t currentHumans = 0;
    Ref<Component> player;  // distances are measured from its transform
    std::int32_t frameCount = 0;
    float dt = 0;
    float fps = 0;
    float updateRate = 10;
    float DeviceMemory = 0;  // megabytes

  protected:
    void awake() override;
    void start() override;
};

class CreateAI : public Component {
  public:
    std::uint32_t nodeMask = 0xffffffffu;
    float InstantiateTime = 2;
    float humanTimer = 0;
    bool createHumans = true;
    Ref<AIContoller> AICScript;
    float offsetDistance = 25;
    std::int32_t randomWay = 0;

    void CeateAIHuman(const TemplatePtr& human);

  protected:
    void awake() override;
    void update() override;

  private:
    Vec3 random_inside_unit_sphere();
    std::mt19937_64 random_;
};

class DestroyFarObject : public Component {
  public:
    float clearDistance = 150;
    Ref<Object> myRoot;
    Ref<Renderer> myBody;
    bool human = false;
    bool vehicle = false;

  protected:
    void update() override;
};

struct Spawn {
    Ref<Renderer> skinMeshRenderer;
    std::int32_t ProbabilityRange = 0;
    bool isChild = false;
};

class LowpolyCharacterAIMeshAssigner : public Component {
  public:
    std::vector<Spawn> spawns;
    Ref<DestroyFarObject> dGO;

    void ProbabilitySpawner();

  protected:
    void awake() override;
    void start() override;

  private:
    std::mt19937_64 random_;
};

}  // namespace tg
