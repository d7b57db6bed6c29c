/*
 * Implements the status printer, a static method that is handed the world because it has no
 * component to reach it through.
 */
#include "services/pellon_remote_config.h"

#include "ads/ads_controller.h"

namespace tg {

void PellonRemoteConfigHandler::PrintStatus(World& world, const std::string& _string,
                                            int /*errorLog*/) {
    AdsController* facade = AdsController::Instance.get();
    if (facade && facade->DebugMode) world.log().debug(_string);
}

}  // namespace tg
