#pragma once
// Faults that tests and scenario scripts ask the simulated services for. Each is used up by
// the next operation it fits, so a script can stage exactly one failure.
//
//   load-error [FORMAT]          the next load fails with an error
//   load-null [FORMAT]           the next load reports neither an ad nor an error
//   slow-load [FORMAT] [SECONDS] the next load takes SECONDS (10 unless given)
//   show-failure [FORMAT]        the next show fails to open
//   can-show-false [FORMAT]      the held ad (or the next one to load) can no longer be shown
//   paid-no-value [FORMAT]       the next paid report carries no value
//   init-no-status               the next initialisation completes without a status
//   consent-update-error         the next consent update fails
//   consent-form-error           the next consent form is dismissed with an error
//
// FORMAT is banner, interstitial, rewarded, rewarded-interstitial or app-open; without it the
// fault fits any format.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ads_sdk.h"

namespace tg::sdk {

enum class FaultKind {
    LoadError,
    LoadNull,
    SlowLoad,
    ShowFailure,
    CanShowFalse,
    PaidNoValue,
    InitNoStatus,
    ConsentUpdateError,
    ConsentFormError,
};

struct Fault {
    FaultKind kind = FaultKind::LoadError;
    std::optional<AdFormat> format;  // empty: any format
    double seconds = 10.0;           // slow-load only
};

struct FaultParse {
    std::optional<Fault> fault;
    std::string error;  // set when the text is not a fault
};

FaultParse parse_fault(std::string_view text);

class FaultQueue {
  public:
    void push(const Fault& fault) { faults_.push_back(fault); }
    // Takes the oldest queued fault of this kind that fits the format.
    std::optional<Fault> take(FaultKind kind, std::optional<AdFormat> format = std::nullopt);
    bool empty() const { return faults_.empty(); }
    void clear() { faults_.clear(); }

  private:
    std::vector<Fault> faults_;
};

}  // namespace tg::sdk
