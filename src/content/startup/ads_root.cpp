/*
 * Builds the object tree behind advertising: a root with the ad manager, the facade and the
 * service objects as children, and a canvas of its own for the ad panels. The configuration is
 * loaded, then split between the manager and the facade, with the launch switches applied to the
 * facade's part. The order matters, because the panels read the facade's settings while they are
 * built: the test panel its debug flag, the countdown its number of seconds. The countdown panel
 * in turn hands its widgets back through the facade's `_LoadingAdStuff`.
 */
#include "content/startup/ads_root.h"

#include "ads/admob_manager.h"
#include "ads/ads_controller.h"
#include "ads/plugin_manager.h"
#include "ads/reward_gating.h"
#include "content/shared/ui_builders.h"
#include "platform/ads_sdk.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "services/pellon_analytics.h"
#include "services/pellon_remote_config.h"

namespace tg::content {

namespace {

// Far above the 0 that make_canvas defaults to and the 90 of the memory checker's canvas, so the
// ad panels are drawn over both.
constexpr int kPluginCanvasSortOrder = 1000;

// Leaves the rect transform as created, so the caller must place or stretch it. Unlike the shared
// builders it can start an object inactive before its other components and children are added.
Object& ui_object(World& world, const std::string& name, Object& parent, bool active = true) {
    Object& o = world.create_object(name, &parent);
    o.add_component<RectTransform>();
    o.set_active(active);
    return o;
}

// Starts hidden and covers its whole parent. Its image is left with the default press handling,
// which the banner's backdrop then turns off.
Object& backdrop(World& world, const std::string& name, Object& parent, Color color) {
    Object& o = ui_object(world, name, parent, false);
    o.get_component<RectTransform>()->stretch();
    o.add_component<Image>().set_color(color);
    return o;
}

// Hands over the network manager's share of the configuration; configure_facade does the same for
// the facade. A new setting has no effect until one of the two passes it on.
void configure_manager(AdmobManager& m, const AdsConfig& c) {
    m._UseMediation = c._UseMediation;
    m._ExtraErrorLogs = c._ExtraErrorLogs;
    m.Android_AppId = c.Android_AppId;
    m.IOS_AppId = c.IOS_AppId;
    m.StopShowingAdsOnLowEndDevices = c.StopShowingAdsOnLowEndDevices;
    m.minRamSize_GB = c.minRamSize_GB;
    m.CanShowAppOpen = c.CanShowAppOpen;
    m.CanShowAppOpenAtStartup = c.CanShowAppOpenAtStartup;
    m.Advanced = c.Advanced;
    m.sample_unit_ids = c.sample_unit_ids;
    m._BannerAdUnit = c.banners;
    m._InterstitialAdUnit = c.interstitials;
    m._RewardedAdUnit = c.rewarded;
    m._RewardedInterstitalAdUnit = c.rewarded_interstitials;
    m._AppOpenAdUnit = c.app_open;
}

// A caption that lets presses through to its button.
void add_caption(World& world, Object& button, const std::string& words, float size) {
    Object& caption = ui_object(world, "Text", button);
    caption.get_component<RectTransform>()->stretch();
    Text& c = caption.add_component<Text>();
    c.set_text(words);
    c.set_font_size(size);
    c.set_alignment(TextAlignment::MiddleCenter);
    c.set_raycast_target(false);
}

// The tab that opens and closes the test panel's column.
void build_test_panel_tab(World& world, Object& panel, Object& column) {
    Object& tab = ui_object(world, "ShowHide", panel);
    auto* r = tab.get_component<RectTransform>();
    // Anchors and pivot are all at the top right, so the position is the offset between the tab's
    // own corner and the panel's. With a size of 200 x 72 the tab covers 24 to 224 units from the
    // right edge and 200 to 272 from the top.
    r->set_anchors({1, 1}, {1, 1});
    r->set_pivot({1, 1});
    r->set_anchored_position({-24, -200});
    r->set_size({200, 72});
    tab.add_component<Image>().set_color(Color::rgba8(60, 90, 140, 220));
    add_caption(world, tab, "Ad tests", 28);
    // The click handler holds a Ref and checks it on each press, so a press after the column is
    // gone does nothing instead of using a dangling pointer.
    Ref<Object> buttons(&column);
    tab.add_component<Button>().on_click.add([buttons] {
        if (Object* b = buttons.get()) b->set_active(!b->active_self());
    });
}

// The countdown panel: a card in the middle of the screen with the seconds left as a big
// number or as a filling bar under its title band.
void build_countdown_panel(World& world, Object& canvas, _loadingAdStuff& ui) {
    // Only a backdrop behind the ad: presses go to the ad's own screen or to the game.
    Object& banner_backdrop =
        backdrop(world, "BlackBackgroundImageForBanners", canvas, Color::black());
    banner_backdrop.get_component<Image>()->set_raycast_target(false);
    ui.BlackBackgroundImageForBanners = banner_backdrop;
    ui._FullScreenBackGround =
        backdrop(world, "_FullScreenBackGround", canvas, Color::rgba8(0, 0, 0, 200));

    constexpr Vec2 kCard{720, 360};
    constexpr float kBand = 110;
    Object& panel = ui_object(world, "_Timer_Panel", canvas);
    panel.get_component<RectTransform>()->place({0, 0}, kCard);
    Image& card = panel.add_component<Image>();
    card.set_sprite(content::sprite("TimerPanelCard"));
    Object& title = ui_object(world, "LoadingTitle", panel);
    // The band takes the top 110 units of the card: its centre is 360 / 2 - 110 / 2 = 125, so it
    // spans 70 to 180.
    title.get_component<RectTransform>()->place({0, kCard.y / 2 - kBand / 2}, {680, kBand});
    Text& title_text = title.add_component<Text>();
    title_text.set_text("Ad is loading");
    title_text.set_font_size(50);
    title_text.set_alignment(TextAlignment::MiddleCenter);
    title_text.set_color(Color::rgba8(19, 25, 35));
    // The centre of what is left under the band: the card's lower 250 units run from -180 to 70,
    // whose middle is -55.
    const float body_y = -kBand / 2;

    Object& integer = ui_object(world, "LoadingType_Integer", panel);
    integer.get_component<RectTransform>()->place({0, body_y}, {680, 200});
    Object& display = ui_object(world, "_CountdownDisplay", integer);
    display.get_component<RectTransform>()->stretch();
    Text& seconds = display.add_component<Text>();
    // Shows the configured number from the start, so configure_facade must have filled `ui` before
    // this panel is built.
    seconds.set_text(std::to_string(ui._CountdownTime));
    seconds.set_font_size(140);
    seconds.set_alignment(TextAlignment::MiddleCenter);
    ui.LoadingType_Integer = integer;
    ui._CountdownDisplay = seconds;

    // Shares its centre with the number view, so the two would overlap if both were shown. The bar
    // begins hidden and the number visible.
    Object& bar_view = ui_object(world, "LoadingType_Bar", panel, false);
    bar_view.get_component<RectTransform>()->place({0, body_y}, {650, 40});
    Object& bar = ui_object(world, "Loading_Bar", bar_view);
    bar.get_component<RectTransform>()->stretch();
    bar.add_component<Image>().set_sprite(content::sprite("AdLoadingBarFrame"));
    // The fill runs inside the frame's rim.
    Object& fill = ui_object(world, "LoadingFill", bar);
    auto* fill_rect = fill.get_component<RectTransform>();
    // Both anchors lie on the left edge, so with a width delta of 0 the fill starts with no width.
    // Its height follows the frame less 16: 40 - 16 = 24, which leaves 8 units clear above and
    // below.
    fill_rect->set_anchors({0, 0}, {0, 1});
    fill_rect->set_size_delta({0, -16});
    fill.add_component<Image>().set_color(Color::rgba8(255, 185, 56));
    Slider& slider = bar.add_component<Slider>();
    // The slider gets its fill before its value, so the 0 set below has a rectangle to act on. It
    // only displays progress, so the player must not be able to drag it.
    slider.set_fill_rect(fill_rect);
    slider.set_interactable(false);
    slider.set_value(0);
    ui._Timer_Panel = panel;
    ui.LoadingType_Bar = bar_view;
    ui.Loading_Bar = slider;
}

// The ad test panel of debug runs (--ads-debug): one button per operation in a column on the
// left edge, where the driving controls are, so it comes folded away behind a small tab at the
// top right, below the top banner and above the gears, which opens and closes it.
void build_test_panel(World& world, Object& canvas, bool debug) {
    // Built in every run, but kept inactive until the last line switches it on for debug runs. The
    // Testingads component sits here and not on the column, so folding the column away does not
    // deactivate it.
    Object& panel = ui_object(world, "Testingads", canvas, false);
    panel.get_component<RectTransform>()->stretch();
    Testingads& testing = panel.add_component<Testingads>();

    Object& column = ui_object(world, "Buttons", panel, false);
    auto* rect = column.get_component<RectTransform>();
    // Anchored along the whole left edge with the pivot on that edge: 420 units wide, and as high
    // as the panel because the height delta is 0.
    rect->set_anchors({0, 0}, {0, 1});
    rect->set_pivot({0, 0.5f});
    rect->set_anchored_position({0, 0});
    rect->set_size_delta({420, 0});

    Object& label = ui_object(world, "adstext", column);
    label.get_component<RectTransform>()->set_anchors({0.5f, 1}, {0.5f, 1});
    label.get_component<RectTransform>()->set_anchored_position({0, -40});
    label.get_component<RectTransform>()->set_size({400, 60});
    Text& text = label.add_component<Text>();
    text.set_font_size(32);
    text.set_alignment(TextAlignment::MiddleCenter);
    testing.adstext = text;

    Ref<Testingads> t(&testing);
    // Each name serves as both object name and caption. The lambdas capture nothing, so they
    // convert to plain function pointers and fit in one table; the operations that take an
    // argument are given 0.
    const std::pair<const char*, void (*)(Testingads&)> buttons[] = {
        {"ShowBanner_Admob", [](Testingads& x) { x.ShowBanner_Admob(0); }},
        {"HideBanner_Admob", [](Testingads& x) { x.HideBanner_Admob(0); }},
        {"HideBanner_All", [](Testingads& x) { x.HideBanner_All(); }},
        {"DestroyBanner_Admob", [](Testingads& x) { x.DestroyBanner_Admob(0); }},
        {"ShowInterStitial_Admob", [](Testingads& x) { x.ShowInterStitial_Admob(); }},
        {"ShowInterStitialLoading_Admob", [](Testingads& x) { x.ShowInterStitialLoading_Admob(); }},
        {"ShowRewarded_Admob", [](Testingads& x) { x.ShowRewarded_Admob(); }},
        {"ShowRewardedLoading_Admob", [](Testingads& x) { x.ShowRewardedLoading_Admob(); }},
        {"ShowRewardedInterstitial_Admob",
         [](Testingads& x) { x.ShowRewardedInterstitial_Admob(); }},
        {"ShowRewardedInterstitialLoading_Admob",
         [](Testingads& x) { x.ShowRewardedInterstitialLoading_Admob(); }},
        {"ShowInterStitial_All", [](Testingads& x) { x.ShowInterStitial_All(); }},
        {"ShowInterStitial_Loading_All", [](Testingads& x) { x.ShowInterStitial_Loading_All(); }},
        {"ShowRewarded_All", [](Testingads& x) { x.ShowRewarded_All(); }},
        {"ShowRewardedAd_Loading_All", [](Testingads& x) { x.ShowRewardedAd_Loading_All(); }},
    };
    // Offsets are measured from the column's top to each button's centre. The label ends at -70
    // and the first button covers -82 to -138; a step of 64 for a height of 56 leaves gaps of 8.
    // The 14th button is centred at -110 - 13 * 64 = -942 and ends at -970, inside the 1080
    // reference height. Two more would not fit.
    float y = -110;
    for (const auto& [name, operation] : buttons) {
        Object& b = ui_object(world, name, column);
        auto* r = b.get_component<RectTransform>();
        r->set_anchors({0.5f, 1}, {0.5f, 1});
        r->set_anchored_position({0, y});
        r->set_size({400, 56});
        b.add_component<Image>().set_color(Color::rgba8(60, 90, 140));
        // Copies the function pointer into a plain local, because lambdas cannot capture
        // structured bindings before C++20. The table itself is gone once this function returns,
        // so the handler must not refer to it.
        auto call = operation;
        b.add_component<Button>().on_click.add([t, call] {
            if (Testingads* x = t.get()) call(*x);
        });
        add_caption(world, b, name, 24);
        y -= 64;
    }
    // The tab is a sibling of the column, not a child, so it stays visible to open the column
    // again after closing it.
    build_test_panel_tab(world, panel, column);
    panel.set_active(debug);
}
// `switches` may be null, and then the configuration alone decides. A test mode given at launch
// wins in both directions: false overrides a configured true. The debug switch can only turn
// debugging on, so a configured true stays true without it.
void configure_facade(AdsController& f, const AdsConfig& c, const AdsLaunchSwitches* switches) {
    f.TestMode = switches && switches->test_mode ? *switches->test_mode : c.TestMode;
    f.DebugMode = c.DebugMode || (switches && switches->debug_mode);
    f.isAdMobActive = c.isAdMobActive;
    f.isCorvaneActive = c.isCorvaneActive;
    f.isMaxActive = c.isMaxActive;
    f.adPriority = c.adPriority;
    f._LoadingAdStuff.ShowLoadingBar = c.ShowLoadingBar;
    f._LoadingAdStuff.ShowWhenLoaded = c.ShowWhenLoaded;
    f._LoadingAdStuff.ShowBackground = c.ShowBackground;
    f._LoadingAdStuff.PauseTimeScale = c.PauseTimeScale;
    f._LoadingAdStuff._CountdownTime = c._CountdownTime;
}

}  // namespace

void build_ads_root(World& world) {
    const auto path = default_ads_config_path();
    AdsConfigResult loaded = load_ads_config(path);
    // A failed load does not stop the build: the error is logged and the tree is still made from
    // `loaded.config`, so the objects exist for whoever looks them up.
    if (!loaded.error.empty()) {
        world.log().error("Advertising configuration " + path.string() + ": " + loaded.error +
                          "; ads are off for this run");
    }
    build_ads_root(world, loaded.config);
}

void build_ads_root(World& world, const AdsConfig& config) {
    // Lives until the function returns, so the whole tree is created and wired inside this one
    // scope.
    World::BuildScope scope(world);
    // The start-up scene finds the root by this name to mark it DontDestroyOnLoad, so a rename
    // here needs the same change there.
    Object& root = world.create_object("PluginManager");
    root.add_component<PluginManager>();

    Object& manager_object = world.create_object("AdmobManager", &root);
    AdmobManager& manager = manager_object.add_component<AdmobManager>();
    configure_manager(manager, config);

    Object& facade_object = world.create_object("AdsController", &root);
    AdsController& facade = facade_object.add_component<AdsController>();
    configure_facade(facade, config, world.system<AdsLaunchSwitches>());
    facade._admobManager = manager;

    world.create_object("PellonInitializer", &root).add_component<PellonInitializer>();
    world.create_object("PellonAnalyticsHandler", &root).add_component<PellonAnalyticsHandler>();
    world.create_object("TallixInitializer", &root).add_component<TallixInitializer>();
    world.create_object("PellonRemoteConfigHandler", &root)
        .add_component<PellonRemoteConfigHandler>();
    world.create_object("PellonMessagingHandler", &root).add_component<PellonMessagingHandler>();
    world.create_object("InAppUpdate", &root).add_component<InAppUpdate>();

    Object& canvas = world.create_object(PluginManager::kCanvasName, &root);
    canvas.add_component<RectTransform>();
    canvas.add_component<Canvas>().set_sort_order(kPluginCanvasSortOrder);
    build_test_panel(world, canvas, facade.DebugMode);
    build_countdown_panel(world, canvas, facade._LoadingAdStuff);
    // Comes last, when the children, the canvas and the links between them are in place.
    root.get_component<PluginManager>()->on_validate();
}

}  // namespace tg::content
