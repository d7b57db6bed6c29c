#pragma once
// Analytics start-up: PellonInitializer checks the analytics SDK's dependencies and then has
// PellonAnalyticsHandler enable data collection; the handler offers event logging that drops
// events until the SDK is ready. TallixInitializer starts the ad-events SDK.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/analytics_sdk.h"
#include "platform/event.h"
#include "platform/ref.h"
#include "platform/world.h"

namespace tg {

class PellonAnalyticsHandler : public Component {
  public:
    static inline Event<> OnFireEvent;
    static inline Ref<PellonAnalyticsHandler> Instance;
    bool isInitialized = false;

    void InitializePellon_Analytics();
    void LogPellonEvent(std::string_view eventName);
    void LogPellonEvent(std::string_view eventName, std::string_view parameterName,
                        std::string_view parameterValue);
    void LogPellonEvent(std::string_view eventName,
                        const std::map<std::string, std::string>& parameters);
    // The first `totalParameters` name/value pairs; a count beyond either array is refused.
    void LogPellonEvent_Group(std::string_view eventName, int totalParameters,
                              const std::vector<std::string>& parameterName,
                              const std::vector<std::string>& parameterValue);

  protected:
    void awake() override;

  private:
    void PrintStatus(std::string_view _string, int errorLog = 0) const;
    void send(std::string_view eventName, const std::vector<AnalyticsParameter>& parameters);
};

class PellonInitializer : public Component {
  public:
    static inline Ref<PellonInitializer> Instance;
    DependencyStatus _dependencyStatus = DependencyStatus::UnavailableOther;

    bool initialized() const { return initialized_; }

  protected:
    void awake() override;

  private:
    void OnPellon();
    void InitializePellon();

    bool initialized_ = false;
};

class TallixInitializer : public Component {
  protected:
    void start() override;
};

// An app key for a third analytics service; nothing reads it.
class AnalyticsAppKey : public Component {
  public:
    static inline std::string ServiceName;
    std::string AppKey;
};

// A placeholder whose first frame does nothing.
class AnalyticsStartHook : public Component {
  protected:
    void start() override {}
};

}  // namespace tg
