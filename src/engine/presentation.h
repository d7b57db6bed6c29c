#pragma once
// The presentation engine parts: tweens, the render model's visibility pass and the audio
// model. The app installs them right after creating its world; tests may install them too
// (each part is also created on first use).
namespace tg {

class World;

void install_presentation_systems(World& world);

}  // namespace tg
