#include "paths/path_convert.h"

#include <gtest/gtest.h>

#include "engine/animation/tween_path.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace reef {
namespace {

TEST(PathConvertTest, EveryTweenPathBelowPlaysOnceHoweverDeep) {
    MainThread::Claim();
    auto* root = GameObject::Create("root");
    auto* convert = root->AddComponent<PathConvert>();
    root->AddComponent<TweenPath>()->loops = -1;
    GameObject* parent = root;
    // Deep enough that a walk using one call frame per level could exhaust the stack.
    for (int depth = 0; depth < 50000; ++depth) {
        auto* child = GameObject::Create("c");
        child->SetParent(parent);
        parent = child;
    }
    parent->SetActive(false);  // inactive ones too
    auto* leaf = parent->AddComponent<TweenPath>();
    leaf->loops = 7;
    convert->Convert();
    EXPECT_EQ(root->GetComponent<TweenPath>()->loops, 1);
    EXPECT_EQ(leaf->loops, 1);
    World::Get().Clear();
}

}  // namespace
}  // namespace reef
