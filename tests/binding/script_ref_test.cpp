#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/core/game_object.h"
#include "tests/binding/binding_fixture.h"

namespace reef {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A component that keeps a script callback, as host components do.
struct Holder : Component {
    ScriptFunction callback;
    std::string TypeName() const override { return "Holder"; }
    void Set(ScriptFunction f) { callback = std::move(f); }
    // Releases the Lua function when the component is destroyed, without waiting for the C++
    // object itself to go.
    void OnDestroy() override { callback.Reset(); }
    // Call converts the first result to int and throws an Error if the script returns something
    // unsuitable.
    int Fire(int x) const { return callback.Call<int>(x); }
};

class ScriptRefTest : public test::BindingTest {
protected:
    void SetUp() override {
        BindingTest::SetUp();
        lua::Class<Holder>(L(), "Holder")
            .Base<Component>()
            .Method("Set", &Holder::Set)
            .Method("Fire", &Holder::Fire);
        // Weak values let a test store an object here without keeping it alive.
        Run("probe = setmetatable({}, {__mode = 'v'})");
    }
    // Whether the value stored as probe[key] has been collected.
    bool Collected(const std::string& key) {
        // Without a full collection first, an unreachable value could still show up in the table.
        state->Collect();
        return Eval<bool>("return probe['" + key + "'] == nil");
    }
};

TEST_F(ScriptRefTest, CallWithTypedArgumentsAndResults) {
    Run(R"(
        function Sum(...) local s = 0 for _, v in ipairs({...}) do s = s + v end return s end
        function Join(...)
            local t = {}
            for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end
            return table.concat(t, ',')
        end
        function Many() return 1, 'two', true, nil, {} end
        Game = {Rules = {}}
        function Game.Rules.Double(x) return x * 2 end
    )");
    auto sum = state->GetFunction("Sum");
    // A call without arguments is valid too: the loop in Sum has nothing to add and returns 0.
    EXPECT_EQ(sum.Call<int>(), 0);
    EXPECT_EQ(sum.Call<int>(1), 1);
    EXPECT_EQ(sum.Call<int>(1, 2), 3);
    EXPECT_EQ(sum.Call<int>(1, 2, 3), 6);
    EXPECT_EQ(sum.Call<double>(1, 2, 3, 4.5), 10.5);
    // The char 'x' is pushed as a number, hence 120 in the result and not the letter.
    EXPECT_EQ(state->GetFunction("Join").Call<std::string>("a", std::string("b"), 3, true, 'x'),
              "a,b,3,true,120");
    EXPECT_EQ(state->GetFunction("Game.Rules.Double").Call<int>(21), 42);
    // A number is not silently turned into a bool; the error names the position of the result,
    // counted from 1.
    EXPECT_THAT([&] { sum.Call<bool>(); },
                ::testing::ThrowsMessage<Error>(HasSubstr("result 1 of the script call")));

    // All five results are kept, including the nil in fourth place, which must not cut the list
    // short.
    auto many = state->GetFunction("Many").LazyCall({});
    ASSERT_EQ(many.size(), 5u);
    EXPECT_EQ(many[0].AsNumber(), 1);
    EXPECT_EQ(many[1].AsString(), "two");
    EXPECT_TRUE(many[2].AsBool());
    EXPECT_TRUE(many[3].isNil());
    EXPECT_EQ(many[4].kind(), lua::Value::Kind::Table);
    // Join counts its arguments with select, so an empty Value has to arrive as a real nil
    // argument to show up in the text.
    auto joined = state->GetFunction("Join").LazyCall({"x", 2.5, lua::Value(), false});
    EXPECT_EQ(joined.at(0).AsString(), "x,2.5,nil,false");

    {
        // The results are read while the call object is alive; the check after the block confirms
        // that its end leaves the Lua stack empty.
        lua::PendingCall call(sum);
        call.Push(4).Push(5);
        EXPECT_EQ(call.Invoke(), 1);
        EXPECT_EQ(call.Result<int>(1), 9);
    }
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(ScriptRefTest, LookupSplitsAtTheLastDotAndLogsMisses) {
    Run("Net = {Socket = {}}; function Net.Socket.OnSocket() end; function Main() end");
    EXPECT_TRUE(state->GetFunction("Net.Socket.OnSocket"));
    EXPECT_TRUE(state->GetFunction("Main"));
    EXPECT_THAT(Errors(), IsEmpty());
    // Passing false keeps a miss out of the error log, for callers that treat the function as
    // optional.
    EXPECT_FALSE(state->GetFunction("Net.Socket.Missing", false));
    EXPECT_FALSE(state->GetFunction("Nowhere.At.All", false));
    EXPECT_FALSE(state->GetFunction("Net.Socket", false));  // a table, not a function
    // Plain reads: no metamethod runs, so a strict global table and an inherited function read
    // as misses.
    Run("Inherits = setmetatable({}, {__index = {f = function() end}})\n"
        "setmetatable(_G, {__index = function(_, k) error('undefined global ' .. k) end})");
    EXPECT_FALSE(state->GetFunction("Inherits.f", false));
    EXPECT_FALSE(state->GetFunction("Undefined.f", false));
    // A missing table gives an empty handle without logging, unlike a function looked up with the
    // default arguments.
    EXPECT_FALSE(state->GetTable("Undefined"));
    EXPECT_TRUE(state->GetFunction("Main", false));
    EXPECT_THAT(Errors(), IsEmpty());
    EXPECT_FALSE(state->GetFunction("Net.Socket.Missing"));
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("Net.Socket.Missing"));
}

TEST_F(ScriptRefTest, TablesAreSetAndReadRaw) {
    auto t = state->NewTable(2, 2);
    // Both metamethods would betray a non-raw access: a write would raise an error and a read of a
    // missing key would return "meta".
    Run("trap = setmetatable({}, {__newindex = function() error('metamethod used') end,"
        "                          __index = function() return 'meta' end})");
    t.RawSet("name", "reef");
    t.RawSet(1, 10);
    t.RawSet(2, std::string("b"));
    EXPECT_EQ(t.RawGet<std::string>("name"), "reef");
    EXPECT_EQ(t.RawGet<int>(1), 10);
    EXPECT_EQ(t.Length(), 2);
    auto trap = state->GetTable("trap");
    // Once stored raw, the key exists in the table itself, while the key "other" must read as nil
    // and not as "meta".
    trap.RawSet("k", 1);
    EXPECT_EQ(trap.RawGet<int>("k"), 1);
    EXPECT_EQ(trap.RawGet<lua::Value>("other").kind(), lua::Value::Kind::Nil);
    lua::Push(L(), t);
    lua_setglobal(L(), "fromHost");
    EXPECT_EQ(Eval<std::string>("return fromHost.name .. fromHost[2]"), "reefb");
}

TEST_F(ScriptRefTest, FunctionHeldByAComponentIsReleasedWhenItIsDestroyed) {
    GameObject* go = GameObject::Create("holder");
    go->AddComponent<Holder>();
    lua::Push(L(), go);
    lua_setglobal(L(), "go");
    // After this script ends, the table big is reachable only as an upvalue of the callback held
    // by the component. It is empty, so Fire(1) returns 1 + 0.
    Run(R"(
        local big = {}
        local h = go:GetComponent(Holder)
        h:Set(function(x) return x + #big end)
        probe.upvalue = big
        assert(h:Fire(1) == 1)
    )");
    EXPECT_FALSE(Collected("upvalue"));
    // The global go still holds its handle, so the collection below succeeds because OnDestroy let
    // the callback go.
    GameObject::DestroyImmediate(go);
    EXPECT_TRUE(Collected("upvalue"));
}

TEST_F(ScriptRefTest, NoRegistryGrowthOverManyCycles) {
    Run("function Cb() end");
    // Clears leftovers first, so that the two figures taken next are a steady starting point.
    state->Collect();
    const int registryBefore = RegistrySize();
    const std::size_t memoryBefore = state->MemoryBytes();
    // One round covers creating, copying, storing in a table, pushing and reading back. Even one
    // reference lost per round would add 10000 registry entries, far beyond the margin of 4.
    for (int i = 0; i < 10000; ++i) {
        ScriptFunction f = state->GetFunction("Cb");
        ScriptFunction copy = f;  // copies share one reference
        ScriptTable t = state->NewTable();
        t.RawSet("f", copy);
        lua::Push(L(), t);
        auto back = lua::Get<ScriptTable>(L(), -1);
        // Removes the pushed table; otherwise the stack would grow by one slot per round.
        lua_pop(L(), 1);
    }
    state->Collect();
    EXPECT_LE(RegistrySize(), registryBefore + 4);
    EXPECT_LT(state->MemoryBytes(), memoryBefore + 64 * 1024);
}

TEST_F(ScriptRefTest, ReleaseOffTheMainThreadIsDeferred) {
    Run("probe.t = {}; keep = probe.t");
    auto t = state->GetTable("keep");
    // From here on the C++ handle t is the sole owner of the table.
    Run("keep = nil");
    // Taken while t still holds its reference, so it is an upper bound for the size after the
    // release.
    const int size = RegistrySize();
    // The handle is moved into the thread, so no copy stays behind on the main thread. Joining at
    // once makes the pending count below reliable.
    std::thread([t = std::move(t)]() mutable { t.Reset(); }).join();
    EXPECT_EQ(state->runtime().pendingReleases(), 1u);
    EXPECT_FALSE(Collected("t"));  // still referenced until the main thread releases it
    state->OnFrame(0.1, 0.1);      // runs the deferred releases
    EXPECT_EQ(state->runtime().pendingReleases(), 0u);
    EXPECT_TRUE(Collected("t"));
    EXPECT_LE(RegistrySize(), size);
}

TEST_F(ScriptRefTest, HandlesOutlivingTheStateAreInert) {
    Run("function Cb() return 1 end");
    ScriptFunction f = state->GetFunction("Cb");
    ScriptTable t = state->NewTable();
    // Copied before the state closes, so that one reference can be released from another thread
    // and one from this thread afterwards.
    ScriptFunction offThread = f;
    state->Close();
    EXPECT_TRUE(f.closed());
    EXPECT_THAT([&] { f.Call(); },
                ::testing::ThrowsMessage<Error>(HasSubstr("script state is closed")));
    EXPECT_THAT([&] { t.RawSet("a", 1); },
                ::testing::ThrowsMessage<Error>(HasSubstr("script state is closed")));
    // With the state closed there is no Lua registry to release into, so this reset must not touch
    // it from either thread.
    std::thread([f = std::move(offThread)]() mutable { f.Reset(); }).join();
    f.Reset();
    t.Reset();
    // A handle that never referred to a function throws the same Error type instead of crashing.
    EXPECT_THROW(ScriptFunction().Call(), Error);
}

}  // namespace
}  // namespace reef
