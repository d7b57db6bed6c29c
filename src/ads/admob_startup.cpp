// AdmobManager: start-up order, memory test, consent and the ad SDK's initialisation.
//
// First frame: events on the main thread -> slot arrays (with the first app-open load) ->
// memory test -> consent -> initialise -> first loads of every full-screen slot, 2 s apart.
// Every path through consent initialises the ad SDK exactly once.
#include "ads/admob_manager.h"

namespace tg {

// Brings ads up on a device that passes the memory test, settling consent before the ad SDK is
// started. Consent is a chain of callbacks, from the information update to the form and on to
// InitializeNimbra, and failures along it lead there too. Once the SDK answers, InitiliazeAdUnits
// requests the full-screen slots one after another. The callbacks hold a Ref to the manager and
// check it when they run, so an answer that arrives after the manager is gone is dropped.
void AdmobManager::StartFunctions() {
    if (AdSdk* ads = sdk()) ads->set_raise_events_on_main_thread(true);
    StartStuff();
    InitiliazeStuff();
}

void AdmobManager::InitiliazeStuff() {
    deviceRam = static_cast<float>(device().system_memory_mb());
    // The limit is in gigabytes and the reading in megabytes: with minRamSize_GB at 1 the limit is
    // 1024, so 1023 is refused and 1024 passes. Returning here skips consent, and with it the
    // start of the ad SDK.
    if (StopShowingAdsOnLowEndDevices && deviceRam < static_cast<float>(minRamSize_GB) * 1024) {
        lowRam = true;
        return;
    }
    Start_UserConsent();
}

void AdmobManager::Start_UserConsent() {
    ConsentSdk* c = consent();
    // An SDK that already allows requests makes the consent flow unnecessary. A missing consent
    // SDK counts as false and is dealt with in GatherConsent.
    const bool can_request = c && c->can_request_ads();
    if (can_request) {
        InitializeNimbra();
    } else {
        InitializeNimbraConsent();
    }
    PrintStatus(std::string("Consent CanRequestAds is ") + (can_request ? "True" : "False"));
}

void AdmobManager::InitializeNimbraConsent() {
    GatherConsent([](const std::string&) {});
    PrintStatus("InitializeNimbraConsent  Called");
}

void AdmobManager::GatherConsent(std::function<void(const std::string&)> /*onComplete*/) {
    PrintStatus("Gathering consent.");
    ConsentSdk* c = consent();
    if (!c) {
        log().error("AdmobManager: no consent SDK is available; starting ads without it");
        InitializeNimbra();
        return;
    }
    ConsentRequestParameters request;
    request.tag_for_under_age_of_consent = false;
    // The link is empty until a façade fills it in, and calling an empty std::function throws, so
    // it is tested before the call.
    if (facade_link.test_mode && facade_link.test_mode()) {
        request.debug_settings = ConsentDebugSettings{DebugGeography::EEA, {}};
    }
    Ref<AdmobManager> self(this);
    c->update(request, [self](const std::optional<ConsentError>& error) {
        if (AdmobManager* m = self.get()) m->OnConsentInfoUpdated(error);
    });
}

void AdmobManager::OnConsentInfoUpdated(const std::optional<ConsentError>& consentError) {
    // A failed update skips the form and goes straight to initialisation, so the chain does not
    // stop here.
    if (consentError) {
        InitializeNimbra();
        PrintStatus("Consent information update failed: " + consentError->message);
        return;
    }
    PrintStatus("Consent information updated successfully.");
    ConsentSdk* c = consent();
    if (!c) {
        InitializeNimbra();
        return;
    }
    Ref<AdmobManager> self(this);
    c->load_and_show_consent_form_if_required([self](const std::optional<ConsentError>& error) {
        if (AdmobManager* m = self.get()) m->OnConsentFormHandled(error);
    });
}

void AdmobManager::OnConsentFormHandled(const std::optional<ConsentError>& formError) {
    if (formError) {
        InitializeNimbra();
        PrintStatus("Consent form handling failed:  " + formError->message);
        return;
    }
    PrintStatus("Consent form handled successfully.");
    ConsentSdk* c = consent();
    // Read before the SDK is started, and used just to choose the wording of the log line.
    const bool can_request = c && c->can_request_ads();
    InitializeNimbra();
    PrintStatus(can_request ? "Consent obtained. Initializing ads..."
                            : "Consent not obtained. Ads cannot be requested.");
}

void AdmobManager::OpenPrivacyOptions() {
    ConsentSdk* c = consent();
    if (!c) {
        log().error("AdmobManager: no consent SDK is available; no privacy options to show");
        return;
    }
    Ref<AdmobManager> self(this);
    c->show_privacy_options_form([self](const std::optional<ConsentError>& error) {
        AdmobManager* m = self.get();
        if (!m) return;
        if (error) {
            m->PrintStatus("Failed to show consent privacy form with error: " + error->message);
        } else {
            m->PrintStatus("Privacy form opened successfully.");
        }
    });
}

void AdmobManager::ResetConsentInformation() {
    // The reset comes before GatherConsent so that the update starts from cleared consent
    // information.
    if (ConsentSdk* c = consent()) c->reset();
    GatherConsent(nullptr);
}

void AdmobManager::InitializeNimbra() {
    AdSdk* ads = sdk();
    if (!ads) {
        log().error("AdmobManager: no ad SDK is available; ads stay off");
        return;
    }
    Ref<AdmobManager> self(this);
    // The answer arrives through a callback, and the first full-screen loads start from there, not
    // from the lines after this call.
    ads->initialize([self](const InitializationStatus* status) {
        AdmobManager* m = self.get();
        if (!m) return;
        if (m->_UseMediation && status) {
            for (const auto& [name, adapter] : status->adapters) {
                m->PrintStatus(adapter.state == AdapterStatus::State::NotReady
                                   ? "Adapter: " + name + " not ready."
                                   : "Adapter: " + name + " is initialized.");
            }
        }
        m->PrintStatus(status ? "Zorvik initialization complete."
                              : "Zorvik initialization failed.");
        m->start_routine(m->InitiliazeAdUnits(), "InitiliazeAdUnits");
    });
    // In test mode no configuration is passed and the SDK keeps the one it has.
    if (!_TestMode) {
        RequestConfiguration configuration;
        configuration.tag_for_child_directed_treatment = RequestConfiguration::Tag::False;
        configuration.tag_for_under_age_of_consent = RequestConfiguration::Tag::False;
        configuration.publisher_first_party_id_enabled = false;
        ads->set_request_configuration(configuration);
    }
}

// The pause follows each request, also across formats: with two interstitial slots, one rewarded
// and one rewarded interstitial, requests go out at about 0, 2, 4 and 6 seconds. The waits use
// real time, so a paused game does not hold them up. An empty array adds neither a request nor a
// pause.
Routine AdmobManager::InitiliazeAdUnits() {
    for (std::size_t i = 0; i < _interstitialAd.size(); ++i) {
        RequestAndLoadInterstitialAd(static_cast<int>(i));
        co_await real_seconds(2);
    }
    for (std::size_t i = 0; i < _rewardedAd.size(); ++i) {
        RequestAndLoadRewardedAd(static_cast<int>(i));
        co_await real_seconds(2);
    }
    for (std::size_t i = 0; i < _rewardedInterstitialAd.size(); ++i) {
        RequestAndLoadRewarded_InterstitalAd(static_cast<int>(i));
        co_await real_seconds(2);
    }
}

}  // namespace tg
