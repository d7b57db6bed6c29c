#pragma once
// Hooks for remote configuration and messaging. In this game they carry data only: no remote
// values are fetched, and nothing invokes the update callbacks.
#include <any>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ref.h"
#include "platform/world.h"

namespace tg {

// A declared remote key with its value and default.
struct remoteData {
    enum class Type { String = 0, Number = 1, Bool = 2 };
    std::string key;
    std::string value;
    std::string defaultvalue;
    Type valueType = Type::String;
};

class PellonRemoteConfigHandler : public Component {
  public:
    static inline Ref<PellonRemoteConfigHandler> Instance;
    static inline std::function<void()> RemoteConfigUpdated;
    static inline std::function<void()> RemoteConfigureFailed;

    std::vector<remoteData> RemoteData;
    std::map<std::string, std::any> dict;
    bool initialized = false;

    // Writes to the debug log when the ad façade exists and its DebugMode is set.
    static void PrintStatus(World& world, const std::string& _string, int errorLog = 0);
};

class PellonMessagingHandler : public Component {};

class InAppUpdate : public Component {};

// Placeholders of the two ad networks that the game does not carry.
class MaxAdsPlaceholder : public Component {};
class CorvaneAdsPlaceholder : public Component {};

}  // namespace tg
