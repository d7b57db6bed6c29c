#pragma once
// A small street scene built straight into a draw list: a truck with its trailer on a
// marked road between kerbs, houses and trees, traffic, people and a route line, under the
// sky of a weather, with a minimap and a few HUD items. It exercises every part of the
// renderer for tests, the frame-time benchmark and screenshots.
#include <memory>
#include <string>

#include "engine/window/draw_list.h"
#include "engine/window/particle_field.h"
#include "engine/window/renderer.h"

namespace tg::gl {

enum class ShowcaseWeather { day, night, rain, snow };

class ShowcaseScene {
  public:
    ShowcaseScene(Renderer& renderer, ShowcaseWeather weather);

    // Advances particles and the truck's position along the road, then fills `list`.
    void update(float dt);
    void fill(DrawList& list, int width, int height) const;

    float truck_z() const { return truck_z_; }

  private:
    void build_static(Renderer& renderer);

    ShowcaseWeather weather_;
    Environment environment_;
    std::vector<MeshDraw> static_meshes_;
    std::vector<LocalLight> street_lights_;
    MeshId truck_ = 0, trailer_ = 0, car_ = 0, pedestrian_ = 0, arrow_ = 0;
    RenderTargetId minimap_ = 0;
    TextureId minimap_texture_ = 0;
    std::unique_ptr<ParticleField> weather_particles_;
    float truck_z_ = 0;
    float time_ = 0;
};

}  // namespace tg::gl
