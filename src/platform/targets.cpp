#include "platform/targets.h"

#include <algorithm>

namespace plat {

namespace {

// Whether b's centre lies within a's height, or a's within b's.
bool same_row(const Target& a, const Target& b) {
    auto within = [](const Target& t, double y) { return y >= t.area.top && y <= t.area.bottom; };
    return within(a, b.centre_y()) || within(b, a.centre_y());
}

}  // namespace

// Rows by their first target's top, then left to right inside each row
void reading_order(std::vector<Target>& targets) {
    std::stable_sort(targets.begin(), targets.end(),
                     [](const Target& a, const Target& b) { return a.centre_y() < b.centre_y(); });
    std::vector<Target> out;
    std::vector<bool> taken(targets.size(), false);
    for (size_t i = 0; i < targets.size(); ++i) {
        if (taken[i]) continue;
        std::vector<Target> row;
        for (size_t j = i; j < targets.size(); ++j)
            if (!taken[j] && same_row(targets[i], targets[j])) {
                taken[j] = true;
                row.push_back(targets[j]);
            }
        std::stable_sort(row.begin(), row.end(), [](const Target& a, const Target& b) {
            return a.centre_x() < b.centre_x();
        });
        for (Target& t : row) out.push_back(std::move(t));
    }
    targets = std::move(out);
}

// A linear look-up: a screen holds a few dozen targets
const Target* find_target(const std::vector<Target>& targets, uint64_t id) {
    for (const Target& t : targets)
        if (t.id == id) return &t;
    return nullptr;
}

}  // namespace plat
