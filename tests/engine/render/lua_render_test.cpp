/*
 * Checks that renderers, materials, property blocks and the animator behave from Lua as they do in
 * C++. Objects are made in C++, handed to the script through SetGlobal, changed there, and then
 * examined by Lua facts and again from C++. The facts run after the script on the same state, and
 * reading some of them changes the renderer.
 */
#include "engine/render/lua_render.h"

#include <gtest/gtest.h>

#include "engine/animation/animator.h"
#include "engine/animation/lua_animator.h"
#include "engine/assets/lua_assets.h"
#include "engine/render/renderer.h"
#include "engine/ui/lua_ui.h"
#include "tests/binding/binding_fixture.h"

namespace reef {
namespace {

class LuaRenderTest : public test::BindingTest {
protected:
    void SetUp() override {
        BindingTest::SetUp();
        lua::BindAssets(L());
        lua::BindUi(L());
        lua::BindRender(L());
        lua::BindAnimator(L());
    }
    void SetGlobal(const char* name, Object* obj) {
        // Push leaves the object on the Lua stack and lua_setglobal pops it again, so the stack
        // ends as it began.
        lua::Push(L(), obj);
        lua_setglobal(L(), name);
    }
};

TEST_F(LuaRenderTest, RenderersMaterialsAndBlocksFromScripts) {
    auto* go = GameObject::Create("fish");
    auto* r = go->AddComponent<SpriteRenderer>();
    r->sharedMaterials = {std::make_shared<Material>("Fish/Standard", "Fish")};
    SetGlobal("r", r);
    // Reading r.material makes the renderer's own copy and puts it in slot 0, which is why
    // sharedMaterial then shows the instance name too. Glow goes in as a plain material and
    // becomes an instance when the fact reads r.materials. Lua counts slots from 1, so it is index
    // 2 there.
    ExpectFacts(
        R"(
        local own = r.material
        own:SetFloat("_Speed", 2)
        own:SetColor("_Color", Color.New(1, 0, 0, 1))
        own:SetVector(Shader.PropertyToID("_V"), Vector4.New(1, 2, 3, 4))
        own:EnableKeyword("_GLOW")
        own.renderQueue = 3001
        block = MaterialPropertyBlock.New()
        block:SetFloat("_AnimSpeed", 0.5)
        r:SetPropertyBlock(block)
        out = MaterialPropertyBlock.New()
        r:GetPropertyBlock(out)
        r.sortingOrder = 4
        extra = Material.New("Fish/Add")
        extra.name = "Glow"
        r.sharedMaterials = {r.sharedMaterial, extra}
    )",
        {"r.material.name == 'Fish (Instance)'", "r.sharedMaterial.name == 'Fish (Instance)'",
         "r.material:GetFloat('_Speed') == 2", "r.material:GetColor('_Color').g == 0",
         "r.material:GetVector('_V').w == 4", "r.material:IsKeywordEnabled('_GLOW')",
         "r.material.renderQueue == 3001", "r.material.shader == 'Fish/Standard'",
         "r.material:HasProperty('_Speed')", "out:GetFloat('_AnimSpeed') == 0.5",
         "r:HasPropertyBlock()", "r.sortingOrder == 4", "#r.sharedMaterials == 2",
         "r.materials[2].name == 'Glow (Instance)'", "r.sortingLayerName == 'Default'"});
    EXPECT_EQ(r->sortingOrder, 4);
    // The instance name is here because the r.materials fact above already made the copy. Without
    // that read the slot would still hold plain Glow.
    EXPECT_EQ(r->sharedMaterials[1]->name(), "Glow (Instance)");
}

TEST_F(LuaRenderTest, AnimatorPlaysAndReportsStatesToScripts) {
    auto* go = GameObject::Create("fish");
    auto* a = go->AddComponent<Animator>();
    SetGlobal("a", a);
    // At speed 2, Update(0.5) plays 1 s of the 2 s state, so normalizedTime is 0.5. Update(1) adds
    // 2 s more and passes the event at time 2. The info was taken before that and keeps its old
    // value.
    ExpectFacts(R"(
        a.runtimeAnimatorController = AnimatorController.Parse("fish", [[{"states": [
            {"name": "Idle", "loop": true},
            {"name": "Swim", "length": 2,
             "events": [{"time": 2, "functionName": "OnAnimationEnd", "stringParameter": "Swim"}]}]}]])
        heard = {}
        a:AddEventListener(function(ev) heard[#heard + 1] = ev.functionName .. ":" .. ev.stringParameter end)
        a:Play("Swim", 0)
        a.speed = 2
        a:Update(0.5)
        info = a:GetCurrentAnimatorStateInfo(0)
        a:Update(1)
    )",
                {"info:IsName('Base Layer.Swim')", "info.normalizedTime == 0.5", "info.length == 2",
                 "heard[1] == 'OnAnimationEnd:Swim'",
                 "a:GetCurrentAnimatorClipInfo(0)[1].clip.name == 'Swim'",
                 "Animator.StringToHash('Swim') == info.shortNameHash", "WrapMode.Loop == 2"});
    // A controller without states is refused with an error the script can catch, rather than
    // giving an empty one.
    EXPECT_NE(ErrorOf("AnimatorController.Parse('x', '{}')").find("non-empty"), std::string::npos);
}

}  // namespace
}  // namespace reef
