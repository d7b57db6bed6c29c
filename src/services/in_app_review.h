#pragma once
// The in-app review dialog's data and its small sound player. The game asks the store for no
// review: the dialog's behaviour beyond this data is open.
#include <vector>

#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/ref.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace tg {

class InAppReview : public Component {
  public:
    static inline Ref<InAppReview> Instance;

    struct ReviewDialogUI {
        Ref<Object> reviewDialog;
        Ref<Button> submitButton;
        Ref<Button> laterButton;
        Ref<Text> Title;
        std::vector<Ref<Object>> stars;

        int SelectedStars() const { return selected_stars_; }
        void SetSelectedStars(int count) { selected_stars_ = count; }

      private:
        int selected_stars_ = 0;
    };

    // The dialog's own sounds (not the game's audio manager).
    struct AudioManager {
        Ref<AudioSource> audioSource;
        AudioClipPtr sadClip;
        AudioClipPtr happyClip;
        AudioClipPtr clickClip;
        AudioClipPtr openDialogClip;

        // Plays the clip once when both it and the source exist.
        void PlaySound(const AudioClipPtr& clip) {
            AudioSource* source = audioSource.get();
            if (source && clip) source->play_one_shot(clip);
        }
    };

    ReviewDialogUI ui;
    AudioManager audioManager;

  protected:
    void awake() override {
        if (Instance) {
            world().destroy(object());
            return;
        }
        Instance = this;
    }
};

}  // namespace tg
