/*
 * Assembles three pieces of UI under a canvas that the caller supplies: a loading panel, a notice
 * bar and an alert dialog. Each starts hidden and is shown by switching an object active. The
 * loading panel and the dialog create their widgets first and then store pointers to them in a
 * controller's fields, while the notice has no controller and is returned as a plain object.
 */
#include "content/panels.h"
#include "content/ui_builders.h"

namespace tg::content {

LoadingPanelController& build_loading_panel(World& world, Object& canvas,
                                            LoadingPanelController::State state) {
    Object& panel = make_panel(world, "LoadingPanel", canvas, false, Color::rgba8(10, 12, 18));
    make_text(world, "LoadingText", panel, {0, 40}, {1200, 100}, "Loading...", 64);
    // Has the same position and size as the bar, so it shows as the empty track wherever the bar
    // is not yet filled.
    make_image(world, "SliderBackground", panel, {0, -120}, {1200, 48}, Color::rgba8(60, 60, 70));
    Image& bar =
        make_image(world, "SliderImage", panel, {0, -120}, {1200, 48}, Color::rgba8(240, 170, 40));
    bar.set_type(ImageType::Filled);
    bar.set_fill_method(FillMethod::Horizontal);
    bar.set_fill_amount(0);
    auto& controller = panel.add_component<LoadingPanelController>();
    controller.SliderImage = &bar;
    controller.state = state;
    return controller;
}

Object& build_no_rewarded_bar(World& world, Object& canvas) {
    Image& bar = make_image(world, "RewardedAdNotAvailableBar", canvas, {0, -420}, {1100, 110},
                            Color::rgba8(30, 30, 30, 220));
    make_text(world, "Message", bar.object(), {0, 0}, {1060, 100},
              "No video ad is available right now. Please try again later.", 40);
    // The message is a child of the bar, so this one flag hides and shows both.
    bar.object().set_active(false);
    return bar.object();
}

AlertMessage& build_alert_dialog(World& world, Object& canvas) {
    // The root stays active and carries the AlertMessage component; only the panel below it is
    // hidden while there is no alert.
    Object& root = make_stretched(world, "AlertMessage", canvas);
    Object& panel = make_panel(world, "alertPanel", root, false, Color::rgba8(0, 0, 0, 170));
    Image& title_box =
        make_image(world, "titleBoxRect", panel, {0, 300}, {1200, 110}, Color::rgba8(240, 170, 40));
    Text& title = make_text(world, "titleText", title_box.object(), {0, 0}, {1160, 100}, "", 52);
    Image& box = make_image(world, "dialogueBoxRect", panel, {0, 40}, {1536, 200},
                            Color::rgba8(245, 245, 245));
    // The message fills the box instead of having a size of its own, so it follows any change to
    // the box's rectangle.
    Object& message_area = make_stretched(world, "messageText", box.object());
    Text& message = message_area.add_component<Text>();
    message.set_font_size(44);
    message.set_alignment(TextAlignment::MiddleCenter);
    message.set_color(Color::rgba8(20, 20, 20));
    message.set_raycast_target(false);
    Button& yes = make_button(world, "yesButton", panel, {-260, -300}, {380, 130}, "Yes");
    Button& no = make_button(world, "noButton", panel, {260, -300}, {380, 130}, "No");
    // Ok sits between the other two and overlaps both: it spans -190 to 190, Yes -450 to -70 and
    // No 70 to 450. Show either the pair or Ok alone.
    Button& ok = make_button(world, "okayButton", panel, {0, -300}, {380, 130}, "Ok");

    auto& alert = root.add_component<AlertMessage>();
    alert.alertPanel = &panel;
    alert.titleBoxRect = title_box.object().get_component<RectTransform>();
    alert.titleText = &title;
    alert.dialogueBoxRect = box.object().get_component<RectTransform>();
    alert.messageText = &message;
    alert.yesButton = &yes;
    alert.noButton = &no;
    alert.okayButton = &ok;
    alert.canvasRect = canvas.get_component<RectTransform>();
    return alert;
}

}  // namespace tg::content
