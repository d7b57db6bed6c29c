#pragma once
// The main menu: the coin balance, the driver's name and avatar, the way on to the garage and
// the other panels, the store pages and a rewarded advertisement that pays 1000 coins.
#include <memory>
#include <string>

#include "core/asset_records.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/ui.h"

namespace tg {

class MainmenuHandler : public Component {
  public:
    static constexpr std::int32_t kFirstScore = 100;
    static constexpr std::int32_t kAdReward = 1000;
    static constexpr int kMemoryForSixtyFps = 4072;  // MB; more than this gets 60 frames a second
    static constexpr double kBannerDelay = 1.0;

    Ref<Button> PlayButton;
    Ref<Button> GarageButton;
    std::shared_ptr<const GameMutualDataHolder> GameMutualDataHolderObject;
    Ref<Button> SettingButton;
    Ref<Button> RateUsButton;
    Ref<Button> PrivacyButton;
    Ref<Button> MoreGamesButton;
    Ref<Button> GameAdButton;
    Ref<Button> WatchAdForCoinButton;
    Ref<Button> WatchAdForTruckButton;
    Ref<Button> WatchAdForRewardButton;
    Ref<Text> ScoreText;
    Ref<Text> DriverNameText;
    Ref<Image> DriverImage;
    Ref<Button> ExitButton;
    Ref<Button> ProfileButton;
    Ref<Object> GarageObjectParent;

    // The store pages this menu opens.
    std::string rate_us_link;
    std::string more_games_link;
    std::string other_game_link;

    void CpOstrel();

  protected:
    void on_enable() override;
    void on_disable() override;
    void start() override;

  private:
    void Initialization();
    void MoveForward();
    void ActiveProfilePanel();
    void ActiveExitPanel();
    void Rateusgame();
    void ActivePrivacyPanel();
    void ActiveSettingsPanel();
    void MoreGames();
    void WatchRewardedAd();
    void CloseThisPanel();
    void ShowBanner();
    void GiveReward();
    void NoReawardedAdAvailable();
};

}  // namespace tg
