// The loading panel, the "no rewarded ad" notice and the alert dialog, which both scenes carry.
// Fixed-size parts are drawn by sprites made for their shape; the dialog's message box changes
// size with its text, so it is built from plain rectangles that stretch with it.
#include "content/shared/panels.h"
#include "content/shared/ui_builders.h"

namespace tg::content {

namespace {

const Color kInk = Color::rgba8(19, 25, 35);
const Color kPaper = Color::rgba8(244, 246, 249, 250);
const Color kAmber = Color::rgba8(229, 154, 36);

// A child that fills its parent grown by `grow` (canvas units in all, per axis).
Object& make_grown(World& world, std::string name, Object& parent, Vec2 grow) {
    Object& o = make_stretched(world, std::move(name), parent);
    o.get_component<RectTransform>()->set_size_delta(grow);
    return o;
}

// The message box of the dialog: a light sheet reaching a little above and below the text,
// with an amber edge on its left.
Text& build_message_box(World& world, Object& box) {
    Image& sheet = make_grown(world, "Sheet", box, {0, 70}).add_component<Image>();
    sheet.set_color(kPaper);
    sheet.set_raycast_target(false);
    Object& edge = make_stretched(world, "Edge", sheet.object());
    auto* edge_rect = edge.get_component<RectTransform>();
    edge_rect->set_anchors({0, 0}, {0, 1});
    edge_rect->set_pivot({0, 0.5f});
    edge_rect->set_size_delta({16, 0});
    Image& edge_image = edge.add_component<Image>();
    edge_image.set_color(kAmber);
    edge_image.set_raycast_target(false);
    // The text keeps clear of the box's sides; its preferred height sets the box's height.
    Text& message = make_grown(world, "messageText", box, {-100, 0}).add_component<Text>();
    message.set_font_size(44);
    message.set_alignment(TextAlignment::MiddleCenter);
    message.set_color(kInk);
    message.set_raycast_target(false);
    return message;
}

Button& dialog_button(World& world, std::string name, Object& panel, Vec2 position,
                      std::string label, const char* look) {
    Button& button = make_button(world, std::move(name), panel, position, {380, 130},
                                 std::move(label), Color::white());
    button.set_sprite(sprite(look));
    button.object().child(0).get_component<Text>()->set_font_size(50);
    return button;
}

}  // namespace

LoadingPanelController& build_loading_panel(World& world, Object& canvas,
                                            LoadingPanelController::State state) {
    Object& panel = make_panel(world, "LoadingPanel", canvas, false, Color::rgba8(10, 13, 19));
    make_picture(world, "LoadingTruck", panel, {0, 190}, {320, 160}, "LoadingTruck");
    make_text(world, "LoadingText", panel, {0, 30}, {1200, 100}, "Loading...", 68);
    make_picture(world, "SliderBackground", panel, {0, -110}, {1040, 64}, "LoadingBarFrame");
    Image& bar = make_picture(world, "SliderImage", panel, {0, -110}, {1016, 40}, "LoadingBarFill");
    bar.set_type(ImageType::Filled);
    bar.set_fill_method(FillMethod::Horizontal);
    bar.set_fill_amount(0);
    auto& controller = panel.add_component<LoadingPanelController>();
    controller.SliderImage = &bar;
    controller.state = state;
    return controller;
}

Object& build_no_rewarded_bar(World& world, Object& canvas) {
    // Above the bottom banner, over the lower middle of the screen.
    Image& bar = make_picture(world, "RewardedAdNotAvailableBar", canvas, {0, -280}, {1300, 110},
                              "NoRewardedBar");
    make_text(world, "Message", bar.object(), {45, 0}, {1160, 100},
              "No video ad is available right now. Please try again later.", 38);
    bar.object().set_active(false);
    return bar.object();
}

AlertMessage& build_alert_dialog(World& world, Object& canvas) {
    Object& root = make_stretched(world, "AlertMessage", canvas);
    Object& panel = make_panel(world, "alertPanel", root, false, Color::rgba8(0, 0, 0, 170));
    Image& title_box = make_image(world, "titleBoxRect", panel, {0, 230}, {1000, 100});
    title_box.set_sprite(sprite("AlertTitle"));
    Text& title = make_text(world, "titleText", title_box.object(), {0, 0}, {960, 96}, "", 52);
    title.set_color(kInk);
    // Hangs from just under the title and grows downwards with the message.
    Object& box = make_rect(world, "dialogueBoxRect", panel, {0, 0}, {1536, 200});
    box.get_component<RectTransform>()->set_pivot({0.5f, 1});
    box.get_component<RectTransform>()->set_anchored_position({0, 135});
    Text& message = build_message_box(world, box);
    Button& yes = dialog_button(world, "yesButton", panel, {-260, -250}, "Yes", "DialogYes");
    Button& no = dialog_button(world, "noButton", panel, {260, -250}, "No", "DialogNo");
    Button& ok = dialog_button(world, "okayButton", panel, {0, -250}, "Ok", "DialogOk");

    auto& alert = root.add_component<AlertMessage>();
    alert.alertPanel = &panel;
    alert.titleBoxRect = title_box.object().get_component<RectTransform>();
    alert.titleText = &title;
    alert.dialogueBoxRect = box.get_component<RectTransform>();
    alert.messageText = &message;
    alert.yesButton = &yes;
    alert.noButton = &no;
    alert.okayButton = &ok;
    alert.canvasRect = canvas.get_component<RectTransform>();
    return alert;
}

}  // namespace tg::content
