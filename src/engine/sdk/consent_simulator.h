#pragma once
// A stand-in for the consent SDK. The answer is remembered in the data directory
// (consent.json), so a second launch asks nothing. A form is required inside the European
// Economic Area (the device's region, or the debug geography of the request); the simulated
// player answers it after `form_time`.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/sdk/delivery.h"
#include "engine/sdk/faults.h"
#include "engine/sdk/sdk_settings.h"
#include "platform/consent_sdk.h"

namespace tg::sdk {

class ConsentSimulator final : public ConsentSdk {
  public:
    // The answer is one short line; a larger file is not one.
    static constexpr std::size_t kMaxFileBytes = 4096;

    ConsentSimulator(World& world, ConsentSimSettings settings);
    ~ConsentSimulator() override;

    bool can_request_ads() const override;
    ConsentStatus consent_status() const override { return status_; }
    void update(const ConsentRequestParameters& parameters, ConsentCallback done) override;
    void load_and_show_consent_form_if_required(ConsentCallback dismissed) override;
    void show_privacy_options_form(ConsentCallback dismissed) override;
    void reset() override;

    void begin_frame(World&) override { deliveries_.run_due(); }

    // Reads the remembered answer from DIR and keeps it there from now on.
    void set_data_dir(const std::filesystem::path& dir);
    ConsentSimSettings& settings() { return settings_; }
    void inject(const Fault& fault) { faults_.push(fault); }

    int update_calls() const { return update_calls_; }
    int forms_shown() const { return forms_shown_; }
    const std::optional<ConsentRequestParameters>& last_parameters() const {
        return last_parameters_;
    }

  private:
    void post(double delay, std::function<void()> deliver);
    void remember();
    void recall();

    World& world_;
    ConsentSimSettings settings_;
    DeliveryQueue deliveries_;
    FaultQueue faults_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::filesystem::path file_;
    ConsentStatus status_ = ConsentStatus::Unknown;
    int update_calls_ = 0;
    int forms_shown_ = 0;
    std::optional<ConsentRequestParameters> last_parameters_;
};

}  // namespace tg::sdk
