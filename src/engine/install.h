#pragma once
// Puts every engine part into a fresh world: input and the UI toolkit (with the game's font),
// the simulated ad, consent and analytics services, physics and the vehicle package,
// navigation, tweens, animation, and the render and audio models. Each part takes its slot of
// the frame (World::step calls the slots in one fixed order), so the executable, every test
// fixture and every benchmark run the same frame. Parts a test never touches cost nothing.
#include <cstdint>
#include <filesystem>
#include <optional>

#include "engine/sdk/install.h"

namespace tg {

class World;

enum class EngineMode {
    headless,
    windowed,  // test ads are drawn as placeholders with a close button
};

struct EngineSetup {
    EngineMode mode = EngineMode::headless;
    // The run's random seed, set before any part draws from it; none: the world keeps its own.
    std::optional<std::uint64_t> seed;
    sdk::SdkSetup sdk;
    // Where built navigation meshes are kept between runs; empty: they are built at every start.
    std::filesystem::path nav_cache_dir;
};

// Throws std::runtime_error with a clear message when the game's font is missing.
sdk::SdkSimulators install_engine(World& world, const EngineSetup& setup = {});
// Headless, with these settings of the simulated services.
sdk::SdkSimulators install_engine(World& world, const sdk::SdkSetup& services);

}  // namespace tg
