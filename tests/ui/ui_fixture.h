#pragma once
// A world with the UI installed and a 1920 x 1080 canvas on a 1280 x 720 screen, plus small
// builders for widgets.
#include <gtest/gtest.h>

#include "engine/install.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace tg::test {

class UiFixture : public ::testing::Test {
  protected:
    UiFixture() {
        install_engine(world);
        canvas_object = &world.create_object("Canvas");
        canvas = &canvas_object->add_component<Canvas>();
    }

    UiSystem& ui() { return UiSystem::of(world); }

    Object& rect(std::string name, Object* parent, Vec2 pos, Vec2 size) {
        Object& o = world.create_object(std::move(name), parent ? parent : canvas_object);
        o.add_component<RectTransform>().place(pos, size);
        return o;
    }

    Image& image(std::string name, Object* parent, Vec2 pos, Vec2 size) {
        return rect(std::move(name), parent, pos, size).add_component<Image>();
    }

    // A button with its image and a click counter.
    struct Pressable {
        Object* object;
        Button* button;
        int clicks = 0;
    };
    Pressable& button(std::string name, Object* parent, Vec2 pos, Vec2 size = {200, 100}) {
        Object& o = rect(std::move(name), parent, pos, size);
        o.add_component<Image>();
        auto& p = pressables_.emplace_back(std::make_unique<Pressable>(Pressable{&o, nullptr}));
        p->button = &o.add_component<Button>();
        Pressable* raw = p.get();
        p->button->on_click.add([raw] { ++raw->clicks; });
        return *p;
    }

    static Vec2 center(Object& o) {
        return o.get_component<RectTransform>()->screen_rect().center();
    }

    // A tap: down and up at one point, dispatched in the next frame.
    void tap(Vec2 at) {
        ui().queue_pointer(PointerAction::Down, at);
        ui().queue_pointer(PointerAction::Up, at);
        world.step();
    }
    void tap(Object& o) { tap(center(o)); }

    World world;
    Object* canvas_object = nullptr;
    Canvas* canvas = nullptr;

  private:
    std::vector<std::unique_ptr<Pressable>> pressables_;
};

}  // namespace tg::test
