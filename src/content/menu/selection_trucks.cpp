// The truck-selection panel over the garage: the shown truck's name, stats and price, arrows to
// browse, Buy / Try / Select, the thumbnails along the bottom and the two purchase pop-ups. The
// whole panel is the garage's touch surface: a drag anywhere off the buttons turns the camera.
#include <string>

#include "content/data/trucks.h"
#include "content/menu/selection_panels.h"
#include "content/shared/links.h"
#include "content/shared/ui_builders.h"
#include "menus/vehicle_selection.h"
#include "platform/render.h"
#include "settings/touch_input.h"
#include "world/cameras.h"

namespace tg::content {

namespace {

const Color kWhite = Color::white();
const Color kInk = Color::rgba8(24, 30, 40);

constexpr float kThumbWidth = 160;
// With thumbnails 160 wide, this leaves 15 units between neighbours.
constexpr float kThumbSpacing = 175;

// The frame is made before the fill so that the fill is drawn over it; at 240 by 20 inside 250 by
// 30, a border of 5 shows all round. The returned fill is what the controller changes.
Image& stat_bar(World& world, Object& card, const char* label, const char* name, float y) {
    Text& caption = make_text(world, std::string(name) + "Label", card, {-140, y}, {200, 56}, label,
                              38, TextAlignment::MiddleLeft);
    caption.set_color(kWhite);
    make_picture(world, std::string(name) + "Frame", card, {90, y}, {250, 30}, "StatBarFrame");
    Image& bar = make_picture(world, name, card, {90, y}, {240, 20}, "StatBarFill");
    // A filled image is cut by its fill amount instead of being resized: 0.5 would show 120 of the
    // 240 units. It starts at 0, an empty bar.
    bar.set_type(ImageType::Filled);
    bar.set_fill_method(FillMethod::Horizontal);
    bar.set_fill_amount(0);
    return bar;
}

// The pop-up is returned hidden and has no button of its own, so showing and closing it is up to
// the holder of the returned object.
Object& popup(World& world, Object& panel, const char* name, const char* look, const char* title,
              const char* message) {
    Image& card = make_picture(world, name, panel, {0, 40}, {900, 380}, look);
    Text& heading = make_text(world, "Title", card.object(), {0, 90}, {820, 90}, title, 60);
    heading.set_color(kInk);
    Text& body = make_text(world, "Message", card.object(), {0, -40}, {800, 160}, message, 40);
    body.set_word_wrap(true);
    body.set_color(kInk);
    card.object().set_active(false);
    return card.object();
}

// The selection is captured by reference in each thumbnail's handler and must outlive the buttons.
// The list is needed only during this call, since the handlers keep just an index.
void build_thumbnails(World& world, Object& panel, const std::vector<TruckData>& trucks,
                      VehicleSelectionController& selection) {
    Object& strip = make_rect(world, "TruckThumbnails", panel, {0, 0},
                              {kThumbSpacing * static_cast<float>(trucks.size()), 200});
    // Bottom left, clear of the action buttons on the right even on a 4:3 screen.
    pin(strip, {0, 0}, {60 + kThumbSpacing * static_cast<float>(trucks.size()) / 2, 230});
    auto* strip_rect = strip.get_component<RectTransform>();
    strip_rect->set_pivot({0.5f, 0.5f});
    // This centres the thumbnails in the strip: five trucks stand at -350, -175, 0, 175 and 350.
    // The value is read only inside the loop, so an empty list never uses it.
    const float first = -kThumbSpacing * static_cast<float>(trucks.size() - 1) / 2;
    for (std::size_t i = 0; i < trucks.size(); ++i) {
        // A truck without a thumbnail name falls back to one made from its position, such as
        // "TruckThumb2" for the third.
        const std::string look =
            trucks[i].thumbnail.empty() ? "TruckThumb" + std::to_string(i) : trucks[i].thumbnail;
        Button& thumb = make_button(world, "TruckButtons[" + std::to_string(i) + "]", strip, {0, 0},
                                    {kThumbWidth, 120}, "", Color::white());
        thumb.set_sprite(sprite(look));
        auto* rect = thumb.get_component<RectTransform>();
        // The anchors are set to the strip's bottom middle before the position, because the
        // position is measured from them: x from the strip's centre, y from its lower edge.
        rect->set_anchors({0.5f, 0}, {0.5f, 0});
        rect->set_anchored_position({first + kThumbSpacing * static_cast<float>(i),
                                     VehicleSelectionController::kThumbRestY});
        Image* image = thumb.image();
        image->set_alpha(0.65f);
        // The position in this list matches the truck's index in Trucks and TruckNames, since all
        // three follow the order of the loaded list.
        selection.TruckButtons.emplace_back(rect);
        const int index = static_cast<int>(i);
        thumb.on_click.add([&selection, index] { selection.SelectTruck(index); });
    }
}

}  // namespace

// The controller is added first, since the handlers and thumbnails refer to it, and its truck
// lists are filled before any part is built. The garage objects are looked up last and must
// already be in the world.
void build_truck_panel(World& world, UiManager& manager, Object& panel) {
    // The panel stays fully transparent so that the garage shows through, yet its Image remains as
    // the surface for drags.
    panel.get_component<Image>()->set_color({0, 0, 0, 0});
    auto& selection = panel.add_component<VehicleSelectionController>();
    selection.OtherGameLink = load_game_links(world.log()).other_game;
    TrucksResult trucks = load_trucks(default_trucks_path());
    for (const TruckData& t : trucks.trucks) {
        // Only the price and the four stats go into the detail; the name goes into a list of its
        // own, so both must be pushed once per truck to stay in step.
        TruckDetail detail;
        detail.Price = t.price;
        detail.Speed = t.speed;
        detail.Brake = t.brake;
        detail.Power = t.power;
        detail.Handling = t.handling;
        selection.Trucks.push_back(detail);
        selection.TruckNames.push_back(t.name);
    }

    selection.BackButton = &make_back_button(world, panel, "BackButton");
    selection.ScoreText = &make_score_badge(world, panel);
    Button& more_coins =
        make_icon_button(world, "WatchAdForCoins", panel, {0, 0}, 96, "AdCoins", "");
    more_coins.object().child(0).set_active(false);
    // At 96 wide the button spans -498 to -402 from the right edge, just clear of the coin badge,
    // which begins at -400.
    pin(more_coins.object(), {1, 1}, {-450, -265});
    more_coins.on_click.add([&selection] { selection.WatchRewardedAd(); });

    Image& name_band = make_picture(world, "TruckNameBand", panel, {0, 0}, {900, 120}, "TitleBand");
    pin(name_band.object(), {0.5f, 1}, {0, -265});
    selection.TruckNameText =
        &make_text(world, "TruckNameText", name_band.object(), {0, 4}, {860, 110}, "", 64);

    Button& previous =
        make_icon_button(world, "PreviousTruckButton", panel, {0, 0}, 150, "ArrowLeft", "");
    previous.object().child(0).set_active(false);
    // The two arrows mirror each other: 130 in from their own side and 40 above the middle.
    pin(previous.object(), {0, 0.5f}, {130, 40});
    Button& next = make_icon_button(world, "NextTruckButton", panel, {0, 0}, 150, "ArrowRight", "");
    next.object().child(0).set_active(false);
    pin(next.object(), {1, 0.5f}, {-130, 40});
    selection.PreviousTruckButton = &previous;
    selection.NextTruckButton = &next;

    // The stat card on the left, with the price.
    Image& card = make_picture(world, "StatsCard", panel, {0, 0}, {520, 440}, "InfoCard");
    // The card spans 260 to 780 from the left edge, clear of the previous arrow, which ends at
    // 205.
    pin(card.object(), {0, 0.5f}, {520, 40});
    Text& price_caption = make_text(world, "PriceLabel", card.object(), {-150, 160}, {180, 60},
                                    "Price", 38, TextAlignment::MiddleLeft);
    price_caption.set_color(kWhite);
    make_picture(world, "PriceCoin", card.object(), {-55, 160}, {50, 50}, "CoinIcon");
    Text& card_price = make_text(world, "TruckPrice[0]", card.object(), {105, 160}, {250, 64}, "",
                                 40, TextAlignment::MiddleLeft);
    card_price.set_color(Color::rgba8(255, 206, 84));
    // The four rows are 80 apart, from 70 down to -170, and stay inside the card's half-height of
    // 220.
    selection.SpeedImage = &stat_bar(world, card.object(), "Speed", "SpeedImage", 70);
    selection.BrakeImage = &stat_bar(world, card.object(), "Brake", "BrakeImage", -10);
    selection.PowerImage = &stat_bar(world, card.object(), "Power", "PowerImage", -90);
    selection.HandlingImage = &stat_bar(world, card.object(), "Handling", "HandlingImage", -170);

    // Select, or Buy (with the price) and Try with an ad, bottom right.
    Button& select = make_next_button(world, panel, "SelectButton", "SELECT");
    Button& buy = make_button(world, "BuyButton", panel, {0, 0}, {400, 140}, "", Color::white());
    buy.set_sprite(sprite("BuyButton"));
    // Buy takes exactly the place and size of Select, so only one of the two can usefully be shown
    // at a time.
    pin(buy.object(), {1, 0}, {-260, 150});
    // The built-in label is switched off because this button needs two texts side by side, the
    // word on the left and the price on the right.
    buy.object().child(0).set_active(false);
    make_text(world, "BuyLabel", buy.object(), {-95, 0}, {170, 100}, "BUY", 52);
    Text& buy_price = make_text(world, "TruckPrice[1]", buy.object(), {85, 0}, {200, 100}, "", 40);
    Button& try_ad =
        make_button(world, "TryITWithAdButton", panel, {0, 0}, {400, 120}, "", Color::white());
    try_ad.set_sprite(sprite("TryButton"));
    // Try's lower edge is at 250 and Buy's upper edge at 220, which leaves 30 between them.
    pin(try_ad.object(), {1, 0}, {-260, 310});
    try_ad.object().child(0).set_active(false);
    make_text(world, "TryLabel", try_ad.object(), {40, 0}, {300, 100}, "TRY FREE", 44);
    selection.SelectButton = &select;
    selection.BuyButton = &buy;
    selection.TryITWithAdButton = &try_ad;
    // Index 0 is the price on the stat card and index 1 the one on Buy; both have to be written
    // when the shown truck changes.
    selection.TruckPrice = {Ref<Text>(&card_price), Ref<Text>(&buy_price)};

    build_thumbnails(world, panel, trucks.trucks, selection);

    selection.CongratulationsScreen =
        &popup(world, panel, "CongratulationsScreen", "PopupGood", "Congratulations!",
               "The truck is yours. Select it and take it for a drive.");
    selection.NotEnoughCoinsScreen =
        &popup(world, panel, "NotEnoughCoinsScreen", "PopupBad", "Not enough coins",
               "Deliver more cargo, or watch a video for 1,000 coins.");

    // The garage behind: its camera, and the scenery the panel shows and hides.
    Object* camera = world.find_including_inactive("GarageCamera");
    // The camera is found even while inactive. If it or its rotater is absent, the pointer stays
    // null and the drag set-up below is skipped.
    OnDragCameraRotater* rotater = camera ? camera->get_component<OnDragCameraRotater>() : nullptr;
    selection.OnDragCameraRotaterObject = rotater;
    selection.GarageStuff = world.find_including_inactive("GarageStuff");

    auto& group = panel.add_component<CanvasGroup>();
    auto& drag = panel.add_component<UIDrag>();
    // The group sits on the panel itself, so it covers the panel and everything built under it.
    drag.MainCanvas = &group;
    if (rotater) {
        drag.cameraRotator = rotater;
        drag.dragCameraTransform = &rotater->object();
        // The Camera is expected on the same object as the rotater.
        drag.dragCamera = rotater->get_component<Camera>();
    }
    drag.cameraTransform = world.find_including_inactive("CameraHome");
    // The drag component listens on the same button that was handed to the selection controller,
    // so this is an added listener and must not replace others.
    selection.BackButton->on_click.add(&drag, &UIDrag::OnBackButton);
    (void)manager;
}

}  // namespace tg::content
