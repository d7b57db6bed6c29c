// The alert dialog as the scenes build it: its three ways of showing, close-on-tap and sizing.
#include <gtest/gtest.h>

#include "content/shared/panels.h"
#include "content/shared/ui_builders.h"
#include "engine/install.h"
#include "menus/alert_dialog.h"
#include "platform/world.h"

namespace tg::test {
namespace {

// Shows the one shared alert dialog in its three ways (auto-hide, Ok, yes/no) and checks how each
// one closes. Taps go through the UI system as queued pointer events and take effect on the next
// world step. An auto-hide alert can be closed by its countdown or by a click entry on the panel,
// and a later call has to undo both. Countdown tests count frames, 30 to the second.
class AlertDialog : public ::testing::Test {
  protected:
    AlertDialog() {
        install_engine(world);
        {
            World::BuildScope scope(world);
            content::build_alert_dialog(world, content::make_canvas(world, "Canvas"));
        }
        world.step();  // the dialog binds its buttons on its first frame
        alert = AlertMessage::Instance.get();
    }

    bool shown() { return alert->alertPanel->active_in_hierarchy(); }
    // Down and up at the same point within one frame make a click; the step is what delivers them.
    void tap(Vec2 at) {
        UiSystem::of(world).queue_pointer(PointerAction::Down, at);
        UiSystem::of(world).queue_pointer(PointerAction::Up, at);
        world.step();
    }
    // A point on the dimmed panel away from the box and the buttons.
    void tap_panel() { tap({40, 40}); }
    void press(const Ref<Button>& button) {
        tap(button->object().get_component<RectTransform>()->screen_rect().center());
    }
    // Adds up the click entries of every trigger component on the panel. A removed trigger stays
    // until the end of the frame, so step the world before relying on the count.
    std::size_t close_entries() {
        std::size_t n = 0;
        for (auto* t : alert->alertPanel->get_components<PointerEventTrigger>()) {
            n += t->entry_count(PointerEventType::Click);
        }
        return n;
    }

    World world;
    AlertMessage* alert = nullptr;
};

TEST_F(AlertDialog, AutoHideWithNoTimeShowsAndHidesInTheSameCall) {
    for (float t : {0.0f, -1.0f}) {
        // Shrinks the box first, so finding it 1536 wide (80% of 1920) afterwards proves that the
        // call laid it out before hiding it.
        alert->dialogueBoxRect->set_size({10, 10});
        alert->ShowAlert_AutoHide("Title", "Saved", t);
        EXPECT_FALSE(shown());
        EXPECT_EQ(alert->dialogueBoxRect->size().x, 1536) << "it was laid out, so it was shown";
    }
}

TEST_F(AlertDialog, AutoHideEndsAtTheFrameWhoseSummedTimeReachesItsTime) {
    alert->ShowAlert_AutoHide("", "Saved", 0.1f);  // three frames at 30 per second
    EXPECT_TRUE(shown());
    // Two frames add up to 0.067 s, still short of 0.1 s; the third reaches it.
    world.run_frames(2);
    EXPECT_TRUE(shown());
    world.step();
    EXPECT_FALSE(shown());
}

TEST_F(AlertDialog, SecondAutoHideRestartsTheCountdown) {
    alert->ShowAlert_AutoHide("", "first", 1.0f);
    world.run_frames(20);
    alert->ShowAlert_AutoHide("", "second", 1.0f);
    world.run_frames(20);
    EXPECT_TRUE(shown()) << "1.33 s after the first call, 0.67 s after the second";
    EXPECT_EQ(alert->messageText->text(), "second");
    // 52 frames after the first call and 32 after the second, about 1.07 s, so the restarted
    // second has run out.
    world.run_frames(12);
    EXPECT_FALSE(shown());
}

TEST_F(AlertDialog, OkAfterAutoHideStopsTheCountdownAndTheCloseOnTap) {
    alert->ShowAlert_AutoHide("", "wait", 0.5f);
    tap_panel();
    EXPECT_FALSE(shown()) << "an auto-hide alert closes on a tap";

    alert->ShowAlert_AutoHide("", "wait", 0.5f);
    alert->ShowAlert_Ok("Note", "Only Ok closes this");
    // One second, twice the 0.5 s of the earlier alert: a countdown that was still running would
    // have closed this one.
    world.run_frames(30);
    EXPECT_TRUE(shown());
    tap_panel();
    EXPECT_TRUE(shown());
    EXPECT_EQ(close_entries(), 0u);
    EXPECT_FALSE(alert->yesButton->object().active_self());
    press(alert->okayButton);
    EXPECT_FALSE(shown());
}

// Switching the dialog off and on must not pile up triggers, or every cycle would add another
// close handler to the panel.
TEST_F(AlertDialog, EnableDisableCyclesLeaveOneCloseEntry) {
    for (int i = 0; i < 3; ++i) {
        alert->set_enabled(false);
        alert->set_enabled(true);
    }
    world.step();  // removed triggers go at the end of the frame
    EXPECT_EQ(alert->alertPanel->get_components<PointerEventTrigger>().size(), 1u);
    EXPECT_EQ(close_entries(), 1u);
    alert->ShowAlert_AutoHide("", "tap me", 10);
    EXPECT_EQ(close_entries(), 2u) << "each registration adds one more entry";

    // The Ok alert removes the trigger, and the auto-hide call follows before the frame ends. It
    // has to register on a new trigger: an entry on the old one would vanish with it, leaving a
    // count of 0 and no close on tap.
    alert->ShowAlert_Ok("", "removed");
    alert->ShowAlert_AutoHide("", "and back within the frame", 10);
    world.step();
    EXPECT_EQ(close_entries(), 1u) << "not on the trigger that was just removed";
    tap_panel();
    EXPECT_FALSE(shown());
}

TEST_F(AlertDialog, YesAndNoRunTheirCallbacksOnceAndNullCallbacksOnlyClose) {
    int yes = 0, no = 0;
    // Yes is pressed in the first round and No in the second, so totals of one each show that a
    // press runs only its own callback, and only once.
    for (int i = 0; i < 2; ++i) {
        alert->ShowAlert_YesNo(
            "Quit?", "Really?", [&] { ++yes; }, [&] { ++no; });
        EXPECT_TRUE(alert->showAlertCalled);
        EXPECT_FALSE(alert->okayButton->object().active_self());
        press(i == 0 ? alert->yesButton : alert->noButton);
        EXPECT_FALSE(shown());
        EXPECT_FALSE(alert->showAlertCalled);
    }
    EXPECT_EQ(yes, 1);
    EXPECT_EQ(no, 1);
    // Null callbacks are allowed: the press still closes the dialog and calls nothing.
    alert->ShowAlert_YesNo("", "no callbacks", nullptr, nullptr);
    press(alert->noButton);
    EXPECT_FALSE(shown());
}

TEST_F(AlertDialog, TitleBoxShowsOnlyWithATitle) {
    // The box is the parent of the title text, so an empty title hides the whole frame. The titled
    // alert comes second to show that the box returns.
    Object& title_box = *alert->titleText->object().parent();
    alert->ShowAlert_Ok("", "untitled");
    EXPECT_FALSE(title_box.active_self());
    alert->ShowAlert_Ok("Title", "titled");
    EXPECT_TRUE(title_box.active_self());
    EXPECT_EQ(alert->titleText->text(), "Title");
}

// The sentence is 43 characters, so twelve copies make 516. Lines may be at most 0.8 * 1920 = 1536
// wide, and the box takes that width and the text's preferred height.
TEST_F(AlertDialog, LongMessageWrapsInsideEightyPercentAndTheBoxGrowsToIt) {
    std::string message;
    while (message.size() < 500) message += "Your progress is saved on this phone only. ";
    alert->ShowAlert_Ok("Note", message);
    const float width = 0.8f * 1920;
    const TextLayout& layout = alert->messageText->layout();
    EXPECT_GT(layout.total_lines, 2);
    for (const TextLine& line : layout.lines) EXPECT_LE(line.width, width);
    EXPECT_EQ(alert->dialogueBoxRect->size(),
              (Vec2{width, alert->messageText->preferred_height()}));
    EXPECT_GT(alert->dialogueBoxRect->size().y, 2 * alert->messageText->layout().line_height);

    // The percentage is read again at each show, so the same message now gets a box of 0.5 * 1920
    // = 960.
    alert->paddingPercentageHorizontal = 50;
    alert->ShowAlert_Ok("Note", message);
    EXPECT_EQ(alert->dialogueBoxRect->size().x, 960);
}

TEST_F(AlertDialog, SecondDialogInTheSceneRemovesItself) {
    Object& extra = world.create_object("ExtraAlert");
    extra.add_component<AlertMessage>();
    // The first dialog stays the shared instance even before the extra one is gone; the step below
    // lets the extra remove its whole object.
    EXPECT_EQ(AlertMessage::Instance.get(), alert);
    world.step();
    EXPECT_EQ(world.find("ExtraAlert"), nullptr);
}

}  // namespace
}  // namespace tg::test
