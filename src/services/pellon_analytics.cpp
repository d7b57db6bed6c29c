/*
 * Brings analytics up in two steps and passes game events to the SDK. PellonInitializer asks the
 * SDK to check its dependencies when it wakes, and an Available answer makes it call
 * PellonAnalyticsHandler through the handler's static Instance. That call opens the gate,
 * isInitialized, which the logging methods depend on. The SDKs are looked up in the world at each
 * use, and an absent one is tolerated. The ad-events SDK is started separately.
 */
#include "services/pellon_analytics.h"

#include <chrono>

#include "ads/ads_controller.h"

namespace tg {

// ---- handler ---------------------------------------------------------------------------

void PellonAnalyticsHandler::awake() {
    // A second handler removes only itself, not its object, so other components there stay.
    if (Instance) {
        world().destroy(*this);
        return;
    }
    Instance = this;
}

void PellonAnalyticsHandler::PrintStatus(std::string_view _string, int /*errorLog*/) const {
    AdsController* facade = AdsController::Instance.get();
    if (facade && facade->DebugMode) log().debug(_string);
}

void PellonAnalyticsHandler::InitializePellon_Analytics() {
    AnalyticsSdk* sdk = world().system<AnalyticsSdk>();
    PrintStatus("Enabling data collection.");
    if (sdk) sdk->set_analytics_collection_enabled(true);
    PrintStatus("Set user properties.");
    if (sdk) sdk->set_user_property(analytics_user_property::kSignUpMethod, "Google");
    if (sdk) sdk->set_session_timeout(std::chrono::minutes(30));
    // Set before OnFireEvent is raised, so a listener can log an event from inside its callback.
    // It is set even without an SDK; send then finds none and does nothing.
    isInitialized = true;
    if (!OnFireEvent.empty()) OnFireEvent.raise();
}

void PellonAnalyticsHandler::send(std::string_view eventName,
                                  const std::vector<AnalyticsParameter>& parameters) {
    if (!isInitialized) return;
    if (AnalyticsSdk* sdk = world().system<AnalyticsSdk>()) sdk->log_event(eventName, parameters);
}

void PellonAnalyticsHandler::LogPellonEvent(std::string_view eventName) {
    send(eventName, {});
}

void PellonAnalyticsHandler::LogPellonEvent(std::string_view eventName,
                                            std::string_view parameterName,
                                            std::string_view parameterValue) {
    send(eventName, {{std::string(parameterName), std::string(parameterValue)}});
}

// The parameters go out sorted by name, the order of the map, whatever order the caller inserted
// them in.
void PellonAnalyticsHandler::LogPellonEvent(std::string_view eventName,
                                            const std::map<std::string, std::string>& parameters) {
    std::vector<AnalyticsParameter> list;
    for (const auto& [name, value] : parameters) list.push_back({name, value});
    send(eventName, list);
}

void PellonAnalyticsHandler::LogPellonEvent_Group(std::string_view eventName, int totalParameters,
                                                  const std::vector<std::string>& parameterName,
                                                  const std::vector<std::string>& parameterValue) {
    // Checked here as well as in send, so a bad count before start-up is dropped without an error
    // line.
    if (!isInitialized) return;
    // The negative test must come first, because the casts would turn a negative count into a huge
    // one. With 3 names and 2 values, a count of 2 sends the first two pairs, 3 is refused, and 0
    // sends the event without parameters.
    if (totalParameters < 0 || static_cast<std::size_t>(totalParameters) > parameterName.size() ||
        static_cast<std::size_t>(totalParameters) > parameterValue.size()) {
        log().error("LogPellonEvent_Group(" + std::string(eventName) +
                    "): " + std::to_string(totalParameters) + " parameters asked for, but " +
                    std::to_string(parameterName.size()) + " names and " +
                    std::to_string(parameterValue.size()) + " values given; event not sent");
        return;
    }
    std::vector<AnalyticsParameter> list;
    for (int i = 0; i < totalParameters; ++i) list.push_back({parameterName[i], parameterValue[i]});
    send(eventName, list);
}

// ---- initialiser -----------------------------------------------------------------------

void PellonInitializer::awake() {
    // A later initializer stays in place but does nothing, so the dependency check is started by
    // the first one.
    if (Instance) return;
    Instance = this;
    if (!object().parent()) world().dont_destroy_on_load(object());
    OnPellon();
}

void PellonInitializer::OnPellon() {
    AnalyticsSdk* sdk = world().system<AnalyticsSdk>();
    if (!sdk) {
        log().error("Could not resolve all Pellon dependencies: no analytics SDK is available");
        return;
    }
    // The callback holds a Ref rather than `this`, because the answer may come after this
    // component has been destroyed; it is then ignored.
    Ref<PellonInitializer> self(this);
    sdk->check_and_fix_dependencies([self](DependencyStatus status) {
        PellonInitializer* me = self.get();
        if (!me) return;
        me->_dependencyStatus = status;
        if (status == DependencyStatus::Available) {
            me->InitializePellon();
        } else {
            me->log().error(std::string("Could not resolve all Pellon dependencies: ") +
                            to_string(status));
        }
    });
}

void PellonInitializer::InitializePellon() {
    initialized_ = true;
    if (PellonAnalyticsHandler* handler = PellonAnalyticsHandler::Instance.get()) {
        handler->InitializePellon_Analytics();
    }
}

// ---- the ad-events SDK -----------------------------------------------------------------

void TallixInitializer::start() {
    if (AdEventsSdk* sdk = world().system<AdEventsSdk>()) sdk->initialize();
}

}  // namespace tg
