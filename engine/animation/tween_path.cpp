/*
 * Moves a transform along straight segments so that equal steps of eased progress cover equal
 * distances. Startup measures the path once, and Apply turns progress into a distance, looks it up
 * in those running lengths and then reports the waypoints passed.
 */
#include "engine/animation/tween_path.h"

#include <algorithm>
#include <cmath>

#include "engine/base/error.h"
#include "engine/core/transform.h"

namespace reef {

PathTween::PathTween(Transform* target, std::vector<Vector3> waypoints, float duration)
    : Tween(target, duration, {}, Ease::Unset),
      transform_(target),
      waypoints_(std::move(waypoints)) {
    if (!target) throw Error("a path tween needs a transform");
}

void PathTween::Startup() {
    points_.clear();
    points_.push_back(transform_->position());
    points_.insert(points_.end(), waypoints_.begin(), waypoints_.end());
    lengths_.assign(points_.size(), 0);
    for (std::size_t i = 1; i < points_.size(); ++i) {
        const Vector3 d = points_[i] - points_[i - 1];
        // Running totals never decrease, which the binary search in Apply relies on. Segments of 3
        // and 4 units give 0, 3, 7.
        lengths_[i] = lengths_[i - 1] + std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    }
}

void PathTween::Apply(float eased) {
    if (points_.empty()) return;
    const float total = lengths_.back();
    const float at = std::clamp(eased, 0.0f, 1.0f) * total;
    // The last point at or before `at` (the end counts once the whole path is run).
    std::size_t k = std::upper_bound(lengths_.begin(), lengths_.end(), at) - lengths_.begin();
    k = k == 0 ? 0 : k - 1;
    if (eased >= 1) k = points_.size() - 1;
    Vector3 p = points_[k];
    if (k + 1 < points_.size()) {
        const float seg = lengths_[k + 1] - lengths_[k];
        // Repeated points make a zero-length segment, which must not divide by zero.
        const float f = seg > 0 ? (at - lengths_[k]) / seg : 0;
        p = p + (points_[k + 1] - points_[k]) * f;
    }
    transform_->set_position(p);
    if (int(k) < reached_) reached_ = -1;  // a new loop started from the beginning
    while (reached_ < int(k)) WaypointReached(++reached_);
}

std::shared_ptr<PathTween> TweenAlongPath(Transform* target, std::vector<Vector3> waypoints,
                                          float duration) {
    auto tween = std::make_shared<PathTween>(target, std::move(waypoints), duration);
    Tweens::Run(tween);
    return tween;
}

std::shared_ptr<PathTween> PlayPath(TweenPath* path) {
    if (!path) throw Error("no path component to play");
    auto tween = TweenAlongPath(path->transform(), path->wps, path->duration);
    tween->SetLoops(path->loops);
    return tween;
}

}  // namespace reef
