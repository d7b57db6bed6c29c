#pragma once
// `--trace-hash FILE`: one line per frame with a hash of everything the frame left behind
// (every object's name, activity, layer, tag and local pose, the component count, the clock
// and the preference store), so two builds can be checked to play the same run frame for frame.
#include <filesystem>
#include <memory>

namespace tg {
class World;
}

namespace tg::app {

// Adds the recorder to the world's frame loop; false (with nothing added) when the file cannot
// be written.
bool record_frame_hashes(World& world, const std::filesystem::path& file);

}  // namespace tg::app
