#pragma once
// What the simulated ads look like in a window: plain placeholders labelled as test ads. A
// full-screen ad covers the screen with its format and a countdown of its duration; once the
// countdown is over, a close button shows (unless the ad closes by itself then). Each visible
// banner is a box of its size at its anchor. They live on their own canvas above every other
// one.
#include <memory>
#include <vector>

#include "engine/sdk/ad_sdk_simulator.h"
#include "platform/ui.h"

namespace tg::sdk {

class AdPlaceholders : public System {
  public:
    static constexpr SystemSlot kSlot = SystemSlot::sdk;
    static constexpr int kSortOrder = 5000;
    static constexpr const char* kCanvasName = "TestAdPlaceholders";

    AdPlaceholders(World& world, AdSdkSimulator& ads) : world_(world), ads_(ads) {}

    // After the simulator has delivered this frame's events.
    void begin_frame(World&) override { refresh(); }
    void refresh();

    Object* canvas() const { return canvas_.get(); }

  private:
    void build();
    void refresh_full_screen();
    void refresh_banners();

    World& world_;
    AdSdkSimulator& ads_;
    Ref<Object> canvas_;
    Ref<Object> banner_layer_;  // under the full-screen ad, which covers them as a real one does
    Ref<Object> full_screen_;
    Ref<Text> title_;
    Ref<Text> countdown_;
    Ref<Object> close_;
    std::vector<Ref<Object>> banners_;
};

}  // namespace tg::sdk
