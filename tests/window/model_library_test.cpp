// The models shipped in data/models/: each reads into one mesh that stands on the ground,
// faces where its normals do and keeps its own colours apart from the paint the game gives it;
// the buildings' facades come with their textures and window grids; a missing or broken file,
// or a broken texture inside one, is one message naming it.
#include "engine/window/model_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/data_dir.h"

namespace tg::gl {
namespace {

std::filesystem::path models() {
    return tg::data_dir() / "models";
}

TEST(ModelLibrary, EveryShippedModelReadsIntoAGroundedMeshWithItsMaterials) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(models())) {
        if (entry.path().extension() != ".glb") continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        std::string error;
        auto model = load_model(entry.path(), &error);
        ASSERT_TRUE(model) << error;
        EXPECT_GT(model->meshes, 0);
        EXPECT_GE(model->materials, 1);
        const MeshData& mesh = model->mesh;
        ASSERT_EQ(mesh.indices.size() % 3, 0u);
        // A coarse copy's plain parts may all be above its textured walls.
        float lowest = mesh.indices.empty() ? 1e9f : mesh.bounds_min.y;
        for (const TexturedPart& part : model->textured)
            if (!part.mesh.indices.empty()) lowest = std::min(lowest, part.mesh.bounds_min.y);
        EXPECT_NEAR(lowest, 0, 0.15f) << "stands on the ground";
        for (std::uint32_t i : mesh.indices) ASSERT_LT(i, mesh.vertices.size());
        for (const Image& image : model->images) {
            EXPECT_FALSE(image.empty());
            EXPECT_LE(std::max(image.width, image.height), 512) << "a phone's texture";
        }
    }
    EXPECT_GE(files, 30) << "trucks, trailers, cars, street furniture and buildings";
}

// Every kind on every footprint: facade textures with their glow maps, UVs in whole window
// bays, windows lit by chance at night; the shop row's fronts are a texture of their own.
TEST(ModelLibrary, ABuildingsFacadesAreTexturedWithWindowsThatLightAtNight) {
    for (const char* kind : {"office", "shops", "flats", "warehouse"})
        for (const char* footprint : {"22x22", "22x46", "46x46"}) {
            const std::string name = std::string(kind) + "_" + footprint;
            SCOPED_TRACE(name);
            std::string error;
            auto model = load_model(models() / (name + ".glb"), &error);
            ASSERT_TRUE(model) << error;
            ASSERT_FALSE(model->textured.empty());
            EXPECT_FALSE(model->mesh.indices.empty()) << "trims, doors and roof units";
            int windows = 0;
            for (const TexturedPart& part : model->textured) {
                ASSERT_GE(part.base_image, 0);
                ASSERT_LT(part.base_image, static_cast<int>(model->images.size()));
                ASSERT_FALSE(part.mesh.indices.empty());
                float repeats = 0;
                for (const Vertex& v : part.mesh.vertices) repeats = std::max(repeats, v.u);
                EXPECT_GE(repeats, 1.0f) << "the texture repeats along the walls";
                if (part.glow_image < 0) continue;
                ++windows;
                EXPECT_GE(part.window_cells.x, 1);
                EXPECT_GE(part.window_cells.y, 1);
                EXPECT_GT(part.lit, 0.2f);
                EXPECT_LT(part.lit, 1.0f) << "some windows stay dark";
            }
            const int expected = std::string(kind) == "warehouse" ? 0
                                 : std::string(kind) == "shops"   ? 2
                                                                  : 1;
            EXPECT_EQ(windows, expected);
        }
}

// The full model and its coarse copies, finest first: their triangles over all parts, their
// ground plan (x and z bounds over all parts) and their lit facades.
struct Plan {
    int triangles = 0;
    Vec3 low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
    int glowing_parts = 0;
};

Plan plan_of(const LoadedModel& model) {
    Plan plan;
    auto add = [&](const MeshData& mesh) {
        if (mesh.indices.empty()) return;
        plan.triangles += static_cast<int>(mesh.indices.size() / 3);
        for (int axis : {0, 2}) {
            auto pick = [axis](Vec3 v) { return axis == 0 ? v.x : v.z; };
            float& low = axis == 0 ? plan.low.x : plan.low.z;
            float& high = axis == 0 ? plan.high.x : plan.high.z;
            low = std::min(low, pick(mesh.bounds_min));
            high = std::max(high, pick(mesh.bounds_max));
        }
    };
    add(model.mesh);
    for (const TexturedPart& part : model.textured) {
        add(part.mesh);
        if (part.glow_image >= 0) ++plan.glowing_parts;
    }
    return plan;
}

// Every building, vehicle and pedestrian pose and the many-copied street furniture come with
// coarse copies: each leaves out more detail than the one before (and says so), has fewer
// triangles, keeps the lit facades and stands on the same ground plan (but for details it
// leaves out); one copy of each keeps the full outline and casts the model's shadow.
TEST(ModelLibrary, CoarseCopiesLeaveOutDetailOnTheSameGroundPlan) {
    std::vector<std::pair<std::string, int>> shipped = {{"tree", 2}, {"bench", 1}, {"bin", 1}};
    for (const char* kind : {"office", "shops", "flats", "warehouse"})
        for (const char* footprint : {"22x22", "22x46", "46x46"})
            shipped.emplace_back(std::string(kind) + "_" + footprint, 2);
    for (const char* vehicle : {"truck0", "truck1", "truck2", "truck3", "truck4", "truck5",
                                "trailer0", "trailer1", "trailer2", "car0", "car1", "car2", "car3"})
        shipped.emplace_back(vehicle, 1);
    std::vector<std::string> poses = {"pedestrian", "pedestrian_sit", "pedestrian_talk",
                                      "pedestrian_wave"};
    for (int step = 0; step < 16; ++step)
        poses.push_back("pedestrian_walk_" + std::to_string(step));
    for (const std::string& pose : poses) shipped.emplace_back(pose, 2);
    for (const auto& [name, levels] : shipped) {
        SCOPED_TRACE(name);
        std::string error;
        auto full = load_model(models() / (name + ".glb"), &error);
        ASSERT_TRUE(full) << error;
        EXPECT_EQ(full->lod_detail, 0) << "the full model leaves nothing out";
        Plan finer = plan_of(*full);
        const Plan whole = finer;
        float detail = 0;
        int shadows = 0;
        for (int level = 1; level <= levels + 1; ++level) {
            SCOPED_TRACE(level);
            const std::filesystem::path file =
                models() / (ModelLibrary::lod_name(name, level) + ".glb");
            auto copy = load_model(file, &error);
            if (level > levels) {
                EXPECT_FALSE(copy) << "no more copies than expected";
                break;
            }
            ASSERT_TRUE(copy) << error;
            EXPECT_GT(copy->lod_detail, detail);
            detail = copy->lod_detail;
            shadows += copy->lod_shadow;
            const Plan plan = plan_of(*copy);
            EXPECT_LT(plan.triangles, finer.triangles);
            EXPECT_EQ(plan.glowing_parts, whole.glowing_parts) << "the windows light at night";
            // What casts the shadow keeps the outline; the others may lose their details.
            const float kept = copy->lod_shadow ? 0.25f : copy->lod_detail;
            for (float gap : {plan.low.x - whole.low.x, plan.low.z - whole.low.z,
                              plan.high.x - whole.high.x, plan.high.z - whole.high.z})
                EXPECT_NEAR(gap, 0, kept) << "the same ground plan";
            finer = plan;
        }
        EXPECT_EQ(shadows, 1);
    }
}

// A copy that says it leaves out no detail, or an absurd one, is not a coarse copy.
TEST(ModelLibrary, ACoarseCopysDetailMustBeASize) {
    std::ifstream in(models() / "tree_lod1.glb", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = bytes.find("\"lod_detail\":0.15");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at + 13, 4, "9e99");
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tg_lod_test";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "tree_lod1.glb", std::ios::binary) << bytes;
    std::string error;
    EXPECT_FALSE(load_model(dir / "tree_lod1.glb", &error));
    EXPECT_NE(error.find("tree_lod1.glb"), std::string::npos) << error;
    EXPECT_NE(error.find("lod_detail"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

TEST(ModelLibrary, TheGroundsTexturesAreShippedAndSmall) {
    for (const char* name : {"asphalt_street", "asphalt_crossing", "paving"}) {
        SCOPED_TRACE(name);
        std::string error;
        auto image = read_image(
            (tg::data_dir() / "textures" / (std::string(name) + ".png")).string(), &error);
        ASSERT_TRUE(image) << error;
        EXPECT_LE(std::max(image->width, image->height), 512);
    }
}

// A facade texture whose bytes are damaged fails the model with the file's name, and says it
// is an image that failed; the game then draws the building's box.
TEST(ModelLibrary, ABrokenTextureInsideAModelIsOneMessageNamingTheFile) {
    std::ifstream in(models() / "office_22x22.glb", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t png = bytes.find("\x89PNG");
    ASSERT_NE(png, std::string::npos);
    for (std::size_t i = png; i < png + 64 && i < bytes.size(); ++i) bytes[i] = 'x';
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tg_texture_test";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "office.glb", std::ios::binary) << bytes;
    ModelLibrary library(dir);
    std::string error;
    EXPECT_EQ(library.find("office", &error), nullptr);
    EXPECT_NE(error.find((dir / "office.glb").string()), std::string::npos) << error;
    EXPECT_NE(error.find("image"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

// Each building carries its walls' box as the core that hides what is behind it: inside the
// facades and as tall as the walls. Things one can see past or through carry none.
TEST(ModelLibrary, EachBuildingHasASolidCoreInsideItsWallsAndOtherModelsNone) {
    struct Case {
        const char* name;
        float height;  // of the walls
    };
    for (const Case& c : {Case{"office_22x22", 33}, Case{"shops_22x46", 14.4f},
                          Case{"flats_46x46", 24}, Case{"warehouse_22x46", 10}}) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto model = load_model(models() / (std::string(c.name) + ".glb"), &error);
        ASSERT_TRUE(model) << error;
        ASSERT_TRUE(model->occluder);
        const OccluderBox& core = *model->occluder;
        EXPECT_NEAR(core.min.y, 0, 0.01f);
        EXPECT_NEAR(core.max.y, c.height, 0.01f);
        // A quarter of a metre inside the walls, all round.
        const float w = c.name[std::string(c.name).find('_') + 1] == '4' ? 46 : 22;
        EXPECT_NEAR(core.max.x, w / 2 - 0.25f, 0.01f);
        EXPECT_NEAR(core.min.x, -core.max.x, 0.01f);
        EXPECT_LT(core.max.z, model->mesh.bounds_max.z);
        EXPECT_GT(core.min.z, model->mesh.bounds_min.z);
    }
    for (const char* name : {"truck0", "tree", "car0", "bench"}) {
        std::string error;
        auto model = load_model(models() / (std::string(name) + ".glb"), &error);
        ASSERT_TRUE(model) << error;
        EXPECT_FALSE(model->occluder) << name;
    }
}

// A core that does not read as a box leaves the building hiding nothing (it still draws); one
// larger than the building is cut to it.
TEST(ModelLibrary, ACoreThatIsNoBoxIsLeftOutAndOneTooLargeIsCutToTheModel) {
    std::ifstream in(models() / "office_22x22.glb", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string stored = "\"occluder\":[-10.75,0.0,-10.75,10.75,33.0,10.75]";
    ASSERT_NE(bytes.find(stored), std::string::npos);
    struct Case {
        const char* what;
        const char* core;  // as long as the stored one: the file's chunk sizes stay right
        bool kept;
    };
    const Case cases[] = {
        {"a word for a number", "\"occluder\":[\"wide\",0.0,-10.75,10.75,33.0,10.75]", false},
        {"upside down", "\"occluder\":[-10.75,0.0,-10.75,10.75,-3.0,10.75]", false},
        {"five numbers", "\"occluder\":[-10.75,0.0,-10.75,10.75,33.0      ]", false},
        {"too tall", "\"occluder\":[-10.75,0.0,-10.75,10.75,9900,10.75]", true},
    };
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tg_core_test";
    std::filesystem::create_directories(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(std::string(c.core).size(), stored.size());
        std::string changed = bytes;
        changed.replace(changed.find(stored), stored.size(), c.core);
        std::ofstream(dir / "office.glb", std::ios::binary) << changed;
        std::string error;
        auto model = load_model(dir / "office.glb", &error);
        ASSERT_TRUE(model) << error;
        EXPECT_FALSE(model->mesh.indices.empty());
        ASSERT_EQ(model->occluder.has_value(), c.kept);
        if (c.kept) {
            EXPECT_LE(model->occluder->max.y, model->mesh.bounds_max.y + 0.01f);
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(ModelLibrary, ATruckKeepsItsGlassAndTyresAndTakesThePaintOnItsBody) {
    std::string error;
    auto truck = load_model(models() / "truck0.glb", &error);
    ASSERT_TRUE(truck) << error;
    int painted = 0, own = 0, dark = 0;
    for (const Vertex& v : truck->mesh.vertices) {
        if (v.paint > 0) {
            ++painted;
        } else {
            ++own;
            if (v.r < 40 && v.g < 40 && v.b < 40) ++dark;  // tyres, frame, grille
        }
    }
    EXPECT_GT(painted, 100);
    EXPECT_GT(own, painted) << "glass, chrome, lamps, tyres, rims";
    EXPECT_GT(dark, 100);
    // As long and as wide as the truck the game drives, facing +Z.
    EXPECT_NEAR(truck->mesh.bounds_max.z, 3.05f, 0.2f);
    EXPECT_NEAR(truck->mesh.bounds_max.x, 1.5f, 0.2f);
    EXPECT_NEAR(truck->mesh.bounds_min.x, -1.5f, 0.2f);

    // Handed over to the GPU's owner, the library keeps no copy.
    ModelLibrary library(models());
    EXPECT_TRUE(library.take("truck0"));
    EXPECT_EQ(library.find("truck0"), nullptr);
}

TEST(ModelLibrary, AMissingOrBrokenFileIsOneMessageNamingIt) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tg_model_test";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "broken.glb") << "glTF but not really";
    std::ofstream(dir / "empty.glb");
    for (const char* name : {"missing.glb", "broken.glb", "empty.glb"}) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_FALSE(load_model(dir / name, &error));
        EXPECT_NE(error.find((dir / name).string()), std::string::npos) << error;
    }
    ModelLibrary library(dir);
    std::string error;
    EXPECT_EQ(library.find("missing", &error), nullptr);
    EXPECT_TRUE(error.empty()) << "no file: the game draws its own shape";
    EXPECT_EQ(library.find("broken", &error), nullptr);
    EXPECT_NE(error.find("broken.glb"), std::string::npos);
    error.clear();
    EXPECT_EQ(library.find("broken", &error), nullptr);
    EXPECT_TRUE(error.empty()) << "said once";
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tg::gl
