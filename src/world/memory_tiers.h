#pragma once
// Device memory tiers: the checker sorts the device into one of five tiers once, at start-up,
// and the scenes switch effects and objects off on smaller devices. Plus two components that
// show an object only while its renderer is seen by a camera.
#include <vector>

#include "platform/object.h"
#include "platform/ref.h"
#include "platform/ui.h"

namespace tg {

class DeviceCapabilityChecker : public Component {
  public:
    static inline Ref<DeviceCapabilityChecker> Instance;

    Ref<Text> RAMTEXT;
    bool under8 = false;  // more than 6 and at most 8 GB
    bool under6 = false;  // more than 4 and at most 6 GB
    bool under4 = false;  // more than 2 and at most 4 GB
    bool under2 = false;  // at most 2 GB
    float ramGB = 0;

  protected:
    void awake() override;
    void start() override;
};

// Readers' view of the tier: clear flags when there is no checker (a device above 8 GB).
struct MemoryTier {
    bool under8 = false, under6 = false, under4 = false, under2 = false;
    static MemoryTier current();
    bool any() const { return under8 || under6 || under4 || under2; }
};

class MemoryObjectsHandling : public Component {
  public:
    std::vector<Ref<Object>> disableUnder8;
    std::vector<Ref<Object>> disableUnder6;
    std::vector<Ref<Object>> disableUnder4;
    std::vector<Ref<Object>> disableUnder2;

  protected:
    void on_enable() override;
};

// Sits on an object with a renderer; the signal shows only while that renderer is seen.
class ObjectVisibilityController : public Component {
  public:
    Ref<Object> trafficSignal;

    void on_became_visible() override;
    void on_became_invisible() override;
};

class cameraVisibilityScript : public Component {
  public:
    Ref<Object> GO;

    void on_became_visible() override;
    void on_became_invisible() override;

  protected:
    void awake() override;
};

}  // namespace tg
