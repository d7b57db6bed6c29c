/*
 * Walks a player through consent: update() finds out whether consent is needed, the form may then
 * obtain it, and the answer is stored on disk for the next session. All results arrive through the
 * delivery queue, and staged faults are taken at the call, not on delivery. The form looks at the
 * status of the moment, so it must be requested after update() has delivered; before that, an
 * Unknown status shows no form.
 */
#include "engine/sdk/consent_simulator.h"

#include "platform/file_io.h"

#include <nlohmann/json.hpp>
#include <system_error>

namespace tg::sdk {

namespace {

// Compares with the same to_string() that remember() writes, so the two stay in step. Other text
// gives nullopt.
std::optional<ConsentStatus> status_from_string(const std::string& text) {
    for (ConsentStatus s : {ConsentStatus::Unknown, ConsentStatus::NotRequired,
                            ConsentStatus::Required, ConsentStatus::Obtained}) {
        if (text == to_string(s)) return s;
    }
    return std::nullopt;
}

}  // namespace

ConsentSimulator::ConsentSimulator(World& world, ConsentSimSettings settings)
    : world_(world), settings_(settings), deliveries_(world.time()) {}

ConsentSimulator::~ConsentSimulator() {
    *alive_ = false;
}

// The weak token keeps callbacks that capture this from running after the simulator is gone.
void ConsentSimulator::post(double delay, std::function<void()> deliver) {
    std::weak_ptr<bool> alive = alive_;
    deliveries_.post(delay, [alive, deliver = std::move(deliver)] {
        if (!alive.expired()) deliver();
    });
}

bool ConsentSimulator::can_request_ads() const {
    return status_ == ConsentStatus::Obtained || status_ == ConsentStatus::NotRequired;
}

void ConsentSimulator::update(const ConsentRequestParameters& parameters, ConsentCallback done) {
    ++update_calls_;
    last_parameters_ = parameters;
    const bool fails = faults_.take(FaultKind::ConsentUpdateError).has_value();
    bool in_eea = settings_.in_eea;
    // A debug geography overrides the setting both ways: EEA forces the consent path and any other
    // value except Disabled avoids it.
    if (parameters.debug_settings &&
        parameters.debug_settings->geography != DebugGeography::Disabled) {
        in_eea = parameters.debug_settings->geography == DebugGeography::EEA;
    }
    post(settings_.latency, [this, fails, in_eea, done = std::move(done)] {
        // A failed update leaves the status as it was, so an answer recalled from disk still
        // allows ads.
        if (fails) {
            if (done) done(ConsentError{1, "Simulated consent information update error."});
            return;
        }
        // An answer already obtained is kept; otherwise each update would ask the player again.
        if (status_ != ConsentStatus::Obtained) {
            status_ = in_eea ? ConsentStatus::Required : ConsentStatus::NotRequired;
        }
        if (done) done(std::nullopt);
    });
}

void ConsentSimulator::load_and_show_consent_form_if_required(ConsentCallback dismissed) {
    const bool fails = faults_.take(FaultKind::ConsentFormError).has_value();
    // Fixed at the call, together with the form count. When no form is needed the delay is 0, but
    // a staged error is still reported.
    const bool required = status_ == ConsentStatus::Required;
    if (required && !fails) ++forms_shown_;
    post(required ? settings_.form_time : 0,
         [this, fails, required, dismissed = std::move(dismissed)] {
             if (fails) {
                 if (dismissed) dismissed(ConsentError{2, "Simulated consent form error."});
                 return;
             }
             // If the player declines, the status stays Required and the callback still gets no
             // error, so callers must ask can_request_ads() for the result.
             if (required && settings_.player_consents) {
                 status_ = ConsentStatus::Obtained;
                 remember();
             }
             if (dismissed) dismissed(std::nullopt);
         });
}

// Opening the options changes neither the status nor the stored answer; the callback reports just
// whether the form failed.
void ConsentSimulator::show_privacy_options_form(ConsentCallback dismissed) {
    const bool fails = faults_.take(FaultKind::ConsentFormError).has_value();
    post(settings_.form_time, [fails, dismissed = std::move(dismissed)] {
        if (!dismissed) return;
        if (fails) {
            dismissed(ConsentError{2, "Simulated privacy options form error."});
        } else {
            dismissed(std::nullopt);
        }
    });
}

// The file path is kept, so a later answer is stored again. Errors while removing the file are
// ignored, which covers a file that was never written.
void ConsentSimulator::reset() {
    status_ = ConsentStatus::Unknown;
    if (!file_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(file_, ignored);
    }
}

// Recalls at once, so ads may be allowed before the first update(). An empty directory leaves the
// current status alone and stores nothing.
void ConsentSimulator::set_data_dir(const std::filesystem::path& dir) {
    file_ = dir.empty() ? std::filesystem::path{} : dir / kConsentFileName;
    recall();
}

void ConsentSimulator::remember() {
    if (file_.empty()) return;
    nlohmann::json j = {{"status", to_string(status_)}};
    std::string error;
    // A failed write is logged and the answer still holds for this session.
    if (!write_file_atomically(file_, j.dump() + "\n", error)) {
        world_.log().error("Could not store the consent answer in " + file_.string() + ": " +
                           error);
    }
}

void ConsentSimulator::recall() {
    if (file_.empty()) return;
    std::string text;
    std::string error;
    const FileReadStatus read = read_regular_file(file_, kMaxFileBytes, text, error);
    if (read == FileReadStatus::Missing) return;  // nothing answered yet
    std::optional<ConsentStatus> status;
    if (read == FileReadStatus::Read) {
        // With exceptions turned off, broken JSON gives a discarded value, which fails the
        // is_object() test below.
        auto j = nlohmann::json::parse(text, nullptr, false);
        if (j.is_object() && j.contains("status") && j["status"].is_string()) {
            status = status_from_string(j["status"].get<std::string>());
        }
        // Replaces the reader's message once the file was read; for other read failures the
        // reader's own text goes to the log.
        error = "not a stored answer";
    }
    if (!status) {
        world_.log().error("The stored consent answer in " + file_.string() + " is unreadable (" +
                           error + "); consent will be asked again");
        return;
    }
    // Reached with a recognised status only, so a damaged file never overwrites the current one.
    status_ = *status;
}

}  // namespace tg::sdk
