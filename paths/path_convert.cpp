#include "paths/path_convert.h"

#include "engine/game_object.h"
#include "engine/tween_path.h"

namespace reef {

namespace {
void SetLoops(const GameObject* go) {
    for (auto* tween : go->GetComponents<TweenPath>()) tween->loops = 1;
    for (const auto* child : go->children()) SetLoops(child);
}
}  // namespace

void PathConvert::Convert() {
    if (const GameObject* go = gameObject()) SetLoops(go);
}

}  // namespace reef
