// The level panel: for each mode a row of five level faces (locked, open, completed or
// selected), slid a page left or right by a swipe, the chosen level's two descriptions, the
// lock notice and Play. Every mode has the same levels.
#include <string>

#include "content/menu/selection_panels.h"
#include "content/shared/ui_builders.h"
#include "menus/mode_level_selection.h"
#include "settings/touch_input.h"

namespace tg::content {

namespace {

const Color kWhite = Color::white();
const Color kMuted = Color::rgba8(214, 222, 234);
const Color kDim = Color::rgba8(8, 12, 20, 150);

constexpr int kModes = 2;
constexpr float kFace = 300;
constexpr float kStep = 420;
// Before a swipe the row starts at level 0; after a leftward swipe it shows the last levels.
constexpr float kFirstBefore = -630;
// This is one step (420) left of the first position, so the fifth face's centre moves from 1050,
// beyond the row's half-width of 960, to 630. The page fits five levels: a sixth would still stand
// at 1050 after the swipe.
constexpr float kFirstAfter = -1050;
constexpr float kRowY = 40;

struct LevelText {
    const char* title;
    const char* detail;
};

// The order is the level index used by the markers, the faces and the click handlers, and both
// loops in build_mode_row take their count from this table.
const LevelText kLevels[] = {
    {"Level 1: First Delivery", "Drive to the trailer, couple it and bring it to the finish."},
    {"Level 2: Hooked Up", "The trailer is already coupled: follow the arrows to the finish."},
    {"Level 3: City Loop", "A longer loop through the city to the trailer and back."},
    {"Level 4: Rush Hour", "Heavy traffic on the way to the trailer. Keep your distance."},
    {"Level 5: Across Town", "The longest haul: pick up the trailer across town."},
};

// A marker is a bare rectangle the size of a face; only its RectTransform is kept, as a position
// for the row.
Object& marker(World& world, std::string name, Object& parent, Vec2 at) {
    return make_rect(world, std::move(name), parent, at, {kFace, kFace});
}

// The controller is captured by reference in every face's click handler, so it must outlive the
// buttons built here.
ModeWiseLevels build_mode_row(World& world, Object& panel, int mode,
                              LevelSelectionController& controller) {
    ModeWiseLevels row;
    // The row is its own swipe surface: a drag along it pages it.
    Object& related = make_rect(world, "RelatedLevel[" + std::to_string(mode) + "]", panel,
                                {0, kRowY}, {1920, kFace + 60});
    // The alpha of 0 keeps the surface unseen while still giving the row an Image for the drag to
    // land on.
    Image& surface = related.add_component<Image>();
    surface.set_color({0, 0, 0, 0});
    related.add_component<SwipeDetector>();
    for (std::size_t i = 0; i < std::size(kLevels); ++i) {
        const std::string index = "[" + std::to_string(i) + "]";
        // With kFirstBefore, the steps give centres at -630, -210, 210, 630 and 1050.
        const float step = kStep * static_cast<float>(i);
        row.LevelPositionsbeforeSwipe.emplace_back(
            marker(world, "LevelPositionsbeforeSwipe" + index, related, {kFirstBefore + step, 0})
                .get_component<RectTransform>());
        row.LevelPositionsAfterSwipe.emplace_back(
            marker(world, "LevelPositionsAfterSwipe" + index, related, {kFirstAfter + step, 0})
                .get_component<RectTransform>());
    }
    for (std::size_t i = 0; i < std::size(kLevels); ++i) {
        const std::string index = "[" + std::to_string(i) + "]";
        // The faces start on the before-swipe markers by the same formula, so a change to one must
        // be made to the other.
        Button& face =
            make_face_button(world, "LevelButtons" + index, related,
                             {kFirstBefore + kStep * static_cast<float>(i), 0}, {kFace, kFace});
        face.set_sprite(sprite("LockSprite"));
        Text& number = make_text(world, "LevelNumber", face.object(), {0, -95}, {280, 90},
                                 std::to_string(i + 1), 64);
        number.set_color(kWhite);
        // The handler keeps its own copy of the index, because the loop variable is gone by the
        // time of a click. The value counts from 0: the face labelled 3 sends 2.
        const int level = static_cast<int>(i);
        face.on_click.add([&controller, level] { controller.SelectedLevel(level); });
        // These four lists grow together, so one index finds a level's button, image, title and
        // detail.
        row.LevelButtons.emplace_back(&face);
        row.SelectorImage.emplace_back(face.image());
        row.SelectorDescription.emplace_back(kLevels[i].title);
        row.SelectorDescriptionlevel.emplace_back(kLevels[i].detail);
    }
    // All rows lie at the same place on the panel, so each is built hidden and has to be switched
    // on when its mode is shown.
    related.set_active(false);
    row.RelatedLevel = &related;
    return row;
}

}  // namespace

void build_level_panel(World& world, Object& panel) {
    panel.get_component<Image>()->set_color(kDim);
    // The controller is added before the rows because their click handlers need a reference to it.
    auto& controller = panel.add_component<LevelSelectionController>();
    controller.selectedSprite = sprite("selectedSprite");
    controller.LockSprite = sprite("LockSprite");
    controller.UnlockedSprite = sprite("UnlockedSprite");
    controller.CompletedSprite = sprite("CompletedSprite");
    make_title(world, panel, "Choose a level");
    controller.Back = &make_back_button(world, panel, "Back");
    // The push order makes a mode's number its index in modeWiseLevelsObject.
    for (int m = 0; m < kModes; ++m)
        controller.modeWiseLevelsObject.push_back(build_mode_row(world, panel, m, controller));

    Image& card = make_picture(world, "DescriptionCard", panel, {0, 0}, {1040, 250}, "InfoCard");
    // Half the card's width (520) plus a margin of 60 puts its left edge 60 units from the
    // screen's side.
    pin(card.object(), {0, 0}, {60 + 520, 255});
    controller.DescriptionText =
        &make_text(world, "DescriptionText", card.object(), {0, 62}, {1040, 80}, "", 50);
    Text& detail = make_text(world, "DescriptionTextlvl", card.object(), {0, -40}, {960, 120},
                             "Tap a level to see its route.", 34);
    detail.set_word_wrap(true);
    detail.set_color(kMuted);
    controller.DescriptionTextlvl = &detail;

    controller.NextButton = &make_next_button(world, panel, "NextButton", "PLAY");
    // Over Play while a locked level is chosen: a locked level cannot be started.
    Image& lock = make_picture(world, "lockImgbtn", panel, {0, 0}, {420, 160}, "LockedNotice");
    // The notice takes the touches itself, so they do not reach Play beneath it.
    lock.set_raycast_target(true);
    // This is the same corner and offset as in make_next_button; at 420 by 160 the notice reaches
    // 10 units past the 400 by 140 button on each side.
    pin(lock.object(), {1, 0}, {-260, 150});
    make_text(world, "Message", lock.object(), {40, 0}, {300, 120}, "Locked", 50);
    lock.object().set_active(false);
    controller.lockImgbtn = &lock.object();
}

}  // namespace tg::content
