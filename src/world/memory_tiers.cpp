/*
 * Sorts the device into one memory tier by its RAM and switches scene objects off to suit.
 * DeviceCapabilityChecker reads the RAM in awake, sets the flags in start and outlives scene
 * changes; MemoryTier::current copies those flags, so ask after start has run. The two visibility
 * scripts work apart from this.
 */
#include "world/memory_tiers.h"

#include <cstdio>
#include <string>

#include "platform/device.h"
#include "platform/log.h"
#include "platform/world.h"

namespace tg {

namespace {

std::string one_decimal(const char* format, float value, int number) {
    char buffer[64];
    // Formats without %d can be given number too, since printf ignores surplus arguments. Text
    // beyond 63 characters is cut.
    std::snprintf(buffer, sizeof buffer, format, static_cast<double>(value), number);
    return buffer;
}

void deactivate_all(const std::vector<Ref<Object>>& objects) {
    for (const auto& o : objects) {
        if (o) o->set_active(false);
    }
}

}  // namespace

void DeviceCapabilityChecker::awake() {
    Instance = this;
    world().dont_destroy_on_load(object());
    ramGB = static_cast<float>(device().system_memory_mb()) * (1.0f / 1024.0f);
}

void DeviceCapabilityChecker::start() {
    log().debug(one_decimal("Detected RAM: %.1f GB", ramGB, 0));
    under8 = under6 = under4 = under2 = false;
    // The bounds are strict: exactly 8.0 GB is not above 8 and lands in under8, while exactly 4.0
    // GB lands in under4.
    if (ramGB > 8) {
        log().debug("High-end device: no need to compress");
        if (RAMTEXT) RAMTEXT->set_text(one_decimal("RAM: %.1f GB (>= %d GB)", ramGB, 8));
        return;
    }
    int shown = 2;
    if (ramGB > 6) {
        under8 = true;
        shown = 8;
    } else if (ramGB > 4) {
        under6 = true;
        shown = 6;
    } else if (ramGB > 2) {
        under4 = true;
        shown = 4;
    } else {
        under2 = true;
    }
    if (RAMTEXT) RAMTEXT->set_text(one_decimal("RAM: %.1f GB (< %d GB)", ramGB, shown));
}

MemoryTier MemoryTier::current() {
    const DeviceCapabilityChecker* checker = DeviceCapabilityChecker::Instance.get();
    if (!checker) return {};
    return {checker->under8, checker->under6, checker->under4, checker->under2};
}

void MemoryObjectsHandling::on_enable() {
    const MemoryTier tier = MemoryTier::current();
    if (!tier.any()) {
        log().error("No Need To Optimize Anything");
        return;
    }
    // Only the list of the device's own tier is used: 3 GB switches off disableUnder4 and nothing
    // else, so an object unwanted in several tiers must be in each of their lists.
    if (tier.under8) {
        deactivate_all(disableUnder8);
    } else if (tier.under6) {
        deactivate_all(disableUnder6);
    } else if (tier.under4) {
        deactivate_all(disableUnder4);
    } else {
        deactivate_all(disableUnder2);
    }
}

void ObjectVisibilityController::on_became_visible() {
    if (trafficSignal) trafficSignal->set_active(true);
}

void ObjectVisibilityController::on_became_invisible() {
    if (trafficSignal) trafficSignal->set_active(false);
}

void cameraVisibilityScript::awake() {
    // Starts switched off, unlike in ObjectVisibilityController, which leaves the first state
    // alone until a callback comes.
    if (GO) GO->set_active(false);
}

void cameraVisibilityScript::on_became_visible() {
    if (GO) GO->set_active(true);
}

void cameraVisibilityScript::on_became_invisible() {
    if (GO) GO->set_active(false);
}

}  // namespace tg
