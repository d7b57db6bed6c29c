#pragma once
// Content assets shared by scenes: textures, sprites, audio clips and materials. Assets are
// held by shared pointer; an asset record that outlives a scene keeps them alive.
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/math.h"

namespace tg {

struct Texture {
    std::string name;
    int width = 0;
    int height = 0;
};
using TexturePtr = std::shared_ptr<Texture>;

struct Sprite {
    std::string name;
};
using SpritePtr = std::shared_ptr<Sprite>;

struct AudioClip {
    std::string name;
    double length = 0;  // seconds
    std::string path;   // the sound file under data/audio/, empty when there is none
};
using AudioClipPtr = std::shared_ptr<AudioClip>;

// How a material's emission feeds global illumination.
enum class GlobalIllumination { None, RealtimeEmissive, BakedEmissive, EmissiveIsBlack };

// A material: a main colour and texture plus named shader properties.
class Material {
  public:
    explicit Material(std::string name = {}) : name(std::move(name)) {}

    std::string name;
    Color color = Color::white();
    TexturePtr main_texture;
    Vec2 main_texture_offset{};
    Vec2 main_texture_scale{1, 1};
    std::map<std::string, Color, std::less<>> colors;
    std::map<std::string, float, std::less<>> floats;
    std::map<std::string, TexturePtr, std::less<>> textures;
    std::set<std::string, std::less<>> keywords;
    bool emission_enabled = false;
    GlobalIllumination global_illumination = GlobalIllumination::EmissiveIsBlack;
    bool unlit = false;  // drawn with its colour and texture only, no light or shadow

    Color get_color(const std::string& property) const;
    void set_color(const std::string& property, Color value);
    float get_float(const std::string& property) const;
    void set_float(const std::string& property, float value) { floats[property] = value; }
    TexturePtr get_texture(const std::string& property) const;
    void set_texture(const std::string& property, TexturePtr texture);
    void enable_keyword(const std::string& keyword) { keywords.insert(keyword); }
    void disable_keyword(const std::string& keyword) { keywords.erase(keyword); }
    bool is_keyword_enabled(const std::string& keyword) const {
        return keywords.count(keyword) != 0;
    }
};
using MaterialPtr = std::shared_ptr<Material>;

}  // namespace tg
