/*
 * Checks that Lua scripts can use the hit and effect components: attach functions as listeners,
 * have them called on contact and read or assign the effect lists. The central concern is
 * ownership, since a listener must stay alive while a component holds it and become collectable
 * once a one-shot report is done. Scripts set up the scene, the test steps the loop between script
 * runs, and facts are Lua expressions that must hold afterwards.
 */
#include "fish/lua_hits.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/physics/lua_physics.h"
#include "fish/fish_controller.h"
#include "tests/binding/binding_fixture.h"

namespace reef {
namespace {

class LuaHitsTest : public test::BindingTest {
protected:
    LuaHitsTest() : BindingTest(test::TestClock::Manual) {}
    void SetUp() override {
        BindingTest::SetUp();
        Time::setFixedDeltaTime(0.02f);
        // The scripts name Rigidbody2D and BoxCollider2D as well as the hit components, so both
        // sets of bindings are needed.
        lua::BindPhysics(L());
        lua::BindHits(L());
    }
};

TEST_F(LuaHitsTest, ScriptListenersHearHitsAndOneShotOnesAreReleased) {
    auto* fish = GameObject::Create("fish_9");
    fish->AddComponent<FishController>();
    auto* box = GameObject::Create("box");
    box->SetParent(fish);
    box->tag = "Fish";
    box->AddComponent<BoxCollider2D>();
    // The listener returns token, which makes token an upvalue of the function. Once the do block
    // ends nothing else refers to it, so its weak entry in probe lasts exactly as long as the
    // component keeps the function.
    Run(R"(
        bullet = GameObject.New("bullet")
        bullet.transform.position = Vector3.New(10, 0, 0)
        bullet:AddComponent(Rigidbody2D).isKinematic = true
        bullet:AddComponent(BoxCollider2D).isTrigger = true
        reporter = bullet:AddComponent(BulletCollider)
        heard = {}
        probe = setmetatable({}, {__mode = "k"})  -- sees whether the listener is collected
        do
            local token = {}
            probe[token] = true
            reporter:AttachColliderListener(function(name)
                heard[#heard + 1] = name
                return token
            end, false)
        end
    )");
    Run("collectgarbage()");
    ExpectFacts({"next(probe) ~= nil", "type(reporter.luaFunc) == 'function'"});  // held
    Run(R"(
        attacker = GameObject.New("attacker"):AddComponent(FishAttackCollider)
        attackFn = function() end
        attacker:AddAttackListener(attackFn)
    )");
    ExpectFacts({"attacker.luaFunc == attackFn"});
    Run("attacker.luaFunc = nil");
    ExpectFacts({"attacker.luaFunc == nil"});
    // This step runs with the bullet still at 10, away from the fish at the origin, so the single
    // report comes from the move that follows.
    Loop::Step(0.02);
    Run("bullet.transform.position = Vector3.New(0, 0, 0)");
    Loop::Step(0.02);
    ExpectFacts({"#heard == 1", "heard[1] == 'fish_9'", "not reporter.stayCollider"});
    Run("collectgarbage()");
    ExpectFacts({"next(probe) == nil", "reporter.luaFunc == nil"});  // released after its report

    Run(R"(
        holder = GameObject.New("groups")
        a, b = GameObject.New("a"), GameObject.New("b")
        groups = holder:AddComponent(EffectShowOrHide)
        local g1, g2 = EffectArrays.New(), EffectArrays.New()
        g1.effects = {a}
        g2.effects = {b}
        groups._Effect = {g1, g2}
        groups:UpdateEffect(2)
        turret = holder:AddComponent(TurretEffect)
        turret.idleEffects = {a, b}
    )");
    // Plain Lua tables were assigned to the list fields and read back with a length and indexes
    // from one, and the element is the same object a.
    ExpectFacts({"not a.activeSelf and b.activeSelf", "#groups._Effect == 2",
                 "groups._Effect[1].effects[1] == a", "#turret.idleEffects == 2",
                 "EffectLod.LodLevel == 3"});
}

}  // namespace
}  // namespace reef
