/*
 * Checks that a navigation mesh kept on disk is read back by a later start, and that damaged bytes
 * are refused and replaced. Each QuietWorld plays one start of the program, and the scratch
 * directory is what links two of them. The same street input feeds both the surface and the direct
 * cache calls, so both arrive at the same file. The number of path corners then tells which mesh a
 * world is using: two for open street, at least four round the block.
 */
#include <DetourNavMesh.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/nav/nav_disk_cache.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav_components/navigation_system.h"
#include "engine/scratch_env.h"
#include "platform/nav.h"
#include "support/quiet_world.h"

namespace tg {
namespace {

using test::QuietWorld;

// A 100 m square of street; `with_block`: a 20 m block in its middle.
nav::NavBuildInput street(bool with_block) {
    nav::NavBuildInput in;
    in.vertices = {{-50, 0, -50}, {50, 0, -50}, {50, 0, 50}, {-50, 0, 50}};
    in.indices = {0, 2, 1, 0, 3, 2};
    if (with_block) in.removed.push_back({{-10, -1, -10}, {10, 15, 10}});
    return in;
}

// The corners of a walk across the middle in a fresh world whose meshes are kept in `dir`.
std::size_t corners_across(const std::filesystem::path& dir, QuietWorld& world) {
    // Set before the surface exists, so that its first build already looks in this directory.
    NavigationSystem::of(world).set_disk_cache(dir);
    {
        World::BuildScope scope(world);
        auto& surface = world.create_object("Level").add_component<NavMeshSurface>();
        // Ground and block must equal street(true) exactly, as the tests look up the kept file
        // with that input.
        const nav::NavBuildInput in = street(true);
        surface.add_ground(in.vertices, in.indices);
        surface.add_obstacle(in.removed[0].min, in.removed[0].max);
    }
    NavMeshPath path;
    // 0 stands for no path, which neither a straight walk (2) nor one round the block (4 or more)
    // can give.
    if (!Navigation::calculate_path(world, {-30, 0, 0}, {30, 0, 0}, path)) return 0;
    return path.corners.size();
}

// The file is looked up by configuration as well as by ground. These are the default settings,
// which the surface in corners_across leaves untouched.
nav::NavConfig surface_config() {
    return nav_config_of(NavSurfaceSettings{});
}

std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_all(const std::filesystem::path& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the next world reads the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(NavDiskCache, TheNextStartReadsTheKeptMeshInsteadOfBuilding) {
    ScratchDir scratch;
    {
        QuietWorld first;
        EXPECT_GE(corners_across(scratch.path(), first), 4u);  // round the block
    }
    const nav::NavDiskCache disk(scratch.path());
    const std::filesystem::path file = disk.file_for(street(true), surface_config());
    ASSERT_TRUE(std::filesystem::is_regular_file(file));

    // Kept under this city's name, a mesh of the street without the block: a start that reads
    // it walks straight across, one that built the mesh would turn round the block.
    std::string error;
    auto open = nav::NavMesh::build(street(false), surface_config(), &error);
    ASSERT_TRUE(open) << error;
    // The file follows from the input passed here, not from the mesh, so the open street's mesh
    // replaces the one with the block.
    ASSERT_TRUE(disk.store(street(true), surface_config(), *open, error)) << error;
    QuietWorld second;
    EXPECT_EQ(corners_across(scratch.path(), second), 2u);
    // The swapped mesh is whole, so it must be taken without a warning.
    EXPECT_FALSE(second.log().contains("building it again"));
}

TEST(NavDiskCache, ADamagedKeptMeshIsOneWarningAndBuiltAgain) {
    struct Case {
        const char* what;
        std::string (*damage)(std::string);
    };
    const Case cases[] = {
        {"empty", [](std::string) { return std::string(); }},
        {"cut short", [](std::string s) { return s.substr(0, s.size() / 2); }},
        {"a changed byte",
         [](std::string s) {
             // XOR with a non-zero value is sure to change the byte. The length and the start of
             // the file stay as they were, so neither of those can give the damage away.
             s[s.size() - 40] ^= 0x5a;
             return s;
         }},
        {"not a mesh", [](std::string s) { return std::string(s.size(), 'x'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        {
            QuietWorld first;
            corners_across(scratch.path(), first);
        }
        const nav::NavDiskCache disk(scratch.path());
        const std::filesystem::path file = disk.file_for(street(true), surface_config());
        const std::string good = read_all(file);
        write_all(file, c.damage(good));

        QuietWorld second;
        EXPECT_GE(corners_across(scratch.path(), second), 4u);
        int warnings = 0;
        for (const auto& line : second.log().history()) {
            warnings += line.text.find("building it again") != std::string::npos;
        }
        EXPECT_EQ(warnings, 1);
        // Comparing whole files also requires that building and storing the same street twice
        // gives identical bytes.
        EXPECT_EQ(read_all(file), good);  // kept again, whole
    }
}

TEST(NavMeshTile, BytesMakeTheSameMeshAndAnyOtherBytesAreRefused) {
    std::string error;
    auto built = nav::NavMesh::build(street(true), {}, &error);
    ASSERT_TRUE(built) << error;
    const std::string bytes = built->tile_bytes();
    auto again = nav::NavMesh::from_tile_bytes(bytes, {}, &error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->polygon_count(), built->polygon_count());
    // Corners are compared exactly, without a tolerance, since the reloaded mesh holds the same
    // numbers.
    EXPECT_EQ(again->find_path({-30, 0, 0}, {30, 0, 0}).corners,
              built->find_path({-30, 0, 0}, {30, 0, 0}).corners);

    std::string more_polygons = bytes;
    // The tile's bytes begin with Detour's header, so this offset finds the polygon count inside
    // them. Raising it by one makes the header claim a polygon the data does not hold, while the
    // length stays right.
    const std::size_t poly_count = offsetof(dtMeshHeader, polyCount);
    more_polygons[poly_count] = static_cast<char>(more_polygons[poly_count] + 1);
    // Covers nothing at all, four bytes too few, four too many and the false count.
    for (const std::string& bad :
         {std::string(), bytes.substr(0, bytes.size() - 4), bytes + "tail", more_polygons}) {
        EXPECT_EQ(nav::NavMesh::from_tile_bytes(bad, {}, &error), nullptr) << bad.size();
    }
}

}  // namespace
}  // namespace tg
