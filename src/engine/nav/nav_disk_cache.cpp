/*
 * Saves a built mesh under a name made from a hash of its inputs, and reads it back. A file is the
 * magic, the build key, a checksum and then the raw tile bytes. Loading tests these in turn before
 * handing the tile to NavMesh, and storing writes them in the same order, so the two must change
 * together. Both compute the key from the same input and settings, which is how a later run finds
 * the file.
 */
#include "engine/nav/nav_disk_cache.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>

#include "platform/file_io.h"

namespace tg::nav {
namespace {

// Raised whenever the file layout or the way the mesh is built changes.
constexpr std::string_view kMagic = "TGNAVMESH2\n";
constexpr std::size_t kMaxFileBytes = 64u << 20;

struct Hasher {
    std::uint64_t value = 14695981039346656037ull;  // FNV-1a

    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value ^= p[i];
            value *= 1099511628211ull;
        }
    }
    // Hashes the object's memory as it lies, so it suits only types without padding; a Vec3 goes
    // to the overload below, field by field.
    template <typename T>
    void add(const T& v) {
        bytes(&v, sizeof v);
    }
    void add(Vec3 v) {
        add(v.x);
        add(v.y);
        add(v.z);
    }
};

std::uint64_t checksum(std::string_view data) {
    Hasher h;
    h.bytes(data.data(), data.size());
    return h.value;
}

// Writes the low byte first on any machine: 0x0102 becomes 02, 01 and six zero bytes.
void put_u64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

std::uint64_t get_u64(std::string_view in) {
    std::uint64_t v = 0;
    // Needs at least eight bytes. The unsigned cast keeps a byte such as 0xff from spreading its
    // sign over the higher bits.
    for (int i = 0; i < 8; ++i) v |= std::uint64_t{static_cast<unsigned char>(in[i])} << (8 * i);
    return v;
}

constexpr std::size_t kHeaderBytes = kMagic.size() + 16;  // magic, key, checksum

}  // namespace

std::uint64_t build_key(const NavBuildInput& input, const NavConfig& config) {
    Hasher h;
    // Each list's length goes in before its items, so moving a value from one list to the next
    // changes the key.
    h.add(input.vertices.size());
    for (Vec3 v : input.vertices) h.add(v);
    h.add(input.indices.size());
    for (int i : input.indices) h.add(i);
    h.add(input.removed.size());
    for (const NavBox& b : input.removed) {
        h.add(b.min);
        h.add(b.max);
    }
    // The search limits and path_end_extents are left out: they affect queries, not the tile, and
    // load passes the caller's values on.
    for (float f :
         {config.agent_radius, config.agent_height, config.agent_climb, config.max_slope_deg,
          config.cell_size, config.cell_height, config.max_edge_length,
          config.max_simplification_error, config.detail_sample_cells}) {
        h.add(f);
    }
    h.add(config.min_region_cells);
    h.add(config.merge_region_cells);
    return h.value;
}

std::filesystem::path NavDiskCache::file_for(const NavBuildInput& input,
                                             const NavConfig& config) const {
    char name[40];
    std::snprintf(name, sizeof name, "navmesh-%016llx.bin",
                  static_cast<unsigned long long>(build_key(input, config)));
    return dir_ / name;
}

NavDiskCache::Status NavDiskCache::load(const NavBuildInput& input, const NavConfig& config,
                                        std::unique_ptr<NavMesh>& mesh, std::string& error) const {
    // The caller's mesh is dropped at once, so it is non-null only when Loaded is returned.
    mesh.reset();
    const std::filesystem::path path = file_for(input, config);
    std::string contents;
    switch (read_regular_file(path, kMaxFileBytes, contents, error)) {
        case FileReadStatus::Missing:
            return Status::Missing;
        case FileReadStatus::Failed:
            error = path.string() + ": " + error;
            return Status::Damaged;
        case FileReadStatus::Read:
            break;
    }
    const std::string_view file = contents;
    const std::string_view payload =
        file.size() >= kHeaderBytes ? file.substr(kHeaderBytes) : std::string_view{};
    // The size test must come first, because the reads after it assume a full header of 27 bytes:
    // 11 of magic and two numbers of 8.
    if (file.size() < kHeaderBytes || file.substr(0, kMagic.size()) != kMagic ||
        get_u64(file.substr(kMagic.size())) != build_key(input, config) ||
        get_u64(file.substr(kMagic.size() + 8)) != checksum(payload)) {
        error = path.string() + ": not a kept navigation mesh of this city, or damaged";
        return Status::Damaged;
    }
    mesh = NavMesh::from_tile_bytes(payload, config, &error);
    if (!mesh) {
        error = path.string() + ": " + error;
        return Status::Damaged;
    }
    return Status::Loaded;
}

bool NavDiskCache::store(const NavBuildInput& input, const NavConfig& config, const NavMesh& mesh,
                         std::string& error) const {
    const std::string tile = mesh.tile_bytes();
    // An empty tile would make a file that load could only call damaged.
    if (tile.empty()) {
        error = "the mesh has no tile to keep";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    if (ec) {
        error = dir_.string() + ": " + ec.message();
        return false;
    }
    std::string file(kMagic);
    put_u64(file, build_key(input, config));
    put_u64(file, checksum(tile));
    file += tile;
    return write_file_atomically(file_for(input, config), file, error);
}

}  // namespace tg::nav
