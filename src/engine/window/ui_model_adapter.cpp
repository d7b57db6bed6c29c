/*
 * Turns each visible widget into quads and text runs appended to list.ui, so the order in which
 * the toolkit visits widgets is the order of the list. fill() clears the list and stores the
 * screen height before anything else, because the helpers for widgets, texts and the caret flip y
 * with it. A widget's colour, its control's tint and the alpha passed along by the visit are
 * multiplied once and used for that widget's image or text. The caret is added after the whole
 * visit, so it comes last in the list.
 */
#include "engine/window/ui_model_adapter.h"

#include <cmath>

#include "engine/window/ui_effects.h"
#include "platform/fx.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace tg::gl {

namespace {

Color multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// The tint of a control that shows itself through this widget, if there is one.
Color control_tint(const Widget& widget) {
    // Looks only at components on the widget's own object and takes the first enabled one that
    // targets this very widget. White is the neutral result: multiplying by it leaves the colour
    // as it was.
    for (const auto& component : widget.object().components()) {
        const auto* control = dynamic_cast<const Control*>(component.get());
        if (control && control->is_active_and_enabled() && control->tints() &&
            control->target_widget() == &widget)
            return control->tint();
    }
    return Color::white();
}

gl::FillMethod fill_for(tg::FillMethod method) {
    switch (method) {
        case tg::FillMethod::Horizontal:
            return gl::FillMethod::horizontal;
        case tg::FillMethod::Vertical:
            return gl::FillMethod::vertical;
        case tg::FillMethod::Radial360:
            return gl::FillMethod::radial360;
    }
    return gl::FillMethod::none;
}

}  // namespace

UiModelAdapter::UiModelAdapter(Renderer& renderer, RenderModelAdapter& textures)
    : renderer_(renderer), textures_(textures) {}

void UiModelAdapter::fill(World& world, DrawList& list, int, int screen_height, float real_time) {
    list.ui.clear();
    screen_h_ = static_cast<float>(screen_height);
    UiSystem& ui = UiSystem::of(world);
    if (!font_shared_) {
        // Draw with the very font the toolkit measures with.
        std::string error;
        if (!renderer_.font().load_from_memory(ui.font().file_data(), &error))
            world.log().error("the UI font cannot be drawn: " + error);
        // Set even when loading failed, so the error is logged once and not every frame.
        font_shared_ = true;
    }
    textures_.set_log(&world.log());
    ui.visit_draw_order(
        [&](Widget& widget, float alpha) { add_widget(world, widget, alpha, list, real_time); });
    add_caret(world, list, real_time);
}

void UiModelAdapter::add_widget(World&, Widget& widget, float alpha, DrawList& list,
                                float real_time) {
    Color colour = multiply(widget.color(), control_tint(widget));
    colour.a *= alpha;
    // A fully transparent widget ends here, so its shine is left out too.
    if (colour.a <= 0) return;
    const tg::Rect r = widget.screen_rect();
    // The rectangle's top edge becomes its y: on a screen 720 high, r.y 100 and height 50 give 720
    // - 100 - 50 = 570.
    const gl::Rect rect{r.x, screen_h_ - r.y - r.height, r.width, r.height};
    const Transform& t = widget.transform();
    const float rotation = -t.rotation().euler_angles().z;  // y up turns the other way
    const Vec2 pivot = widget.rect_transform().pivot();     // from the bottom left

    if (auto* text = dynamic_cast<Text*>(&widget)) {
        add_text(*text, colour, list);
    } else if (const auto* image = dynamic_cast<const tg::Image*>(&widget)) {
        UiQuad q;
        q.rect = rect;
        q.color = colour;
        q.rotation = rotation;
        q.pivot = {pivot.x, 1 - pivot.y};
        if (image->sprite()) q.texture = textures_.image_named(image->sprite()->name, false);
        if (image->type() == ImageType::Filled) {
            q.fill = fill_for(image->fill_method());
            q.fill_amount = image->fill_amount();
        }
        if (image->preserve_aspect() && q.texture) {
            Vec2 size = renderer_.texture_size(q.texture);
            float aspect = size.x / std::max(size.y, 1.0f);
            // The rectangle is wider than the picture, so the height stays and the width shrinks
            // about the centre: 200x100 with a square texture gives width 100, moved right by 50.
            // The other branch does the same with the height.
            if (rect.w / std::max(rect.h, 1e-3f) > aspect) {
                q.rect.w = rect.h * aspect;
                q.rect.x += (rect.w - q.rect.w) * 0.5f;
            } else {
                q.rect.h = rect.w / aspect;
                q.rect.y += (rect.h - q.rect.h) * 0.5f;
            }
        }
        list.ui.push_back(q);
    } else if (const auto* raw = dynamic_cast<const RawImage*>(&widget)) {
        UiQuad q;
        q.rect = rect;
        q.color = colour;
        q.rotation = rotation;
        q.pivot = {pivot.x, 1 - pivot.y};
        q.texture = textures_.texture_for(raw->texture());
        const tg::Rect uv = raw->uv_rect();  // fractions from the bottom left
        // The flipped y names the top edge of the part: y 0 with height 0.25, the bottom quarter,
        // becomes y 0.75.
        q.uv = {uv.x, 1 - uv.y - uv.height, uv.width, uv.height};
        list.ui.push_back(q);
    }

    if (const auto* shine = widget.object().get_component<ShineEffect>();
        shine && shine->is_active_and_enabled() && !dynamic_cast<const Text*>(&widget)) {
        // Only the fraction of the current period counts: at 5 seconds with a period of 2, 2.5
        // becomes phase 0.5, the middle of the sweep.
        float phase = std::fmod(real_time / shine->period(), 1.0f);
        Color c = shine->color();
        c.a *= alpha;
        list.ui.push_back(shine_band(rect, c, shine->width(), phase, renderer_.shine_texture()));
    }
}

void UiModelAdapter::add_text(Text& text, Color colour, DrawList& list) {
    const tg::TextLayout& layout = text.layout();
    const tg::Rect r = text.screen_rect();
    const Vec2 pivot = text.rect_transform().pivot();
    const Vec2 scale = text.rect_transform().screen_scale();
    // Line origins are offsets from the pivot in unscaled layout units, so the pivot's screen
    // position is found first and the offsets are scaled onto it.
    const Vec2 pivot_screen{r.x + r.width * pivot.x, r.y + r.height * pivot.y};
    for (const tg::TextLine& line : layout.lines) {
        if (line.text.empty()) continue;
        UiTextRun run;
        run.text = line.text;
        // With the pivot at (400, 300), an origin of (-50, 10), scale 2 and a screen 720 high, the
        // baseline starts at x 300 and y 720 - 320 = 400.
        run.baseline_origin = {pivot_screen.x + line.origin.x * scale.x,
                               screen_h_ - (pivot_screen.y + line.origin.y * scale.y)};
        run.font_size = text.font_size() * scale.y;
        run.color = colour;
        list.ui.push_back(std::move(run));
    }
}

void UiModelAdapter::add_caret(World& world, DrawList& list, float real_time) {
    InputField* field = UiSystem::of(world).focused_field();
    if (!field || !field->is_active_and_enabled()) return;
    if (std::fmod(real_time, 1.0f) >= 0.5f) return;  // blinks once a second
    Text* text = field->text_component();
    if (!text || !text->is_active_and_enabled()) return;
    const tg::TextLayout& layout = text->layout();
    const tg::Rect r = text->screen_rect();
    const Vec2 pivot = text->rect_transform().pivot();
    const Vec2 scale = text->rect_transform().screen_scale();
    const Vec2 pivot_screen{r.x + r.width * pivot.x, r.y + r.height * pivot.y};
    // With no lines there is no baseline to follow, so one is placed near the left edge and around
    // the middle of the box. Otherwise the caret stands at the end of the last line.
    Vec2 baseline =
        layout.lines.empty()
            ? Vec2{r.x + 2, r.y + r.height * 0.5f + layout.descent * 0.5f}
            : pivot_screen +
                  Vec2{(layout.lines.back().origin.x + layout.lines.back().width) * scale.x,
                       layout.lines.back().origin.y * scale.y};
    // A layout without metrics falls back on the font size: size 20 at scale 1 gives 18 above the
    // baseline and 4 below it.
    const float ascent = (layout.ascent > 0 ? layout.ascent : text->font_size() * 0.9f) * scale.y;
    const float descent =
        (layout.descent < 0 ? -layout.descent : text->font_size() * 0.2f) * scale.y;
    UiQuad caret;
    // The quad's y is its top, hence the ascent is taken off the flipped baseline. The width never
    // drops below 2 pixels: scale 0.5 would give 1.5.
    caret.rect = {baseline.x + 1, screen_h_ - baseline.y - ascent, std::max(2.0f, scale.x * 3),
                  ascent + descent};
    caret.color = text->color();
    list.ui.push_back(caret);
}

}  // namespace tg::gl
