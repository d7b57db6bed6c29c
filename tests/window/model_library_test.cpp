// The models shipped in data/models/: each reads into one mesh that stands on the ground,
// faces where its normals do and keeps its own colours apart from the paint the game gives it;
// a missing or broken file is one message naming it.
#include "engine/window/model_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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
        EXPECT_NEAR(mesh.bounds_min.y, 0, 0.15f) << "stands on the ground";
        for (std::uint32_t i : mesh.indices) ASSERT_LT(i, mesh.vertices.size());
    }
    EXPECT_GE(files, 18) << "trucks, trailers, cars and street furniture";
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
