/*
 * Checks how JSON templates become trees of game objects and how such trees are copied, described
 * and written back. The Spawner component appends its wake-up calls to a global event list, which
 * lets the tests compare both the order of the calls and the field values seen at that moment. The
 * fixture registers Spawner's fields by name before each test and empties the shared resources and
 * the event list. Failure cases compare the world's object count before and after, since a
 * rejected template must leave no objects behind. The last test covers where named templates are
 * looked up and what is logged when that fails.
 */
#include "engine/assets/templates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/error.h"
#include "engine/core/component_registry.h"
#include "engine/core/debug.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "tests/support/engine_test.h"
#include "tests/support/log_recorder.h"
#include "tests/support/temp_dir.h"

namespace reef {
namespace {

using nlohmann::json;
using ::testing::AllOf;
using ::testing::HasSubstr;

// Global because the components are made by the registry and have no link to the fixture. SetUp
// empties it, and tests clear it again before a step whose events they want alone.
std::vector<std::string> g_events;

// Has one member of each field type the tests use, so a single component covers string, int,
// float, bool, string list and vector conversion.
struct Spawner : Component {
    std::string TypeName() const override { return "Spawner"; }
    std::string label;
    int count = 0;
    float speed = 0;
    bool loop = false;
    std::vector<std::string> names;
    Vector3 offset;

    // Records the values as they are during Awake, not afterwards. For the root of kBoss this
    // gives "Boss.Awake root 3 2": label, count, then the number of names. A field set after
    // waking would show its default here.
    void Awake() override {
        g_events.push_back(gameObject()->Path() + ".Awake " + label + " " + std::to_string(count) +
                           " " + std::to_string(names.size()));
    }
    void OnEnable() override { g_events.push_back(gameObject()->Path() + ".OnEnable"); }
};

// Left out of the registry on purpose: copying must skip it with a warning, and FindFor must
// return null for it.
struct Unregistered : Component {
    std::string TypeName() const override { return "Unregistered"; }
};

class TemplatesTest : public test::EngineTest {
protected:
    TemplatesTest() : EngineTest(test::TestClock::Kept) {}
    void SetUp() override {
        EngineTest::SetUp();
        // The order of these calls matters, because a later test expects the type to list its
        // fields in exactly this order.
        ComponentRegistry::Register<Spawner>("Spawner")
            .Field("label", &Spawner::label)
            .Field("count", &Spawner::count)
            .Field("speed", &Spawner::speed)
            .Field("loop", &Spawner::loop)
            .Field("names", &Spawner::names)
            .Field("offset", &Spawner::offset);
        Resources::Clear();
        g_events.clear();
    }
    void TearDown() override {
        EngineTest::TearDown();
        Resources::Clear();
    }

    test::LogRecorder logged;
};

// One tree that holds the cases the tests need: an enabled component on the root, a disabled one
// on Body, an inactive child Shield, and a grandchild two levels down. Rotation appears in both
// accepted forms, three Euler angles on the root and four quaternion numbers on Gun.
const json kBoss = json::parse(R"({
  "name": "Boss", "tag": "Enemy", "layer": 3,
  "transform": { "position": [1, 2, 3], "rotation": [90, 90, 0], "scale": [2, 2, 2] },
  "components": [
    { "type": "Spawner", "fields": { "label": "root", "count": 3, "speed": 1.5, "loop": true,
                                     "names": ["a", "b"], "offset": [0, 1, 0] } } ],
  "children": [
    { "name": "Body",
      "components": [ { "type": "Spawner", "enabled": false, "fields": { "label": "body" } } ],
      "children": [
        { "name": "Gun", "transform": { "rotation": [0, 0, 0.6, 0.8] },
          "components": [ { "type": "Spawner", "fields": { "label": "gun", "count": 7 } } ] } ] },
    { "name": "Shield", "active": false,
      "components": [ { "type": "Spawner", "fields": { "label": "shield", "count": 1 } } ] } ]
})");

TEST_F(TemplatesTest, InstantiateBuildsTheTreeAndWakesItAfterEveryFieldIsSet) {
    GameObject* boss = Templates::Instantiate(kBoss);
    ASSERT_NE(boss, nullptr);

    // Awake sees the fields; the disabled component wakes without OnEnable; the inactive child
    // stays asleep.
    EXPECT_EQ(g_events, (std::vector<std::string>{
                            "Boss.Awake root 3 2", "Boss.OnEnable", "Boss/Body.Awake body 0 0",
                            "Boss/Body/Gun.Awake gun 7 0", "Boss/Body/Gun.OnEnable"}));
    EXPECT_EQ(boss->tag, "Enemy");
    EXPECT_EQ(boss->layer, 3);
    EXPECT_TRUE(boss->activeInHierarchy());
    // The fields not shown in the Awake event are checked on the component itself.
    auto* s = boss->GetComponent<Spawner>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->speed, 1.5f);
    EXPECT_TRUE(s->loop);
    EXPECT_EQ(s->names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(s->offset, Vector3(0, 1, 0));

    Transform* t = boss->transform();
    EXPECT_EQ(t->localPosition, Vector3(1, 2, 3));
    EXPECT_EQ(t->localScale, Vector3(2, 2, 2));
    // Euler degrees (90, 90, 0): about x first, then y.
    const Quaternion q = t->localRotation;
    // Half of 90 degrees is 45, so with s = 0.7071 the product (0, s, 0, s) * (s, 0, 0, s) gives
    // 0.5 for x, y and w, and -0.5 for z. Turning in the other order would give z = +0.5, so the
    // sign of z is what proves the order.
    EXPECT_NEAR(q.x, 0.5f, 1e-6);
    EXPECT_NEAR(q.y, 0.5f, 1e-6);
    EXPECT_NEAR(q.z, -0.5f, 1e-6);
    EXPECT_NEAR(q.w, 0.5f, 1e-6);
    // Compared exactly: four numbers are taken as the quaternion itself, and 0.6 and 0.8 already
    // have unit length.
    EXPECT_EQ(boss->FindChild("Body/Gun")->transform()->localRotation,
              Quaternion(0, 0, 0.6f, 0.8f));
    EXPECT_EQ(boss->FindChild("Body/Gun")->Path(), "Boss/Body/Gun");
    EXPECT_FALSE(boss->FindChild("Body")->GetComponent<Spawner>()->enabled());

    GameObject* shield = boss->FindChild("Shield");
    ASSERT_NE(shield, nullptr);
    EXPECT_FALSE(shield->activeSelf());
    // Drops the events of the build so that the next comparison sees only what activating Shield
    // causes. Its Awake comes at this point, with the fields already set from the template.
    g_events.clear();
    shield->SetActive(true);
    EXPECT_EQ(g_events,
              (std::vector<std::string>{"Boss/Shield.Awake shield 1 0", "Boss/Shield.OnEnable"}));
}

TEST_F(TemplatesTest, InactiveRootAndParentAreHonoured) {
    GameObject* holder = GameObject::Create("Holder");
    json tmpl = kBoss;
    // Turns off the root of a copy of the template; kBoss itself is shared by the tests and stays
    // as it is.
    tmpl["active"] = false;
    GameObject* boss = Templates::Instantiate(tmpl, holder);
    EXPECT_EQ(boss->parent(), holder);
    EXPECT_EQ(boss->FindChild("Body/Gun")->Path(), "Holder/Boss/Body/Gun");
    // Nothing under an inactive root may wake, even Body and Gun, which are active themselves.
    // Activating the root then starts the delayed wake-up, root first.
    EXPECT_TRUE(g_events.empty());
    boss->SetActive(true);
    EXPECT_EQ(g_events.front(), "Holder/Boss.Awake root 3 2");
}

// Each case lists pieces of text the message must contain: the template's name, the path of the
// object at fault, and the component and field.
TEST_F(TemplatesTest, BadTemplatesRaiseNamedErrorsAndLeaveNothingBuilt) {
    struct Case {
        const char* tmpl;
        std::vector<std::string> mentions;
    };
    // Paths in messages run from the template's root, so a fault in child B of A is reported at
    // 'A/B'. The int cases separate a wrong type (a string or a boolean), a fraction (2.5), and a
    // whole number too large for the field: 1e12 is above the 32-bit limit of 2147483647.
    const Case cases[] = {
        {R"({"name": "A", "children": [{"name": "B", "components": [{"type": "Nope"}]}]})",
         {"'Prefabs/Test'", "'A/B'", "unknown component type 'Nope'"}},
        {R"({"name": "A", "components": [{"type": "Spawner", "fields": {"count": "three"}}]})",
         {"'A'", "component 'Spawner' field 'count' expects int, got string"}},
        {R"({"name": "A", "components": [{"type": "Spawner", "fields": {"count": true}}]})",
         {"field 'count' expects int, got boolean"}},
        {R"({"name": "A", "components": [{"type": "Spawner", "fields": {"count": 2.5}}]})",
         {"field 'count' expects int", "not an integer"}},
        {R"({"name": "A", "components": [{"type": "Spawner", "fields": {"count": 1e12}}]})",
         {"field 'count' expects int", "not an integer in range"}},
        {R"({"name": "A", "components": [{"type": "Spawner", "fields": {"names": ["x", 1]}}]})",
         {"field 'names' expects string[], element 1: got number"}},
        {R"({"name": "A", "components": [{"type": "Spawner", "fields": {"offset": [1, 2]}}]})",
         {"field 'offset' expects Vector3, got an array of 2"}},
        {R"({"name": "A", "transform": {"position": "up"}})",
         {"component 'Transform' field 'position' expects Vector3, got string"}},
        {R"({"name": "A", "children": [{"name": "B", "active": "yes"}]})",
         {"'A/B'", "\"active\" expects bool, got string"}},
        {R"({"name": "A", "children": {"name": "B"}})", {"'A'", "\"children\" must be an array"}},
        {R"({"name": "A", "components": [{"fields": {}}]})", {"components[0]", "\"type\""}},
        {R"([1, 2])", {"an object is expected, got array"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tmpl);
        // Taken inside the loop, so each case is measured against the world as it stood just
        // before that case.
        const auto before = World::Get().objectCount();
        try {
            Templates::Instantiate(json::parse(c.tmpl), nullptr, "Prefabs/Test");
            // Reached only when no exception came, so a template that is wrongly accepted fails
            // the test instead of passing unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            for (auto& m : c.mentions) EXPECT_THAT(e.what(), HasSubstr(m));
        }
        // The first case fails in a child of a valid parent, so this also shows that A does not
        // outlive the error in B. The empty event list shows that no component woke before the
        // fault was found.
        EXPECT_EQ(World::Get().objectCount(), before);
        EXPECT_TRUE(g_events.empty());
    }
}

// n0 -> n1 -> ... as JSON text, with a Spawner labelled by its depth at each of `probes`; the
// deepest object's fields come from `leafFields`.
std::string DeepTemplateText(int depth, const std::vector<int>& probes, const std::string& leaf) {
    // Built by a plain loop, so the helper itself uses no recursion at any depth. For depth 2 the
    // result is {"name":"n0","children":[{"name":"n1","components":[...]}]}. The deepest object
    // takes the leaf fields even if its depth is also listed in the probes.
    std::string text;
    for (int d = 0; d < depth; ++d) {
        text += R"({"name":"n)" + std::to_string(d) + '"';
        if (d == depth - 1) {
            text += R"(,"components":[{"type":"Spawner","fields":)" + leaf + "}]";
        } else if (std::find(probes.begin(), probes.end(), d) != probes.end()) {
            text += R"(,"components":[{"type":"Spawner","fields":{"label":")" + std::to_string(d) +
                    R"("}}])";
        }
        if (d < depth - 1) text += R"(,"children":[)";
    }
    // The deepest object closes with a bare brace; each of its ancestors must also close its
    // "children" array, hence "]}" for the other depth - 1 levels.
    for (int d = 0; d < depth; ++d) text += d == 0 ? "}" : "]}";
    return text;
}

// At 10000 levels, code that calls itself once per child could run out of stack. Parsing,
// building, copying, writing to JSON, destroying and failing are all taken through the same deep
// chain.
TEST_F(TemplatesTest, DeepTemplatesBuildCopyLoadAndFailWithoutRecursion) {
    constexpr int kDepth = 10000;
    // Spawners sit at depths 0, 1 and 5000, plus the leaf at 9999, which samples the wake order
    // along the chain without a component on each object.
    const std::vector<int> probes = {0, 1, kDepth / 2};
    Resources::AddBuiltin("Prefabs/Deep",
                          DeepTemplateText(kDepth, probes, R"({"label":"leaf","count":4})"));
    std::string path;  // of the deepest object
    std::vector<std::string> awake;
    // Grows the path one name at a time, so at depth 1 it is "n0/n1". After the loop it names the
    // deepest object and serves the checks below.
    for (int d = 0; d < kDepth; ++d) {
        path += (d ? "/n" : "n") + std::to_string(d);
        if (std::find(probes.begin(), probes.end(), d) != probes.end())
            awake.push_back(path + ".Awake " + std::to_string(d) + " 0 0");
    }
    awake.push_back(path + ".Awake leaf 4 0");
    // Walks down with a loop for the same reason the code under test must: the chain is too deep
    // for recursion.
    auto leafOf = [](GameObject* go) {
        while (!go->children().empty()) go = go->children().front();
        return go;
    };

    for (int pass = 0; pass < 2; ++pass) {  // parsed, then from the parsed copy
        SCOPED_TRACE(pass);
        g_events.clear();
        GameObject* root = Resources::Instantiate("Prefabs/Deep");
        ASSERT_NE(root, nullptr);
        std::vector<std::string> woken;
        // OnEnable events are left out; this test compares only the order and the contents of the
        // Awake calls.
        for (auto& e : g_events)
            if (e.find(".Awake") != std::string::npos) woken.push_back(e);
        EXPECT_EQ(woken, awake);
        EXPECT_EQ(leafOf(root)->Path(), path);
        // Removes the tree before the next pass, so the two passes do not hold two deep trees at
        // once.
        GameObject::DestroyImmediate(root);
    }

    GameObject* root = Resources::Instantiate("Prefabs/Deep");
    ASSERT_NE(root, nullptr);
    GameObject* copy = Templates::Copy(root);
    EXPECT_EQ(leafOf(copy)->Path(), path);
    EXPECT_EQ(leafOf(copy)->GetComponent<Spawner>()->count, 4);
    EXPECT_EQ(Templates::ToJson(*copy)["children"][0]["name"], "n1");

    // Counted while the root and its copy are still alive, so the number to return to after the
    // failure includes both.
    const auto before = World::Get().objectCount();
    try {
        // The fault is in the leaf, the worst place for it: the message must carry the full path
        // of 10000 names, and the ancestors must not remain in the world.
        Templates::Instantiate(json::parse(DeepTemplateText(kDepth, probes, R"({"count":"x"})")),
                               nullptr, "Prefabs/Bad");
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_THAT(e.what(), HasSubstr("Template 'Prefabs/Bad' at '" + path + "'"));
        EXPECT_THAT(e.what(), HasSubstr("field 'count' expects int"));
    }
    EXPECT_EQ(World::Get().objectCount(), before);
}

TEST_F(TemplatesTest, UnknownFieldIsSkippedWithAWarning) {
    // The unknown field comes with a valid one, which shows that the rest of the component is
    // still filled in.
    auto* go = Templates::Instantiate(json::parse(
        R"({"name": "A", "components": [{"type": "Spawner", "fields": {"colour": 1, "count": 2}}]})"));
    EXPECT_EQ(go->GetComponent<Spawner>()->count, 2);
    ASSERT_EQ(logged.Of(LogType::Warning).size(), 1u);
    EXPECT_THAT(logged.Of(LogType::Warning)[0],
                AllOf(HasSubstr("'A'"), HasSubstr("'Spawner'"), HasSubstr("'colour'")));
}

TEST_F(TemplatesTest, CopyIsDeepAndSkipsUnregisteredComponents) {
    GameObject* boss = Templates::Instantiate(kBoss);
    auto* s = boss->GetComponent<Spawner>();
    // These changes make the live tree differ from kBoss, so a copy that went back to the template
    // would be noticed: count 9 instead of 3, three names instead of two, a new position and a
    // disabled component on Gun.
    s->count = 9;  // runtime state, not the template's
    s->names.push_back("c");
    boss->transform()->localPosition = Vector3(5, 5, 5);
    boss->FindChild("Body/Gun")->GetComponent<Spawner>()->set_enabled(false);
    boss->AddComponent<Unregistered>();
    g_events.clear();

    GameObject* copy = Templates::Copy(boss);
    ASSERT_NE(copy, boss);
    EXPECT_EQ(copy->parent(), nullptr);
    EXPECT_EQ(copy->GetComponent<Unregistered>(), nullptr);
    // Checked before the ToJson calls below, so the one warning belongs to Copy.
    ASSERT_EQ(logged.Of(LogType::Warning).size(), 1u);
    EXPECT_THAT(logged.Of(LogType::Warning)[0],
                AllOf(HasSubstr("Unregistered"), HasSubstr("Boss")));

    // The source still carries the Unregistered component while the copy does not, so equal JSON
    // also means that ToJson leaves that component out.
    EXPECT_EQ(Templates::ToJson(*copy), Templates::ToJson(*boss));
    // "9 3" is the changed count and the three names a, b and c, so the copy had its fields before
    // it woke.
    EXPECT_EQ(g_events.front(), "Boss.Awake root 9 3");
    EXPECT_FALSE(copy->FindChild("Shield")->activeSelf());
    EXPECT_NE(copy->FindChild("Body/Gun"), boss->FindChild("Body/Gun"));

    // Emptying the copy's list must leave the source's three names in place; a shared list would
    // lose them in both.
    copy->GetComponent<Spawner>()->names.clear();
    EXPECT_EQ(s->names.size(), 3u);
    EXPECT_THROW(Templates::Copy(nullptr), Error);
}

TEST_F(TemplatesTest, FieldDescriptionsReadAndWriteThroughJson) {
    const ComponentType* type = ComponentRegistry::Find("Spawner");
    ASSERT_NE(type, nullptr);
    GameObject* go = GameObject::Create("A");
    Component* c = type->Add(*go);
    EXPECT_EQ(ComponentRegistry::FindFor(*c), type);
    EXPECT_EQ(ComponentRegistry::FindFor(*go->AddComponent<Unregistered>()), nullptr);
    // An object already has its Transform, so adding one through the registry returns the existing
    // one and not a second.
    EXPECT_EQ(ComponentRegistry::Find("Transform")->Add(*go), go->transform());

    std::vector<std::pair<std::string, std::string>> described;
    for (auto& f : type->fields()) described.emplace_back(f.name, f.type);
    EXPECT_EQ(described, (std::vector<std::pair<std::string, std::string>>{{"label", "string"},
                                                                           {"count", "int"},
                                                                           {"speed", "float"},
                                                                           {"loop", "bool"},
                                                                           {"names", "string[]"},
                                                                           {"offset", "Vector3"}}));

    const FieldInfo* names = type->FindField("names");
    // Fields are set and read through JSON values, here an array of two strings. The accessors
    // take the component as an argument, so one description serves all instances of the type.
    names->set(*c, json{"x", "y"});
    EXPECT_EQ(names->get(*c), json({"x", "y"}));
    EXPECT_THROW(names->set(*c, json{1}), Error);
    EXPECT_EQ(names->get(*c), json({"x", "y"}));  // a rejected value leaves the member alone
    // The description belongs to Spawner, so using it on a Transform must throw and not read
    // unrelated memory.
    EXPECT_THROW(names->get(*go->transform()), Error);
}

TEST_F(TemplatesTest, ResourcesLooksInBuiltinsFirstThenFoldersInOrder) {
    // "Both" exists in each folder, "Shared" in a folder and as a builtin, and "Second" in the
    // later folder only, so the name found in each result tells which place won.
    test::TempDir first, second;
    first.Write("res/Prefabs/Shared.json", R"({"name": "FromFolder"})");
    first.Write("res/Prefabs/Both.json", R"({"name": "FromFirst"})");
    first.Write("res/Prefabs/Broken.json", R"({"name": )");
    // Lies one level above the added "res" folder. A lookup that followed ".." out of that folder
    // would find this file.
    first.Write("Outside.json", R"({"name": "Outside"})");
    second.Write("Prefabs/Both.json", R"({"name": "FromSecond"})");
    second.Write("Prefabs/Second.json", R"({"name": "OnlySecond"})");
    Resources::AddFolder((first / "res").string());
    Resources::AddFolder(second.str());
    // If adding a folder again moved it to the end, "Prefabs/Both" would come from the second
    // folder and the check on "FromFirst" would fail.
    Resources::AddFolder((first / "res").string());  // keeps its place
    Resources::AddBuiltin("Prefabs/Shared", R"({"name": "FromBuiltin"})");
    Resources::AddBuiltin("Prefabs/BadBuiltin", R"({"name": "x",)");
    Resources::AddBuiltin("Prefabs/BadType", R"({"name": "x", "components": [{"type": "Nope"}]})");

    EXPECT_EQ(Resources::Load("Prefabs/Shared").value()["name"], "FromBuiltin");
    EXPECT_EQ(Resources::Load("Prefabs/Both").value()["name"], "FromFirst");
    EXPECT_EQ(Resources::Load("Prefabs/Second").value()["name"], "OnlySecond");
    // The second name goes down one folder and up two, so checking just the start of the name for
    // ".." would not be enough.
    for (const char* outside : {"../Outside", "Prefabs/../../Outside", "/Outside", "", "Prefabs/"})
        EXPECT_FALSE(Resources::Load(outside)) << outside;
    // Load reports a missing name through its empty result and logs nothing, whereas Instantiate
    // below logs an error and returns null.
    EXPECT_TRUE(logged.entries().empty());

    GameObject* shared = Resources::Instantiate("Prefabs/Shared");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->name, "FromBuiltin");

    EXPECT_EQ(Resources::Instantiate("Prefabs/Missing"), nullptr);
    EXPECT_EQ(Resources::Instantiate("Prefabs/Broken"), nullptr);
    EXPECT_EQ(Resources::Instantiate("Prefabs/BadBuiltin"), nullptr);
    EXPECT_EQ(Resources::Instantiate("Prefabs/BadType"), nullptr);
    auto errors = logged.Of(LogType::Error);
    // One error for each of the four failed calls, in call order; the indexes below rely on that.
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0], "Resources.Load failed: Prefabs/Missing");
    EXPECT_THAT(errors[1], AllOf(HasSubstr("'Prefabs/Broken'"), HasSubstr("parse error")));
    EXPECT_THAT(errors[2], AllOf(HasSubstr("'Prefabs/BadBuiltin'"), HasSubstr("parse error")));
    EXPECT_THAT(errors[3], AllOf(HasSubstr("'Prefabs/BadType'"), HasSubstr("'Nope'")));
    // The single object is the one made from "Prefabs/Shared"; the failed templates added none.
    EXPECT_EQ(World::Get().objectCount(), 1u);
}

}  // namespace
}  // namespace reef
