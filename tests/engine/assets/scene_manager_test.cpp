/*
 * Steps the main loop by hand to check how an asynchronous scene load reports progress, waits for
 * activation, replaces the current scene, and ends when its scene cannot be found. The fixture
 * fills the shared scene list and the built-in templates, and a listener records the index of each
 * level loaded; teardown takes these away again so that they do not reach later tests.
 */
#include "engine/assets/scene_manager.h"

#include <gtest/gtest.h>

#include "engine/assets/templates.h"
#include "engine/base/error.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/world.h"
#include "tests/support/engine_test.h"
#include "tests/support/log_recorder.h"

namespace reef::test {
namespace {

class SceneLoadAsyncTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Resources::AddBuiltin("Scenes/Loading", R"({"name": "LoadingRoot"})");
        Resources::AddBuiltin("Scenes/Module", R"({"name": "ModuleRoot"})");
        // "Scenes/Gone" gets index 2 but has no template, so a load of it starts normally and
        // fails while running, unlike index 7, which throws at the call.
        SceneManager::SetSceneList({"Scenes/Loading", "Scenes/Module", "Scenes/Gone"});
        listener =
            World::Get().AddSceneLoadedListener([this](int level) { loaded.push_back(level); });
    }
    void TearDown() override {
        // The listener captures this fixture, so it has to leave the shared World before the
        // fixture is destroyed.
        World::Get().RemoveSceneLoadedListener(listener);
        SceneManager::Reset();
        Resources::Clear();
        EngineTest::TearDown();
    }
    std::vector<int> loaded;
    int listener = 0;
};

TEST_F(SceneLoadAsyncTest, TheSceneWaitsForActivationThenReplacesTheOldOne) {
    SceneManager::LoadScene(0);
    auto op = SceneManager::LoadSceneAsync("Module");
    op->allowSceneActivation = false;
    EXPECT_EQ(op->progress(), 0.0f);
    // Progress rests at 0.9 through all five steps while activation is held; a single step after
    // it is allowed finishes the load.
    for (int i = 0; i < 5; ++i) Loop::Step(0.02);
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_NE(GameObject::Find("LoadingRoot"), nullptr);  // still the loading scene
    op->allowSceneActivation = true;
    Loop::Step(0.02);
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(op->error(), "");
    EXPECT_EQ(GameObject::Find("LoadingRoot"), nullptr);
    EXPECT_NE(GameObject::Find("ModuleRoot"), nullptr);
    EXPECT_EQ(SceneManager::activeSceneIndex(), 1);
    EXPECT_EQ(loaded, (std::vector<int>{0, 1}));
}

TEST_F(SceneLoadAsyncTest, AMissingSceneFailsAtOnceOrEndsTheLoadWithItsError) {
    EXPECT_THROW(SceneManager::LoadSceneAsync(7), Error);
    EXPECT_THROW(SceneManager::LoadSceneAsync("Nowhere"), Error);
    SceneManager::LoadScene(0);
    LogRecorder log;
    auto op = SceneManager::LoadSceneAsync(2);  // listed, but no template
    Loop::Step(0.02);
    EXPECT_TRUE(op->isDone());
    EXPECT_NE(op->error().find("Scenes/Gone is not found"), std::string::npos);
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(GameObject::Find("LoadingRoot"), nullptr);  // the old scene stays
}

}  // namespace
}  // namespace reef::test
