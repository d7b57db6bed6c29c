// The notice that tells the player of a failed save or a game file that did not load: a dark
// card under the top banner, above every other canvas, on its own root that lives across
// scene loads. Hidden until an alert comes.
#include "level/alert_toast.h"

#include "content/shared/panels.h"
#include "content/shared/ui_builders.h"

namespace tg::content {

namespace {

constexpr int kAlertToastSortOrder = 2000;  // above the ad plugin's canvas
constexpr Vec2 kCardSize{1000, 170};
// The card's centre from the top edge's middle: under the top banner, a little right of centre
// so that it clears the buttons in the top left corner of the driving screen.
constexpr Vec2 kCardCentre{60, -275};

}  // namespace

AlertToast& build_alert_toast(World& world) {
    Object& canvas = make_canvas(world, "AlertToast", kAlertToastSortOrder);
    world.dont_destroy_on_load(canvas);
    Object& root = make_stretched(world, "AlertToastArea", canvas);

    Image& card = make_image(world, "Toast", root, {0, 0}, kCardSize);
    card.set_sprite(sprite("AlertToast"));
    pin(card.object(), {0.5f, 1}, kCardCentre);

    // Right of the red mark: the headline over what failed, then the close button.
    Text& headline = make_text(world, "Headline", card.object(), {0, 40}, {740, 56}, "", 40,
                               TextAlignment::MiddleLeft);
    headline.set_color(Color::rgba8(255, 122, 110));
    Text& message = make_text(world, "Message", card.object(), {0, -32}, {740, 70}, "", 26,
                              TextAlignment::UpperLeft);
    message.set_word_wrap(true);
    message.set_overflow(TextOverflow::Ellipsis);
    message.set_color(Color::rgba8(232, 236, 242));
    Button& dismiss =
        make_button(world, "DismissButton", card.object(), {420, 0}, {90, 90}, "", Color::white());
    dismiss.set_sprite(sprite("CloseButton"));

    auto& toast = canvas.add_component<AlertToast>();
    toast.Toast = &card.object();
    toast.Headline = &headline;
    toast.Message = &message;
    toast.DismissButton = &dismiss;
    card.object().set_active(false);
    return toast;
}

}  // namespace tg::content
