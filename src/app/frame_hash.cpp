/*
 * Condenses the state of the world at the end of a frame into one 64-bit number and writes it
 * beside the frame number. A recorder system starts a fresh hash each frame and feeds it the
 * clock, the preferences and then the object trees from their roots. The order of feeding is part
 * of the result, so traces can be compared only between builds that feed the same things in the
 * same order.
 */
#include "app/frame_hash.h"

#include <cinttypes>
#include <cstdio>
#include <string_view>
#include <variant>

#include "platform/bit_cast.h"
#include "platform/world.h"

namespace tg::app {

namespace {

class FrameHash {
  public:
    void add(std::string_view text) {
        for (unsigned char c : text) mix(c);
        // Closes the string, so that "ab" then "c" hashes differently from "a" then "bc".
        mix(0xff);
    }
    void add(std::uint64_t value) {
        // Lowest byte first by shifting, so the machine's byte order does not matter.
        for (int i = 0; i < 8; ++i) mix(static_cast<unsigned char>(value >> (8 * i)));
    }
    // Hashes the bits, not a rounded number: the smallest drift shows, and 0.0 differs from -0.0.
    void add(float value) { add(static_cast<std::uint64_t>(tg::bit_cast<std::uint32_t>(value))); }
    void add(double value) { add(tg::bit_cast<std::uint64_t>(value)); }
    void add(Vec3 v) {
        add(v.x);
        add(v.y);
        add(v.z);
    }
    void add(Quat q) {
        add(q.x);
        add(q.y);
        add(q.z);
        add(q.w);
    }
    std::uint64_t value() const { return state_; }

  private:
    void mix(unsigned char byte) {
        state_ ^= byte;
        state_ *= 0x100000001b3ull;  // FNV-1a
    }
    std::uint64_t state_ = 0xcbf29ce484222325ull;
};

// Local poses only: reading them leaves every cached world pose as it was.
void hash_tree(FrameHash& hash, const Object& object) {
    hash.add(object.name());
    // Packs three values into one: bit 0 own activity, bit 1 activity in the hierarchy, the layer
    // from bit 8. An active object on layer 5 gives 1280 + 2 + 1 = 1283.
    hash.add(static_cast<std::uint64_t>(object.active_self()) |
             static_cast<std::uint64_t>(object.active_in_hierarchy()) << 1 |
             static_cast<std::uint64_t>(object.layer()) << 8);
    hash.add(object.tag());
    const Transform& t = object.transform();
    hash.add(t.local_position());
    hash.add(t.local_rotation());
    hash.add(t.local_scale());
    hash.add(static_cast<std::uint64_t>(object.components().size()));
    // Depth first in child order, so reordering differing siblings changes the sequence fed in.
    for (std::size_t i = 0; i < object.child_count(); ++i) hash_tree(hash, object.child(i));
}

class FrameHashRecorder : public System {
  public:
    static constexpr SystemSlot kSlot = SystemSlot::trace;
    explicit FrameHashRecorder(std::FILE* out) : out_(out) {}
    // The recorder owns the file from construction and closes it when it is destroyed.
    ~FrameHashRecorder() override { std::fclose(out_); }

    void end_frame(World& world) override {
        FrameHash hash;
        hash.add(world.time().time());
        hash.add(world.time().real_time());
        hash.add(static_cast<std::uint64_t>(world.component_count()));
        for (const auto& [key, value] : world.prefs().entries()) {
            hash.add(key);
            if (const auto* number = std::get_if<std::int32_t>(&value)) {
                // Goes through the unsigned type so that the upper half stays zero: -1 is fed as
                // 0x00000000ffffffff.
                hash.add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(*number)));
            } else {
                hash.add(std::get<std::string>(value));
            }
        }
        for (Object* root : world.roots()) hash_tree(hash, *root);
        std::fprintf(out_, "%lld %016" PRIx64 "\n",
                     static_cast<long long>(world.time().frame_count()), hash.value());
    }

  private:
    std::FILE* out_;
};

}  // namespace

bool record_frame_hashes(World& world, const std::filesystem::path& file) {
    // Mode "w" empties an existing trace first.
    std::FILE* out = std::fopen(file.c_str(), "w");
    if (!out) return false;
    world.add_system<FrameHashRecorder>(out);
    return true;
}

}  // namespace tg::app
