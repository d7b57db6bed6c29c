#pragma once
// The graphics level the player chose in the settings, applied to what the window draws: low
// draws no shadows, sees less far and leaves out the mirror views (the cab's mirror glass shows
// a plain tint, the HUD no mirror, rather than a picture nobody draws); medium keeps the shadows
// and the mirrors with a somewhat shorter view; high draws everything. The minimap is always drawn.
// Under a software renderer, where every pixel costs the processor, low and medium also draw
// the 3D view at a lower resolution (the UI stays sharp).
#include <functional>

#include "engine/window/draw_list.h"
#include "settings/game_settings.h"

namespace tg::app {

inline constexpr float kLowDrawDistance = 220;     // metres
inline constexpr float kMediumDrawDistance = 450;  // metres

inline constexpr float kLowViewScale = 0.5f;  // of the window's width and height
inline constexpr float kMediumViewScale = 0.75f;

// A mirror left out shows this on the cab's glass.
inline constexpr Color kUndrawnMirrorTint = Color::rgba8(118, 132, 146);

// The texture that shows a render target's picture (the renderer's own table).
using TargetPicture = std::function<gl::TextureId(gl::RenderTargetId)>;

void apply_graphics_level(GraphicsLevel level, gl::DrawList& list, bool software_renderer = false,
                          const TargetPicture& picture_of = nullptr);

// The level to draw at: the player's choice once made; before that high, or low where the
// screen is drawn in software (a browser on a machine without graphics hardware), which fills
// high's shadows and mirrors too slowly to keep the game playable.
GraphicsLevel graphics_level_to_draw(const Prefs& prefs, bool drawn_in_software);

// Drawn in software, the pictures cameras draw into a texture (the mirrors, the minimap) take
// turns, each drawn once every `turns` frames (at least 2: the mirrors on one, the minimap on
// the next); in between its texture shows the last one.
inline constexpr int kPictureTurns = 2;
void thin_picture_cameras(gl::DrawList& list, std::int64_t frame, int turns = kPictureTurns);

// A page whose WebGL the browser draws in software pays for every draw call in the browser's
// own rasteriser (most of its frame, however few the pixels): at low it sees less far, and its
// texture pictures come every third frame.
inline constexpr float kSoftwarePageLowDrawDistance = 150;  // metres
inline constexpr int kSoftwarePagePictureTurns = 3;
void lighten_software_page(GraphicsLevel level, gl::DrawList& list, std::int64_t frame);

}  // namespace tg::app
