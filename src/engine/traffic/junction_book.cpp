/*
 * Keeps, for each junction, the cars inside and a queue of those waiting. Cars are let in only
 * during request(), so after a release() the next car enters when some car asks again. Every car
 * that was let in or queued must be released, or it goes on blocking the others.
 */
#include "engine/traffic/junction_book.h"

#include <algorithm>

namespace tg::traffic {

bool JunctionBook::follows(const Entry& e, const std::vector<Entry>& inside) {
    // True for an empty junction, so the first in the queue can always enter it.
    return std::all_of(inside.begin(), inside.end(),
                       [&](const Entry& i) { return i.from == e.from && i.to == e.to; });
}

bool JunctionBook::request(int junction, CarId car, int from_lane, int to_lane) {
    Junction& j = junctions_[junction];
    auto mine = [car](const Entry& e) { return e.car == car; };
    if (std::any_of(j.inside.begin(), j.inside.end(), mine)) return true;
    auto queued = std::find_if(j.queue.begin(), j.queue.end(), mine);
    if (queued == j.queue.end()) {
        j.queue.push_back({car, from_lane, to_lane});
    } else {
        queued->from = from_lane;
        queued->to = to_lane;
    }
    // Only the front is tested. With a car inside going from lane 1 to 2 and one for 3 to 4 at the
    // front, another going 1 to 2 waits behind it, so followers cannot hold up crossing traffic
    // for ever.
    while (!j.queue.empty() && follows(j.queue.front(), j.inside)) {
        j.inside.push_back(j.queue.front());
        j.queue.erase(j.queue.begin());
    }
    return std::any_of(j.inside.begin(), j.inside.end(), mine);
}

bool JunctionBook::holds(int junction, CarId car) const {
    auto it = junctions_.find(junction);
    if (it == junctions_.end()) return false;
    return std::any_of(it->second.inside.begin(), it->second.inside.end(),
                       [car](const Entry& e) { return e.car == car; });
}

void JunctionBook::release(int junction, CarId car) {
    auto it = junctions_.find(junction);
    if (it == junctions_.end()) return;
    auto mine = [car](const Entry& e) { return e.car == car; };
    std::erase_if(it->second.inside, mine);
    std::erase_if(it->second.queue, mine);
}

void JunctionBook::release_all(CarId car) {
    // release() empties lists but erases no junction from the map, which keeps this loop valid.
    for (auto& [id, j] : junctions_) release(id, car);
}

std::size_t JunctionBook::inside(int junction) const {
    auto it = junctions_.find(junction);
    return it == junctions_.end() ? 0 : it->second.inside.size();
}

}  // namespace tg::traffic
