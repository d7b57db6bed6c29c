#pragma once
// Engine side of the vehicle package: the control setting and the registries that the
// player's input is read from.
#include <vector>

#include "platform/ref.h"
#include "platform/vehicle.h"
#include "platform/world.h"

namespace tg {

class VehicleSystem : public System {
  public:
    static constexpr SystemSlot kSlot = SystemSlot::state;
    // This world's vehicle system (created on first use; the app installs it at start-up).
    static VehicleSystem& of(World& world);

    VehicleSettings& settings() { return settings_; }

    void add(HoldButton& button) { add_once(buttons_, button); }
    void add(SteeringWheel& wheel) { add_once(wheels_, wheel); }
    void add(VehicleController& vehicle) { add_once(vehicles_, vehicle); }
    void add(VehicleSceneManager& manager) { add_once(managers_, manager); }

    std::vector<HoldButton*> buttons() { return live(buttons_); }
    std::vector<SteeringWheel*> wheels() { return live(wheels_); }
    std::vector<VehicleController*> vehicles() { return live(vehicles_); }
    std::vector<VehicleSceneManager*> managers() { return live(managers_); }

  private:
    template <typename T>
    static void add_once(std::vector<Ref<T>>& list, T& item) {
        std::erase_if(list, [](const Ref<T>& r) { return !r; });
        for (const Ref<T>& r : list) {
            if (r.get() == &item) return;
        }
        list.emplace_back(item);
    }
    // The live ones that are enabled in active objects, in the order they first woke.
    template <typename T>
    static std::vector<T*> live(std::vector<Ref<T>>& list) {
        std::erase_if(list, [](const Ref<T>& r) { return !r; });
        std::vector<T*> out;
        for (const Ref<T>& r : list) {
            if (r->is_active_and_enabled()) out.push_back(r.get());
        }
        return out;
    }

    VehicleSettings settings_;
    std::vector<Ref<HoldButton>> buttons_;
    std::vector<Ref<SteeringWheel>> wheels_;
    std::vector<Ref<VehicleController>> vehicles_;
    std::vector<Ref<VehicleSceneManager>> managers_;
};

}  // namespace tg
