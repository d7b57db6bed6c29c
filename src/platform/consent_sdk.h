#pragma once
// The consent SDK: the player's stored privacy answer, its update for a request, the consent
// form when one is required, the privacy-options form and a reset. Results are delivered on
// the main thread on a later frame. Reach it with `world.system<ConsentSdk>()`.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/world.h"

namespace tg {

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };
const char* to_string(ConsentStatus status);

enum class DebugGeography { Disabled, EEA, NotEEA };

struct ConsentDebugSettings {
    DebugGeography geography = DebugGeography::Disabled;
    std::vector<std::string> test_device_hashed_ids;
};

struct ConsentRequestParameters {
    bool tag_for_under_age_of_consent = false;
    std::optional<ConsentDebugSettings> debug_settings;
};

struct ConsentError {
    int code = 0;
    std::string message;
};
// Called with an error, or with nothing on success.
using ConsentCallback = std::function<void(const std::optional<ConsentError>&)>;

class ConsentSdk : public System {
  public:
    static constexpr SystemSlot kSlot = SystemSlot::sdk;
    // Whether the stored answer allows ad requests.
    virtual bool can_request_ads() const = 0;
    virtual ConsentStatus consent_status() const = 0;
    virtual void update(const ConsentRequestParameters& parameters, ConsentCallback done) = 0;
    // Shows the consent form when the last update said one is required; `dismissed` runs when
    // the form is gone (at once, on a later frame, when none was needed).
    virtual void load_and_show_consent_form_if_required(ConsentCallback dismissed) = 0;
    virtual void show_privacy_options_form(ConsentCallback dismissed) = 0;
    // Forgets the stored answer.
    virtual void reset() = 0;
};

}  // namespace tg
