/*
 * Tests how engine objects appear to Lua scripts: their identity, their lifetime, the class they
 * bind as and the changes scripts make to them. C++ hands over a pointer with lua::Push, and a
 * live object comes back as the same userdata each time. A script may keep that handle after the
 * object is destroyed; IsNull then reports it as null, while using its members raises an error.
 * Gun is bound to Lua in SetUp and BigGun is not, which shows how a component without a class of
 * its own is treated.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "tests/binding/binding_fixture.h"

namespace reef {
namespace {

using ::testing::HasSubstr;

// Counts its shots so that C++ can confirm that a script's calls reached this instance.
struct Gun : Component {
    int shots = 0;
    std::string TypeName() const override { return "Gun"; }
    void Fire() { ++shots; }
};
// Not registered: binds as its deepest registered base, Gun.
struct BigGun : Gun {
    std::string TypeName() const override { return "BigGun"; }
};

class ObjectTest : public test::BindingTest {
protected:
    void SetUp() override {
        BindingTest::SetUp();
        lua::Class<Gun>(L(), "Gun")
            .Base<Component>()
            .Method("Fire", &Gun::Fire)
            .Field("shots", &Gun::shots);
    }
    // Hands the object to scripts under one fixed global, replacing the previous one. Setting the
    // global pops the value, which keeps the stack level as the base fixture demands.
    void Push(Object* o) {
        lua::Push(L(), o);
        lua_setglobal(L(), "pushed");
    }
};

TEST_F(ObjectTest, SameLiveObjectIsTheSameUserdata) {
    GameObject* go = GameObject::Create("hero");
    Push(go);
    // Lua finds userdata keys by identity, so looking up b finds the entry stored under a only if
    // both are the same userdata.
    Run("a = GameObject.Find('hero'); b = GameObject.Find('hero'); keyed = {[a] = 1}");
    ExpectFacts({"rawequal(a, b)", "rawequal(a, pushed)", "keyed[b] == 1"});
    EXPECT_TRUE(Eval<bool>("return rawequal(a.transform, b.transform)"));
    EXPECT_TRUE(Eval<bool>("return a.transform.gameObject == a"));
    // The way back: the userdata converts to the very pointer that was created.
    EXPECT_EQ(Eval<GameObject*>("return a"), go);
}

TEST_F(ObjectTest, DestroyedObjectsReadAsNilAndStaleHandlesRaise) {
    GameObject* go = GameObject::Create("doomed");
    Push(go);
    // Both handles are taken while the object lives: one to the game object and one to its
    // Transform, which is destroyed along with it.
    Run("held = pushed; t = held.transform");
    GameObject::DestroyImmediate(go);

    Push(go);  // a destroyed object pushes nil
    ExpectFacts({"pushed == nil", "GameObject.Find('doomed') == nil"});
    ExpectFacts({"IsNull(held)", "IsNull(t)", "IsNull(nil)"});
    // Each pair is a script and the error it must raise. Even an unknown member raises on a stale
    // handle, where nil would hide the mistake.
    const std::pair<const char*, const char*> cases[] = {
        {"held:SetActive(true)", "attempt to use a destroyed GameObject"},
        {"return held.name", "attempt to use a destroyed GameObject"},
        {"held.name = 'x'", "attempt to use a destroyed GameObject"},
        {"return held.nothingHere", "attempt to use a destroyed GameObject"},
        {"return t.localPosition", "attempt to use a destroyed Transform"},
        {"return t:GetInstanceID()", "attempt to use a destroyed Transform"},
        // As an argument too, never read as nil (which would mean "the root" here).
        {"GameObject.New('kid').transform:SetParent(t)", "attempt to use a destroyed Transform"},
        {"GameObject.New('kid').transform.parent = t", "attempt to use a destroyed Transform"},
    };
    for (auto [code, want] : cases) EXPECT_THAT(ErrorOf(code), HasSubstr(want)) << code;
    // Destroying a destroyed object is allowed and does nothing.
    Run("Object.Destroy(held); Object.DestroyImmediate(t)");
    // A live object must not count as null, or the IsNull checks above would prove nothing.
    EXPECT_FALSE(Eval<bool>("return IsNull(GameObject.New('fresh'))"));
}

TEST_F(ObjectTest, ComponentsBindAsTheirMostDerivedRegisteredClass) {
    GameObject* go = GameObject::Create("ship");
    // Added before the BigGun, so it is the one GetComponent returns and the one whose shots are
    // counted below.
    Gun* gun = go->AddComponent<Gun>();
    go->AddComponent<BigGun>();
    Push(go);
    Run("g = pushed:GetComponent(Gun); t = pushed:GetComponent(Transform)");
    // The pattern keeps just the leading letters of the text, which are the class name.
    EXPECT_EQ(Eval<std::string>("return tostring(t):match('^%a+')"), "Transform");
    EXPECT_EQ(Eval<std::string>("return tostring(g):match('^%a+')"), "Gun");
    Run("g:Fire(); g:Fire()");
    EXPECT_EQ(gun->shots, 2);
    EXPECT_EQ(Eval<int>("return #pushed:GetComponents(Gun)"), 2);
    // TypeName is virtual, so the second component still answers "BigGun" although scripts handle
    // it as a Gun. The class is given by name here, which must work like the class itself.
    EXPECT_EQ(Eval<std::string>("return pushed:GetComponents('Gun')[2]:TypeName()"), "BigGun");
    // Base members through the derived class, and the class by name.
    EXPECT_EQ(Eval<std::string>("return g.gameObject.name"), "ship");
    EXPECT_TRUE(Eval<bool>("return pushed:GetComponent('Component') ~= nil"));
    // A class that is no component simply finds nothing, while an argument that is no class at all
    // is an error.
    EXPECT_TRUE(Eval<bool>("return pushed:GetComponent(GameObject) == nil"));
    EXPECT_THAT(ErrorOf("pushed:GetComponent(42)"), HasSubstr("class expected, got number"));
}

TEST_F(ObjectTest, EngineObjectsFromScripts) {
    // The names without "local" become globals, so the later checks can read them. The root's
    // change comes after the first read of the world position, so a stale result would show: with
    // the root at 10 on x and scaled by 2, the child at (1, 2, 3) moves to (10 + 2, 4, 6).
    Run(R"(
        local root = GameObject.New('root')
        local child = GameObject.New('child')
        child.transform:SetParent(root.transform)
        child.transform.localPosition = Vector3.New(1, 2, 3)
        child:SetActive(false)
        child.tag = 'Player'
        found = root.transform:Find('child')
        pos = found.localPosition
        -- world positions read before and after script writes of the local values
        before = found.position
        root.transform.localPosition = Vector3.New(10, 0, 0)
        root.transform.localScale = Vector3.New(2, 2, 2)
        after = found.position
    )");
    GameObject* child = GameObject::Find("root")->FindChild("child");
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(child->activeSelf());
    EXPECT_EQ(child->tag, "Player");
    EXPECT_EQ(child->transform()->localPosition, Vector3(1, 2, 3));
    ExpectFacts({"pos == Vector3.New(1, 2, 3)", "found.gameObject.activeSelf == false",
                 "before == Vector3.New(1, 2, 3)", "after == Vector3.New(12, 4, 6)"});
    EXPECT_EQ(Eval<int>("return GameObject.Find('root').transform.childCount"), 1);
    // Destroying the root takes its child along, so the Transform still held in found must read as
    // null.
    Run("Object.DestroyImmediate(GameObject.Find('root'))");
    EXPECT_EQ(GameObject::Find("root"), nullptr);
    EXPECT_TRUE(Eval<bool>("return IsNull(found)"));
}

}  // namespace
}  // namespace reef
