// Analytics start-up and the handler's logging, and the review dialog's hooks.
#include <gtest/gtest.h>

#include "ads_fixture_lite.h"
#include "services/in_app_review.h"
#include "services/pellon_analytics.h"

namespace tg::test {
namespace {

class AnalyticsTest : public ServicesTest {
  protected:
    // Instance is dereferenced unchecked, so build() must have run before a test calls this.
    PellonAnalyticsHandler& handler() { return *PellonAnalyticsHandler::Instance.get(); }
    std::vector<std::string> events() {
        std::vector<std::string> names;
        for (const auto& line : sims.analytics.record().lines()) {
            // The record is shared between services, so lines with another "sdk" value are left
            // out and tests can compare the whole list.
            if (line["sdk"] == "analytics") names.push_back(line["event"]);
        }
        return names;
    }
};

TEST_F(AnalyticsTest, EventsBeforeTheDependencyCheckAreDroppedNotQueued) {
    build();
    // No frame has run since build(), so the dependency check has not finished yet.
    handler().LogPellonEvent("too_early");
    EXPECT_FALSE(handler().isInitialized);
    world.run_frames(30);
    ASSERT_TRUE(handler().isInitialized);
    handler().LogPellonEvent("level_start", "level", "3");
    // Comparing the whole list shows that "too_early" was not sent late, once the handler became
    // ready.
    EXPECT_EQ(events(), std::vector<std::string>{"level_start"});
}

TEST_F(AnalyticsTest, ReadyEnablesCollectionAndRaisesTheReadyEventOnce) {
    int fired = 0;
    // Added before build() so that it is in place when the event is raised. The listener added
    // after the first 30 frames must stay at 0, which shows that the event is neither replayed to
    // latecomers nor raised again.
    EventToken early = PellonAnalyticsHandler::OnFireEvent.add([&] { ++fired; });
    build();
    world.run_frames(30);
    int late_calls = 0;
    EventToken late = PellonAnalyticsHandler::OnFireEvent.add([&] { ++late_calls; });
    world.run_frames(30);
    // OnFireEvent belongs to the class and outlives this test, while both listeners refer to local
    // counters, so they must be removed before those go.
    PellonAnalyticsHandler::OnFireEvent.remove(early);
    PellonAnalyticsHandler::OnFireEvent.remove(late);

    EXPECT_EQ(fired, 1);
    EXPECT_EQ(late_calls, 0);
    EXPECT_TRUE(world.log().contains("Enabling data collection."));
    EXPECT_TRUE(world.log().contains("Set user properties."));
    EXPECT_TRUE(sims.analytics.collection_enabled());
    EXPECT_EQ(sims.analytics.user_properties().at(analytics_user_property::kSignUpMethod),
              "Google");
    EXPECT_EQ(sims.analytics.session_timeout(), std::chrono::minutes(30));
    EXPECT_EQ(PellonInitializer::Instance->_dependencyStatus, DependencyStatus::Available);
    EXPECT_EQ(sims.ad_events.initialize_calls(), 1) << "the second SDK starts on the first frame";
}

TEST_F(AnalyticsTest, AnUnavailableDependencyLogsOneErrorAndLeavesAnalyticsOff) {
    // Set before build(), so that the check finds this status when the frames run.
    sims.analytics.settings().dependency_status = DependencyStatus::UnavailableMissing;
    build();
    world.run_frames(30);
    int errors = 0;
    for (const auto& line : world.log().history()) {
        if (line.level == LogLevel::Error) {
            ++errors;
            EXPECT_EQ(line.text, "Could not resolve all Pellon dependencies: UnavailableMissing");
        }
    }
    // The text is compared only for errors that exist; the count makes a run without any error
    // fail too.
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(world.log().contains("Enabling data collection."));
    handler().LogPellonEvent("dropped");
    EXPECT_TRUE(events().empty());
}

TEST_F(AnalyticsTest, DuplicatesInALaterSceneStandDown) {
    build();
    world.run_frames(30);
    Object& later = world.create_object("SceneAnalytics");
    later.add_component<PellonInitializer>();
    later.add_component<PellonAnalyticsHandler>();
    // The added components act on their start-up in this step. The extra handler removes only
    // itself, unlike the second InAppReview below, which takes its object with it.
    world.step();
    EXPECT_EQ(sims.analytics.dependency_checks(), 1) << "the second initialiser does nothing";
    EXPECT_EQ(later.get_component<PellonAnalyticsHandler>(), nullptr) << "removed itself";
    EXPECT_NE(world.find("SceneAnalytics"), nullptr) << "its object stays";
    EXPECT_NE(PellonAnalyticsHandler::Instance.get(), nullptr);
}

TEST_F(AnalyticsTest, GroupEventsSendTheFirstPairsAndRefuseCountsBeyondTheArrays) {
    build();
    world.run_frames(30);
    // The count, not the array length, decides what is sent: 2 takes age and country and leaves
    // the third pair out.
    handler().LogPellonEvent_Group("profile", 2, {"age", "country", "unused"}, {"30", "PK", "x"});
    const auto& line = sims.analytics.record().lines().back();
    EXPECT_EQ(line["parameters"].dump(), R"({"age":"30","country":"PK"})");
    const auto before = sims.analytics.record().lines().size();
    // A count of 3 with one name and one value would read past both arrays, so the whole event is
    // refused and the record keeps its size, rather than sending the one valid pair.
    handler().LogPellonEvent_Group("profile", 3, {"age"}, {"30"});
    EXPECT_EQ(sims.analytics.record().lines().size(), before);
    EXPECT_TRUE(world.log().contains("event not sent"));
}

TEST_F(ServicesTest, ASecondReviewDialogDestroysItsOwnObject) {
    Object& first = world.create_object("InAppReview");
    auto& review = first.add_component<InAppReview>();
    Object& second = world.create_object("InAppReview (later)");
    second.add_component<InAppReview>();
    // Both dialogs exist before this step; the one created first keeps Instance and the other's
    // object is gone afterwards.
    world.step();
    EXPECT_EQ(InAppReview::Instance.get(), &review);
    EXPECT_EQ(world.find("InAppReview (later)"), nullptr);

    review.ui.SetSelectedStars(7);
    EXPECT_EQ(review.ui.SelectedStars(), 7) << "stored unchanged";
    auto clip = std::make_shared<AudioClip>();
    clip->name = "happy";
    clip->length = 1.0;
    review.audioManager.PlaySound(clip);  // no source: nothing
    auto& source = first.add_component<AudioSource>();
    review.audioManager.audioSource = source;
    review.audioManager.PlaySound(nullptr);
    // Checked before the real clip is played, because afterwards a source started by the null clip
    // could not be told apart. The last check runs without a world step, so PlaySound has to start
    // the source at once.
    EXPECT_FALSE(source.is_playing());
    review.audioManager.PlaySound(clip);
    EXPECT_TRUE(source.is_playing());
}

}  // namespace
}  // namespace tg::test
