#pragma once
// What the menu panels share: switching a panel on or off when it is set, and binding a
// handler to a button or a field's submit when enabled and removing exactly it when disabled.
#include <string>

#include "platform/object.h"
#include "platform/ref.h"
#include "platform/ui.h"

namespace tg::panels {

inline void set_active(const Ref<Object>& panel, bool active) {
    if (Object* o = panel.get()) o->set_active(active);
}

template <typename T>
void bind(const Ref<Button>& button, T* owner, void (T::*handler)()) {
    if (Button* b = button.get()) b->on_click.add(owner, handler);
}

template <typename T>
void unbind(const Ref<Button>& button, T* owner, void (T::*handler)()) {
    if (Button* b = button.get()) b->on_click.remove(owner, handler);
}

template <typename T>
void bind(const Ref<InputField>& field, T* owner, void (T::*handler)(const std::string&)) {
    if (InputField* f = field.get()) f->on_submit.add(owner, handler);
}

template <typename T>
void unbind(const Ref<InputField>& field, T* owner, void (T::*handler)(const std::string&)) {
    if (InputField* f = field.get()) f->on_submit.remove(owner, handler);
}

}  // namespace tg::panels
