/*
 * Keeps one look per sky material and puts the matching one on the sun, fog, lamps, windows and
 * ground materials when the world's skybox changes. Looks come in through set_look, which also
 * records the original colours and textures of the materials they touch; awake adds the sun and
 * fog to that day look. From then on update watches the skybox and hands the chosen look to apply,
 * with the day look standing in for skies that have none.
 */
#include "content/gameplay/weather_lighting.h"

#include <algorithm>

namespace tg::content {

namespace {

// A material without the property counts as black, the same default SurfaceLook uses.
Color reflection_of(const Material& material) {
    auto found = material.colors.find("_ReflectColor");
    return found != material.colors.end() ? found->second : Color::black();
}

}  // namespace

void WeatherLighting::set_look(const MaterialPtr& sky, SkyLook look) {
    if (!sky) return;
    // The day look keeps every surface a look recolours, as it was built.
    for (const SurfaceLook& s : look.surfaces) {
        if (!s.material) continue;
        // Only the first sighting is recorded: by a later call an applied look may have recoloured
        // the material, and that tint would be stored as its day colour. So a material must still
        // have its day colour when a look first names it.
        const bool known =
            std::any_of(day_.surfaces.begin(), day_.surfaces.end(),
                        [&](const SurfaceLook& d) { return d.material == s.material; });
        if (!known)
            day_.surfaces.push_back({s.material, s.material->color, reflection_of(*s.material)});
    }
    for (const SurfaceTexture& t : look.textures) {
        if (!t.material) continue;
        const bool known =
            std::any_of(day_.textures.begin(), day_.textures.end(),
                        [&](const SurfaceTexture& d) { return d.material == t.material; });
        if (!known) day_.textures.push_back({t.material, t.material->main_texture});
    }
    auto same_sky = [&](const auto& entry) { return entry.first == sky; };
    if (auto it = std::find_if(looks_.begin(), looks_.end(), same_sky); it != looks_.end())
        it->second = std::move(look);
    else
        looks_.emplace_back(sky, std::move(look));
    // Makes the next update apply again even under an unchanged sky, since the look just set may
    // belong to the sky now showing.
    applied_ = false;
}

// The reference points into looks_ or day_, so a later set_look can change it or leave it
// dangling.
const SkyLook& WeatherLighting::current() const {
    return current_ < 0 ? day_ : looks_[static_cast<std::size_t>(current_)].second;
}

void WeatherLighting::awake() {
    if (const Light* light = sun.get()) {
        day_.sun_intensity = light->intensity();
        day_.sun_color = light->color();
        day_.sun_shadows = light->shadows();
    }
    const RenderSettings& render = RenderSettings::of(world());
    day_.fog = render.fog;
    day_.fog_color = render.fog_color;
    day_.fog_mode = render.fog_mode;
    day_.fog_density = render.fog_density;
    day_.fog_start = render.fog_start_distance;
    day_.fog_end = render.fog_end_distance;
    day_.street_lamps = false;
}

void WeatherLighting::update() {
    const Material* sky = RenderSettings::of(world()).skybox.get();
    // Between sky changes nothing is written, so colours that other code sets on these materials
    // or lights stay until the next apply.
    if (applied_ && sky == shown_sky_) return;
    shown_sky_ = sky;
    applied_ = true;
    current_ = look_index(sky);
    apply(current());
}

void WeatherLighting::on_destroy() {
    RenderSettings& render = RenderSettings::of(world());
    render.fog = day_.fog;
    render.fog_color = day_.fog_color;
    render.fog_mode = day_.fog_mode;
    render.fog_density = day_.fog_density;
    render.fog_start_distance = day_.fog_start;
    render.fog_end_distance = day_.fog_end;
}

// Compares material identity, not names. A null skybox gives -1, because set_look refuses null
// keys.
int WeatherLighting::look_index(const Material* sky) const {
    for (std::size_t i = 0; i < looks_.size(); ++i)
        if (looks_[i].first.get() == sky) return static_cast<int>(i);
    return -1;
}

void WeatherLighting::apply(const SkyLook& look) {
    if (Light* light = sun.get()) {
        light->set_intensity(look.sun_intensity);
        light->set_color(look.sun_color);
        light->set_shadows(look.sun_shadows);
    }
    RenderSettings& render = RenderSettings::of(world());
    render.fog = look.fog;
    // With fog off, the other fog settings keep their last values.
    if (look.fog) {
        render.fog_mode = look.fog_mode;
        render.fog_color = look.fog_color;
        render.fog_density = look.fog_density;
        render.fog_start_distance = look.fog_start;
        render.fog_end_distance = look.fog_end;
    }
    for (const Ref<Light>& lamp : lamps) {
        if (Light* l = lamp.get()) l->set_intensity(look.street_lamps ? lamp_intensity : 0);
    }
    for (const MaterialPtr& m : windows) {
        if (!m) continue;
        m->emission_enabled = look.lit_windows;
        m->set_color("_EmissionColor", look.lit_windows ? window_light : Color::black());
    }
    // Surfaces this look leaves alone go back to their day colours.
    for (const SurfaceLook& day : day_.surfaces) {
        // Walking the day list reaches every material any look names. If the last look tinted
        // asphalt and this one tints only woods, asphalt finds no match and gets its day entry,
        // while woods gets the new tint.
        auto mine = std::find_if(look.surfaces.begin(), look.surfaces.end(),
                                 [&](const SurfaceLook& s) { return s.material == day.material; });
        const SurfaceLook& s = mine != look.surfaces.end() ? *mine : day;
        s.material->color = s.color;
        s.material->set_color("_ReflectColor", s.reflection);
    }
    for (const SurfaceTexture& day : day_.textures) {
        auto mine =
            std::find_if(look.textures.begin(), look.textures.end(),
                         [&](const SurfaceTexture& t) { return t.material == day.material; });
        day.material->main_texture = mine != look.textures.end() ? mine->texture : day.texture;
    }
}

}  // namespace tg::content
