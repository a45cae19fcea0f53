// Path tweens: a transform moved along waypoints at even speed (straight segments), telling
// each waypoint it passes. Waypoint 0 is where the transform stood when the tween first
// played; the given points are 1, 2, ...
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/tween.h"
#include "engine/base/math.h"
#include "engine/core/component.h"

namespace reef {

class Transform;

// The authored path component: its waypoints (world positions) and how often it plays.
class TweenPath : public Component {
public:
    std::string TypeName() const override { return "TweenPath"; }

    // Times the path is played; -1 plays it for ever.
    int loops = 1;
    float duration = 1;
    std::vector<Vector3> wps;
};

class PathTween : public Tween {
public:
    PathTween(Transform* target, std::vector<Vector3> waypoints, float duration);
    // Every point of the path, the start included (empty until the tween first plays).
    const std::vector<Vector3>& points() const { return points_; }

protected:
    void Startup() override;
    void Apply(float eased) override;

private:
    Transform* transform_;  // alive while the tween's target is
    std::vector<Vector3> waypoints_;
    std::vector<Vector3> points_;
    std::vector<float> lengths_;  // distance from the start to each point
    int reached_ = -1;
};

// Starts a path tween of `target` through `waypoints` over `duration` seconds (default ease).
std::shared_ptr<PathTween> TweenAlongPath(Transform* target, std::vector<Vector3> waypoints,
                                          float duration);
// The path tween of a path component: its object's transform through its waypoints, with its
// duration and loops (restarting).
std::shared_ptr<PathTween> PlayPath(TweenPath* path);

}  // namespace reef
