#pragma once
// A component that records its lifecycle calls into a shared journal, for order tests.
#include <string>
#include <vector>

#include "platform/world.h"

namespace tg::test {

using Journal = std::vector<std::string>;

class Recorder : public Component {
  public:
    Recorder(Journal& journal, std::string label) : journal_(journal), label_(std::move(label)) {}

    int updates = 0;

  protected:
    void awake() override { note("awake"); }
    void on_enable() override { note("enable"); }
    void start() override { note("start"); }
    void update() override {
        if (updates++ == 0) note("update");
    }
    void on_disable() override { note("disable"); }
    void on_destroy() override { note("destroy"); }

  private:
    void note(const char* what) { journal_.push_back(label_ + "." + what); }
    Journal& journal_;
    std::string label_;
};

}  // namespace tg::test
