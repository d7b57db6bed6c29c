#pragma once
// The world objects that survive scene loads: the memory-tier checker with its (hidden) tier
// label.
namespace tg {
class World;
class Object;
}  // namespace tg

namespace tg::content {

Object& build_memory_tier_checker(World& world);

}  // namespace tg::content
