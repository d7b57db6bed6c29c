#pragma once
// The persistent advertising root of the start-up scene:
//
//   PluginManager                  survives every scene load, with all below it
//     AdsController                the façade (Instance, TestMode, DebugMode, loading flows)
//     AdmobManager                 the network manager (units from data/ads.json)
//     PellonInitializer, PellonAnalyticsHandler, TallixInitializer
//     PellonRemoteConfigHandler, PellonMessagingHandler, InAppUpdate
//     Canvas_Plugin                drawn above every other canvas; last child
//       BlackBackgroundImageForBanners, _FullScreenBackGround,
//       _Timer_Panel / LoadingType_Integer / _CountdownDisplay,
//       _Timer_Panel / LoadingType_Bar / Loading_Bar
#include "content/data/ads_config.h"

namespace tg {
class World;
}

namespace tg::content {

// Builds the root from data/ads.json, with the launch switches (--ads-test-mode, --ads-debug)
// applied over it. An unreadable file is logged and leaves advertising without units.
void build_ads_root(World& world);
void build_ads_root(World& world, const AdsConfig& config);

}  // namespace tg::content
