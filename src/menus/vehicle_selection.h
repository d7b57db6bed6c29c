#pragma once
// The truck-selection panel over the garage: browse the trucks (the garage camera glides to
// each), see the price and four stat bars, buy a truck with coins, try one for the rest of the
// run by watching an ad, or select an owned one and go on to the mode panel.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"
#include "platform/ref.h"
#include "platform/routine.h"
#include "platform/ui.h"

namespace tg {

class OnDragCameraRotater;

struct TruckDetail {
    Ref<Object> Truck;
    bool IsLocked = false;
    std::int32_t Price = 0;
    float Speed = 0;
    float Brake = 0;
    float Power = 0;
    float Handling = 0;
};

class VehicleSelectionController : public Component {
  public:
    static constexpr double kPopupTime = 2.5;
    static constexpr float kCounterTime = 0.5f;
    static constexpr float kBarTime = 0.5f;
    static constexpr float kThumbRestY = 38;
    static constexpr float kThumbRaisedY = 83;
    static constexpr std::int32_t kAdCoins = 1000;

    // The truck a rewarded trial unlocked for the rest of the run; never stored.
    static inline std::int32_t SingleTimePlayableTruck = 0;

    Ref<Button> NextTruckButton;
    Ref<Button> PreviousTruckButton;
    Ref<Button> SelectButton;
    Ref<Button> BuyButton;
    Ref<Button> TryITWithAdButton;
    Ref<Button> BackButton;
    std::vector<TruckDetail> Trucks;
    std::vector<Ref<RectTransform>> TruckButtons;
    Ref<Image> SpeedImage;
    Ref<Image> BrakeImage;
    Ref<Image> PowerImage;
    Ref<Image> HandlingImage;
    Ref<Object> CongratulationsScreen;
    Ref<Object> NotEnoughCoinsScreen;
    std::vector<Ref<Text>> TruckPrice;
    Ref<Text> ScoreText;
    Ref<OnDragCameraRotater> OnDragCameraRotaterObject;
    Ref<Object> GarageStuff;
    std::int32_t TruckIndex = 0;
    // The shown truck's name (one per truck, same order as Trucks) and where it is written.
    std::vector<std::string> TruckNames;
    Ref<Text> TruckNameText;
    // Another game of the same publisher (configuration).
    std::string OtherGameLink;

    void NextTruck();
    void PreviousTruck();
    void SelectTruck(int index);
    void ProgressionButtons(std::string_view str);
    void WatchRewardedAd();
    void GiveReward();
    void CPAd();
    void RewardTry();
    void NoReawardedAdAvailable();

  protected:
    void on_enable() override;
    void on_disable() override;
    void start() override;

  private:
    enum class Step { Next, Previous, Jump };
    void browse(Step step, int index);
    void TruckUnLocking(int index);
    void SpecificationManager(int index);
    void ButtonsSorting(bool isLocked);
    void repositionImages();
    void TruckStatus(int index);
    void Popup(bool hadEnoughMoney);
    Routine close_popups();
    void show_score();
    bool is_owned_or_tried(int index) const;
    const TruckDetail* detail(int index) const;
    // The index kept inside the truck list: a stored value past it is logged and read as 0.
    int stored_truck();

    void on_buy() { ProgressionButtons("Buy"); }
    void on_try() { ProgressionButtons("TryITWithAdButton"); }
    void on_select() { ProgressionButtons("Select"); }
    void on_back() { ProgressionButtons("Back"); }

    RoutineHandle popupRoutine_;
};

}  // namespace tg
