#include "paths/path_convert.h"

#include <vector>

#include "engine/animation/tween_path.h"
#include "engine/core/game_object.h"

namespace reef {

namespace {
// Every TweenPath at or below `root` plays once (an explicit stack: trees may be deep).
void SetLoops(const GameObject* root) {
    std::vector<const GameObject*> pending{root};
    while (!pending.empty()) {
        const GameObject* go = pending.back();
        pending.pop_back();
        for (auto* tween : go->GetComponents<TweenPath>()) tween->loops = 1;
        for (const auto* child : go->children()) pending.push_back(child);
    }
}
}  // namespace

void PathConvert::Convert() {
    if (const GameObject* go = gameObject()) SetLoops(go);
}

}  // namespace reef
