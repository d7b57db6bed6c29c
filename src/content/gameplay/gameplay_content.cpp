// What the gameplay scene is built from, read once per world: the city, the levels, the trucks
// and the asset record that the game's components read.
#include "content/gameplay/scene_parts.h"
#include "platform/data_dir.h"

#include <filesystem>
#include <string_view>

#include "content/data/instructions.h"
#include "content/gameplay/level_props.h"
#include "platform/audio.h"

namespace tg::content {

namespace {

constexpr std::string_view kContentFailedHeadline = "A game file could not be loaded";

// Keeps the content in the world itself, so each world reads its own copy and gameplay_content can
// find it again by type.
class GameplayContentHolder : public System {
  public:
    static constexpr SystemSlot kSlot = SystemSlot::state;
    GameplayContent content;
};

// Needs c.trucks and c.levels already filled, since it sizes the record's lists from them. A
// failed instructions read is reported but does not stop the build.
void fill_asset_record(World& world, GameplayContent& c) {
    auto& data = *c.data;
    data.DaySkyBox = make_material("DaySky", Color::rgba8(140, 190, 235));
    data.NightSkyBox = make_material("NightSky", Color::rgba8(12, 16, 36));
    // Each pass appends one entry to all four truck lists, so index i means the same truck in each
    // of them and in c.trucks.
    for (std::size_t i = 0; i < c.trucks.size(); ++i) {
        const TruckData& truck = c.trucks[i];
        data.PlayerTrucks.push_back(player_truck_template(truck, static_cast<int>(i)));
        data.CutSceneTrucks.push_back(cutscene_truck_template(truck, static_cast<int>(i)));
        auto dash = make_material("TruckDashboard" + std::to_string(i), Color::white());
        dash->main_texture =
            std::make_shared<Texture>(Texture{"Dashboard" + std::to_string(i), 512, 256});
        data.TruckDashboardMats.push_back(dash);
        data.TruckDashboardTextures.push_back(
            std::make_shared<Texture>(Texture{truck.dashboard_texture, 512, 256}));
    }
    // Built once and shared by every level's entry, unlike the finish point, which is made anew
    // for each level.
    const auto trailer0 = level_trailer_template(TrailerKind::ForTruck0);
    const auto trailer1 = level_trailer_template(TrailerKind::ForTruck1);
    const auto trailer = level_trailer_template(TrailerKind::ForOthers);
    InstructionsResult read = load_instructions(default_instructions_path());
    if (!read.error.empty()) world.log().alert(read.error, kContentFailedHeadline);
    const std::vector<Instruction>& instructions = read.instructions;
    AudioSystem& audio = AudioSystem::of(world);
    for (std::size_t i = 0; i < c.levels.size(); ++i) {
        LevelsData level;
        level.Trailer = trailer;
        level.trailertruck0 = trailer0;
        level.trailertruck1 = trailer1;
        level.FinishPoint = finish_point_template();
        // Instructions pair with levels by position. With 10 levels and 8 instructions, levels 8
        // and 9 keep their default statement and clip.
        if (i < instructions.size()) {
            level.Statement = instructions[i].text;
            level.statmentClip = audio.clip(instructions[i].clip, 4.0);
        }
        data.LevelDataObject.push_back(std::move(level));
    }
}

GameplayContent read_content(World& world) {
    GameplayContent c;
    c.data = std::make_shared<GamePlayDataHolder>();
    LevelsResult levels = load_levels(default_levels_path());
    TrucksResult trucks = load_trucks(default_trucks_path());
    // If both reads fail, only the levels error is kept and shown.
    c.error = !levels.error.empty() ? levels.error : trucks.error;
    if (!c.error.empty()) {
        // Nothing can be driven: the player must hear why.
        world.log().alert(c.error, kContentFailedHeadline);
        // A default layout keeps city() usable after a failure; levels, trucks and the record's
        // lists stay empty.
        c.city_ = std::make_shared<CityLayout>();
        return c;
    }
    c.city_settings = levels.file.city;
    c.city_ = std::make_shared<CityLayout>(c.city_settings);
    c.levels = std::move(levels.file.levels);
    c.trucks = std::move(trucks.trucks);
    // Needs city_ in place first; geometry[i] belongs to levels[i].
    for (const LevelSpec& level : c.levels) c.geometry.push_back(level_geometry(c.city(), level));
    fill_asset_record(world, c);
    return c;
}

}  // namespace

// For example, field "Trucks" with i = 2 gives "Trucks[2]".
std::string indexed(const char* field, std::size_t i) {
    return std::string(field) + "[" + std::to_string(i) + "]";
}

const GameplayContent& gameplay_content(World& world) {
    if (auto* holder = world.system<GameplayContentHolder>()) return holder->content;
    auto& holder = world.add_system<GameplayContentHolder>();
    // The holder is registered before the read, so a nested call to gameplay_content during it
    // would get the still empty content. A failed read is kept too and not tried again.
    holder.content = read_content(world);
    return holder.content;
}

// Callers share ownership of the one record, so a change made through it is seen by all of them.
std::shared_ptr<GamePlayDataHolder> gameplay_data(World& world) {
    return gameplay_content(world).data;
}

}  // namespace tg::content
