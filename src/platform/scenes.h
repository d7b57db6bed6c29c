#pragma once
// The scene loader: scenes by build index, loaded one at a time at the end of the frame that
// asked for them. Objects marked to survive loads keep living, with all their children.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/event.h"

namespace tg {

class World;
class Log;

class Scenes {
  public:
    using Builder = std::function<void(World&)>;

    explicit Scenes(Log& log) : log_(log) {}

    void add(int build_index, std::string name, Builder build);
    // Asks for a single-scene load at the end of this frame; unknown scenes are refused.
    bool load(int build_index);
    bool load(std::string_view name);

    int active_index() const { return active_index_; }
    const std::string& active_name() const { return active_name_; }
    std::optional<int> pending() const { return pending_; }
    bool has(int build_index) const { return scenes_.count(build_index) != 0; }
    std::size_t count() const { return scenes_.size(); }

    // Raised after a scene has been built, with its build index.
    Event<int> loaded;

  private:
    friend class World;
    struct Entry {
        std::string name;
        Builder build;
    };

    Log& log_;
    std::map<int, Entry> scenes_;
    std::optional<int> pending_;
    int active_index_ = -1;
    std::string active_name_;
};

}  // namespace tg
