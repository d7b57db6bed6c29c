#pragma once
// Built navigation meshes kept on disk between runs: the city's mesh takes tens of milliseconds
// to build and its ground is the same at every start. A file is named by a hash of the build's
// input geometry and settings, so a changed city or setting never reads an old mesh, and
// carries a checksum of its contents, so a damaged file is found and built again.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/nav/nav_mesh.h"

namespace tg::nav {

// The key of a build: the same for the same ground, removed boxes and settings.
std::uint64_t build_key(const NavBuildInput& input, const NavConfig& config);

class NavDiskCache {
  public:
    enum class Status {
        Loaded,
        Missing,  // nothing kept for this key
        Damaged,  // a file is there but unusable: `error` says why
    };

    explicit NavDiskCache(std::filesystem::path dir) : dir_(std::move(dir)) {}

    Status load(const NavBuildInput& input, const NavConfig& config, std::unique_ptr<NavMesh>& mesh,
                std::string& error) const;
    // False, with the reason in `error`, when the file could not be written.
    bool store(const NavBuildInput& input, const NavConfig& config, const NavMesh& mesh,
               std::string& error) const;

    std::filesystem::path file_for(const NavBuildInput& input, const NavConfig& config) const;

  private:
    std::filesystem::path dir_;
};

}  // namespace tg::nav
