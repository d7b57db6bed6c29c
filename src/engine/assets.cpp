/*
 * Gives access to a material's colours, numbers and textures by property name. "_Color" and
 * "_MainTex" are kept in their own fields, not in the maps, so code using the field and code using
 * the name see the same value.
 */
#include "platform/assets.h"

namespace tg {

Color Material::get_color(const std::string& property) const {
    if (property == "_Color") return color;
    auto it = colors.find(property);
    // A property that was never set reads as black; numbers read as 0 and textures as null.
    return it != colors.end() ? it->second : Color::black();
}

void Material::set_color(const std::string& property, Color value) {
    if (property == "_Color") {
        color = value;
    } else {
        colors[property] = value;
    }
}

float Material::get_float(const std::string& property) const {
    auto it = floats.find(property);
    return it != floats.end() ? it->second : 0.0f;
}

TexturePtr Material::get_texture(const std::string& property) const {
    if (property == "_MainTex") return main_texture;
    auto it = textures.find(property);
    return it != textures.end() ? it->second : nullptr;
}

void Material::set_texture(const std::string& property, TexturePtr texture) {
    if (property == "_MainTex") {
        main_texture = std::move(texture);
    } else {
        textures[property] = std::move(texture);
    }
}

}  // namespace tg
