#pragma once
// The city's lighting under each sky. The game picks the sky for the weather the player chose
// and for night cutscenes, and tweens the ambient light; the sun, the fog, the street lamps
// and the colours of the ground go with whichever sky is up, so the streets look like the sky
// above them: moonlight and lit lamps at night, a grey wet road in the rain, white pavements
// under snow.
#include <vector>

#include "platform/assets.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/ref.h"
#include "platform/render.h"

namespace tg::content {

struct SurfaceLook {
    MaterialPtr material;
    Color color = Color::white();
    Color reflection = Color::black();  // "_ReflectColor": a wet surface mirrors the sky
};

// A material drawn with another texture under a sky (the fields under snow).
struct SurfaceTexture {
    MaterialPtr material;
    TexturePtr texture;
};

struct SkyLook {
    float sun_intensity = 1;
    Color sun_color = Color::white();
    LightShadows sun_shadows = LightShadows::Soft;
    bool fog = false;
    Color fog_color{0.5f, 0.5f, 0.5f, 1};
    FogMode fog_mode = FogMode::ExponentialSquared;
    float fog_density = 0.01f;           // the exponential modes
    float fog_start = 0, fog_end = 300;  // linear
    bool street_lamps = false;
    bool lit_windows = false;  // the buildings' windows shine (their materials' emission)
    std::vector<SurfaceLook> surfaces;
    std::vector<SurfaceTexture> textures;  // each material's own texture under other skies
};

class WeatherLighting : public Component {
  public:
    Ref<Light> sun;
    std::vector<Ref<Light>> lamps;  // lit with their intensity below when the look says so
    float lamp_intensity = 1.6f;
    std::vector<MaterialPtr> windows;  // lit with this light when the look says so
    Color window_light{1.0f, 0.9f, 0.7f, 1};

    // The look that goes with a sky material. Skies without one get the day look: the scene
    // as it was built (sun, fog, the surfaces' own colours).
    void set_look(const MaterialPtr& sky, SkyLook look);
    // The look applied last, for the sky shown then.
    const SkyLook& current() const;

  protected:
    void awake() override;
    void update() override;
    void on_destroy() override;  // the fog is the world's: the next scene gets the day's

  private:
    // Where the look for a sky sits in looks_, or -1 for the day look.
    int look_index(const Material* sky) const;
    void apply(const SkyLook& look);

    std::vector<std::pair<MaterialPtr, SkyLook>> looks_;
    SkyLook day_;
    int current_ = -1;
    const Material* shown_sky_ = nullptr;
    bool applied_ = false;
};

}  // namespace tg::content
