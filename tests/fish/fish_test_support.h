/*
 * Builds clips and materials with ready defaults for the fish tests, and gives them a scene whose
 * time moves in steps they choose.
 */
#pragma once
#include <memory>
#include <string>

#include "engine/assets/material.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "fish/gpu_map_animator.h"
#include "tests/support/engine_test.h"

namespace reef::test {

inline std::shared_ptr<AnimationMapData> Clip(std::string name, float len, bool loop = false,
                                              float startUv = 0, float lenUv = 0.25f) {
    // The constructor takes a copy of the name, so this has to come before the move on the next
    // line.
    auto d = std::make_shared<AnimationMapData>(name);
    d->animName = std::move(name);
    d->animLen = len;
    d->startUv = startUv;
    d->lenUv = lenUv;
    d->wrapMode = loop ? WrapMode::Loop : WrapMode::Once;
    return d;
}

inline std::shared_ptr<Material> Mat(std::string name) {
    return std::make_shared<Material>("Fish/Standard", std::move(name));
}

// A scene on a manual clock, cleared before and after.
class FishScene : public EngineTest {
public:
    // Runs whole loop steps, so Frames(3, 0.5) updates components three times and advances 1.5 s.
    static void Frames(int n, double dt) {
        for (int i = 0; i < n; ++i) Loop::Step(dt);
    }
};

}  // namespace reef::test
