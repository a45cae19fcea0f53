/*
 * Binds small C++ types to Lua and drives them with script snippets, comparing results, error
 * texts and object lifetimes with what the C++ side holds. The fixture registers Counter, its
 * subclass Special, the static-only style Settings and the Mode enum anew for each test. Most
 * tests go through Eval, Run and ErrorOf; the lifetime and conversion tests also work on the Lua
 * stack directly and must pop what they push, because the base fixture compares the stack height
 * at the end.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tests/binding/binding_fixture.h"

namespace reef {
namespace {

using ::testing::HasSubstr;

enum class Mode : std::int32_t { Off = 0, On = 1, Auto = 7 };

// A value-owned class.
struct Counter {
    // Each constructor adds one and the destructor takes one off, so this is the number of living
    // Counters, copies and Special objects included.
    static inline int alive = 0;
    int value = 0;
    std::string label = "c";
    // A const member cannot be assigned, and a Field bound to it refuses script writes as well.
    const int id = 42;
    Counter() { ++alive; }
    explicit Counter(int v) : value(v) { ++alive; }
    // Declaring the copy constructor suppresses the implicit move constructor, so a moved Counter
    // is counted here too.
    Counter(const Counter& o) : value(o.value), label(o.label) { ++alive; }
    virtual ~Counter() { --alive; }

    void Add(int n) { value += n; }
    int Get() const { return value; }
    int doubled() const { return value * 2; }
    // Integer division drops the remainder: setting 41 stores 20, which then reads back as 40.
    void set_doubled(int v) { value = v / 2; }
};

struct Special : Counter {
    int Twice() const { return value * 2; }
};

struct Settings {
    static inline bool UpdateMode = true;
    static inline std::int32_t retries = 3;
    static inline const std::string build = "b1";
    // The one instance lives until the program ends, so a name changed by one test stays changed
    // until SetUp puts it back.
    static Settings& Instance() {
        static Settings s;
        return s;
    }
    std::string name = "settings";
};

// The four Describe functions have different names, so that their addresses can be taken without a
// cast, and each returns a text that tells which overload was picked.
std::string Describe(int) {
    return "int";
}
std::string DescribeNumber(double) {
    return "double";
}
std::string DescribeText(const std::string& s) {
    return "string:" + s;
}
std::string DescribeTwo(int a, int b) {
    return "two:" + std::to_string(a + b);
}

class ClassTest : public test::BindingTest {
protected:
    void SetUp() override {
        BindingTest::SetUp();
        // Static values outlive the fixture object; without resetting them a test would depend on
        // those run before it.
        Settings::UpdateMode = true;
        Settings::retries = 3;
        Settings::Instance().name = "settings";
        Counter::alive = 0;
        Settings::UpdateMode = true;
        Settings::retries = 3;
        lua::Class<Counter>(L(), "Counter")
            .Static("New", lua::Ctor<Counter>{}, lua::Ctor<Counter, int>{})
            .Static("Describe", &Describe, &DescribeNumber, &DescribeText, &DescribeTwo)
            .Static("Fail", [](const std::string& why) -> int { throw Error(why); })
            .Method("Add", &Counter::Add)
            .Method("Get", &Counter::Get)
            .Method("AddAll",
                    [](Counter& c, const std::vector<int>& v) {
                        for (int x : v) c.Add(x);
                    })
            .Property("doubled", &Counter::doubled, &Counter::set_doubled)
            .Property("readOnly", [](const Counter& c) { return c.value + 1; })
            .Field("value", &Counter::value)
            .Field("label", &Counter::label)
            .Field("id", &Counter::id)
            .Constant("Max", 99);
        // The dotted name places the class in a table Game, while error messages use only the last
        // part, as in Special:Twice.
        lua::Class<Special>(L(), "Game.Special")
            .Base<Counter>()
            .Static("New", lua::Ctor<Special>{})
            .Method("Twice", &Special::Twice);
        // Instance is a property and not a function, so scripts write Settings.Instance.name
        // without a call. The getter returns a pointer, through which writes reach the C++ object
        // itself.
        lua::Class<Settings>(L(), "Settings")
            .StaticField("UpdateMode", &Settings::UpdateMode)
            .StaticField("retries", &Settings::retries)
            .StaticField("build", &Settings::build)
            .StaticProperty("Instance", [] { return &Settings::Instance(); })
            .Field("name", &Settings::name);
        lua::Enum(L(), "Mode", {{"Off", 0}, {"On", 1}, {"Auto", 7}});
    }
};

TEST_F(ClassTest, MethodsPropertiesFieldsAndConstants) {
    EXPECT_EQ(Eval<int>("local c = Counter.New(5); c:Add(2); return c:Get()"), 7);
    EXPECT_EQ(Eval<int>("local c = Counter.New(5); c.value = 8; return c.value"), 8);
    // The setter stores 40 / 2 = 20.
    EXPECT_EQ(Eval<int>("local c = Counter.New(5); c.doubled = 40; return c:Get()"), 20);
    EXPECT_EQ(Eval<int>("return Counter.New(5).readOnly"), 6);
    EXPECT_EQ(Eval<std::string>("local c = Counter.New(); c.label = 'x'; return c.label"), "x");
    EXPECT_EQ(Eval<int>("return Counter.Max"), 99);
    // Called with a dot, the method takes its object as the explicit first argument: 1 + 4 = 5.
    EXPECT_EQ(Eval<int>("local c = Counter.New(1); Counter.Add(c, 4); return c.value"), 5);
    EXPECT_EQ(Eval<int>("local c = Counter.New(); c:AddAll({1, 2, 3}); return c.value"), 6);

    EXPECT_THAT(ErrorOf("Counter.New().readOnly = 1"),
                HasSubstr("'Counter.readOnly' is read-only"));
    EXPECT_THAT(ErrorOf("Counter.New().id = 1"), HasSubstr("'Counter.id' is read-only"));
    EXPECT_THAT(ErrorOf("Counter.New().nope = 1"), HasSubstr("Counter has no property 'nope'"));
    // Reading an unknown name gives nil, whereas writing one, as just above, is an error.
    EXPECT_TRUE(Eval<bool>("return Counter.New().nope == nil"));
}

TEST_F(ClassTest, StaticFieldsAndPropertiesReadAndAssign) {
    Run("Settings.UpdateMode = false; Settings.retries = Settings.retries + 1");
    EXPECT_FALSE(Settings::UpdateMode);
    EXPECT_EQ(Settings::retries, 4);
    EXPECT_EQ(Eval<std::string>("return Settings.build"), "b1");
    EXPECT_THAT(ErrorOf("Settings.build = 'x'"), HasSubstr("read-only"));
    EXPECT_EQ(Eval<std::string>("return Settings.Instance.name"), "settings");
    // This goes through the pointer from the getter, so the singleton must change and not a copy
    // of it.
    Run("Settings.Instance.name = 'changed'");
    EXPECT_EQ(Settings::Instance().name, "changed");
    // Unknown names are plain entries of the class table.
    Run("Settings.Extra = 5");
    EXPECT_EQ(Eval<int>("return Settings.Extra"), 5);
}

TEST_F(ClassTest, OverloadsChosenByCountAndType) {
    // The value 3 would fit both int and double, and the int overload must win. 1.5 has a
    // fraction, so double is left, and two arguments fit only the last overload, giving 2 + 3 = 5.
    const std::pair<const char*, const char*> cases[] = {
        {"Counter.Describe(3)", "int"},
        {"Counter.Describe(1.5)", "double"},
        {"Counter.Describe('hi')", "string:hi"},
        {"Counter.Describe(2, 3)", "two:5"},
    };
    for (auto [call, want] : cases)
        EXPECT_EQ(Eval<std::string>(std::string("return ") + call), want) << call;
    EXPECT_THAT(ErrorOf("Counter.Describe(true)"),
                HasSubstr("no overload of 'Counter.Describe' takes (boolean)"));
    EXPECT_THAT(ErrorOf("Counter.Describe(1, 2, 3)"), HasSubstr("takes (number, number, number)"));
    // The constructor is also chosen by argument count: 0 from the first object plus 4 from the
    // second.
    EXPECT_EQ(Eval<int>("return Counter.New().value + Counter.New(4).value"), 4);
}

TEST_F(ClassTest, ArgumentErrorsNameTheArgumentAndFunction) {
    // 2^40 is a whole number but does not fit a 32-bit int, so its message differs from that for
    // 1.5. The call with a dot passes 5 as the object, which is why the error speaks of self and
    // not of an argument.
    const std::pair<const char*, const char*> cases[] = {
        {"Counter.New():Add('x')",
         "bad argument #1 to 'Counter:Add' (integer expected, got string)"},
        {"Counter.New():Add(1.5)",
         "bad argument #1 to 'Counter:Add' (integer expected, got non-integral number 1.5)"},
        {"Counter.New():Add(2^40)", "integer expected, got number out of range"},
        {"Counter.New():Add()",
         "bad argument #1 to 'Counter:Add' (integer expected, got no value)"},
        {"Counter.New().Add(5)", "bad self to 'Counter:Add' (Counter expected, got number)"},
        {"Counter.New().value = 'x'",
         "bad value for 'Counter.value' (integer expected, got string)"},
        {"Counter.New():AddAll({1, 'x'})",
         "bad argument #1 to 'Counter:AddAll' (element [2]: integer"},
        {"Counter.New():Add(Game.Special.New())", "integer expected, got Special"},
    };
    for (auto [code, want] : cases) EXPECT_THAT(ErrorOf(code), HasSubstr(want)) << code;
}

TEST_F(ClassTest, CppExceptionBecomesLuaErrorWithTheSameText) {
    // ok and msg are globals because each Run or Eval is a chunk of its own, and locals would be
    // gone by the next one.
    Run("ok, msg = pcall(Counter.Fail, 'no luck here')");
    EXPECT_FALSE(Eval<bool>("return ok"));
    // The whole text is compared: no script position may be put in front of the message of a C++
    // exception.
    EXPECT_EQ(Eval<std::string>("return msg"), "no luck here");
}

TEST_F(ClassTest, DerivedClassReachesBaseMembersAndIsAcceptedAsBase) {
    // The inherited Add makes the value 3, and Twice returns 6.
    EXPECT_EQ(Eval<int>("local s = Game.Special.New(); s:Add(3); return s:Twice()"), 6);
    EXPECT_EQ(Eval<int>("local s = Game.Special.New(); s.value = 4; return s.doubled"), 8);
    EXPECT_EQ(Eval<int>("return Game.Special.Max"), 99);  // statics inherited
    // Acceptance goes one way only: a Special serves as a Counter, but a plain Counter is refused
    // where a Special is needed.
    EXPECT_THAT(ErrorOf("Game.Special.Twice(Counter.New())"),
                HasSubstr("bad self to 'Special:Twice' (Special expected, got Counter)"));
}

TEST_F(ClassTest, ValueOwnedObjectsAreFreedByTheCollector) {
    Run("local c = Counter.New(1); c = nil");
    state->Collect();
    EXPECT_EQ(Counter::alive, 0);
    // The same shared object pushed twice is the same userdata.
    auto shared = std::make_shared<Counter>(3);
    // Two pushes must give one userdata, or scripts comparing the two values would see different
    // objects.
    lua::Push(L(), shared);
    lua::Push(L(), shared);
    EXPECT_TRUE(lua_rawequal(L(), -1, -2));
    EXPECT_EQ(lua::Get<Counter&>(L(), -1).value, 3);
    // With both stack slots gone, the collection must drop the script's share of the object. The
    // local pointer then is the sole owner, so one Counter is alive and the use count is 1.
    lua_pop(L(), 2);
    state->Collect();
    EXPECT_EQ(Counter::alive, 1);
    EXPECT_EQ(shared.use_count(), 1);
}

TEST_F(ClassTest, ValueConversionsBothWays) {
    // The local hides the fixture method of the same name even in its own initializer, so the call
    // needs this.
    lua_State* L = this->L();
    // Strings are byte-exact, NULs included.
    const std::string bytes("a\0b\xff", 4);
    lua::Push(L, bytes);
    EXPECT_EQ(lua::Get<std::string>(L, -1), bytes);
    // The length counts all 4 bytes; reading up to the first NUL would give 1.
    EXPECT_EQ(lua_objlen(L, -1), 4u);
    lua_pop(L, 1);
    // A byte vector becomes a Lua string, unlike the string vector below, which becomes a table.
    lua::Push(L, std::vector<std::uint8_t>{0, 1, 255});
    EXPECT_EQ(lua_type(L, -1), LUA_TSTRING);
    EXPECT_EQ(lua::Get<std::vector<std::uint8_t>>(L, -1), (std::vector<std::uint8_t>{0, 1, 255}));
    lua_pop(L, 1);

    lua::Push(L, std::vector<std::string>{"a", "b"});
    EXPECT_EQ(lua_objlen(L, -1), 2u);
    EXPECT_EQ(lua::Get<std::vector<std::string>>(L, -1), (std::vector<std::string>{"a", "b"}));
    lua_pop(L, 1);

    const std::map<std::string, int> m{{"x", 1}, {"y", 2}};
    lua::Push(L, m);
    EXPECT_EQ((lua::Get<std::map<std::string, int>>(L, -1)), m);
    lua_pop(L, 1);
    // Keys 1 and 5 leave a gap, so the conversion has to visit the keys rather than count up from
    // 1.
    Run("t = {[1] = 'one', [5] = 'five'}");
    lua_getglobal(L, "t");
    EXPECT_EQ((lua::Get<std::unordered_map<int, std::string>>(L, -1)),
              (std::unordered_map<int, std::string>{{1, "one"}, {5, "five"}}));
    lua_pop(L, 1);

    lua::Push(L, std::optional<int>{});
    EXPECT_TRUE(lua_isnil(L, -1));
    EXPECT_EQ(lua::Get<std::optional<int>>(L, -1), std::nullopt);
    lua_pop(L, 1);
    lua::Push(L, Mode::Auto);
    EXPECT_EQ(lua_tonumber(L, -1), 7);
    EXPECT_EQ(lua::Get<Mode>(L, -1), Mode::Auto);
    lua_pop(L, 1);

    // 2^40 is exact in a Lua number held as a double, so it survives the round trip; reading it as
    // 32 bits must throw instead of cutting it off.
    lua::Push(L, std::int64_t(1) << 40);
    EXPECT_EQ(lua::Get<std::int64_t>(L, -1), std::int64_t(1) << 40);
    EXPECT_THROW(lua::Get<std::int32_t>(L, -1), lua::ArgError);
    lua_pop(L, 1);
    // A negative number must not wrap around to 4294967295 when read as unsigned.
    lua::Push(L, -1);
    EXPECT_THROW(lua::Get<std::uint32_t>(L, -1), lua::ArgError);
    lua_pop(L, 1);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ClassTest, EnumsAreTablesOfIntegers) {
    EXPECT_EQ(Eval<int>("return Mode.Auto"), 7);
    // The same enum is bound a second time, now with typed enumerators and inside the table Game.
    lua::Enum<Mode>(L(), "Game.Modes", {{"On", Mode::On}});
    EXPECT_EQ(Eval<int>("return Game.Modes.On"), 1);
    EXPECT_EQ(Eval<Mode>("return Mode.On"), Mode::On);
}

}  // namespace
}  // namespace reef
