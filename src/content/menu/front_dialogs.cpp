// The privacy, exit and rating panels: a card with a short text and two buttons.
#include "content/menu/front_parts.h"
#include "menus/privacy_rate_exit.h"

namespace tg::content::front {

// Each builder dims its panel, adds a handler component to it, fills a card and hands the handler
// the address of each button, so no press is dealt with here. The handler reference is taken
// before the card's objects are created and used afterwards, so a component must keep its address
// while the world grows.
void build_privacy_panel(World& world, Object& panel, const std::string& policy_link) {
    dim(panel);
    auto& privacy = panel.add_component<PrivacyPolicyHandler>();
    privacy.privacy_policy_link = policy_link;
    Object& card = make_card(world, panel, {1100, 560}, "PRIVACY POLICY");
    make_picture(world, "Shield", card, {-390, 40}, {170, 170}, "PrivacyIcon");
    Text& text = make_label(
        world, "Message", card, {90, 45}, {760, 250},
        "We keep your driver profile and progress on this device. Ads may use your device's "
        "advertising ID. Please read and accept our privacy policy to start driving.",
        36, TextAlignment::MiddleLeft);
    // The message is too long for one line of the 760-wide box at size 36, so it needs wrapping.
    text.set_word_wrap(true);
    privacy.PrivacyButton = &make_pill(world, "PrivacyButton", card, {-230, -190}, {420, 110},
                                       "READ POLICY", "BlueButton");
    privacy.AcceptButton =
        &make_pill(world, "AcceptButton", card, {230, -190}, {420, 110}, "ACCEPT", "GreenButton");
    // CLOSE takes exactly the slot of ACCEPT, so the two are alternatives for one place; move or
    // resize them together.
    privacy.CloseButton =
        &make_pill(world, "CloseButton", card, {230, -190}, {420, 110}, "CLOSE", "AmberButton");
}

void build_exit_panel(World& world, Object& panel) {
    dim(panel);
    auto& exit = panel.add_component<GameExit>();
    Object& card = make_card(world, panel, {800, 420}, "EXIT GAME", true);
    make_label(world, "Message", card, {0, 40}, {700, 120}, "Do you really want to leave?", 44);
    // At x -190 and 190 with width 320, the buttons leave a gap of 60 between them.
    exit.YesButton =
        &make_pill(world, "YesButton", card, {-190, -120}, {320, 110}, "YES", "RedButton");
    exit.NoButton =
        &make_pill(world, "NoButton", card, {190, -120}, {320, 110}, "NO", "GreenButton");
}

void build_rate_panel(World& world, Object& panel, const std::string& rate_link) {
    dim(panel);
    auto& rate = panel.add_component<RateUsHandler>();
    rate.rate_link = rate_link;
    Object& card = make_card(world, panel, {800, 420}, "RATE US", true);
    // The row is centred: i = 0 gives x -200, i = 2 gives 0 and i = 4 gives 200, with gaps of 20
    // between the 80-wide stars. They are plain pictures, and the handler gets no reference to
    // them.
    for (int i = 0; i < 5; ++i)
        make_picture(world, "Star" + std::to_string(i), card, {-200.0f + 100 * i, 70}, {80, 80},
                     "BonusIcon");
    make_label(world, "Message", card, {0, -10}, {700, 60}, "Enjoying the drive? Tell us!", 38);
    rate.rateUsButton =
        &make_pill(world, "rateUsButton", card, {-190, -120}, {320, 110}, "RATE", "GreenButton");
    rate.LaterButton =
        &make_pill(world, "LaterButton", card, {190, -120}, {320, 110}, "LATER", "AmberButton");
}

}  // namespace tg::content::front
