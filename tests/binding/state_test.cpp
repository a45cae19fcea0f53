#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "binding/base_scripts.h"
#include "tests/binding/binding_fixture.h"
#include "tests/support/temp_dir.h"

namespace reef {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

using StateTest = test::BindingTest;

TEST_F(StateTest, NativeModulesOpenInOrderAndAreLoaded) {
    std::vector<std::string> names;
    for (const auto& m : lua::NativeModules()) names.push_back(m.name);
    EXPECT_THAT(names,
                ElementsAre("pb", "sproto.core", "protobuf.c", "lpeg", "bit", "socket.core"));

    // This state is neither started nor given a file source, so whatever it has loaded came from
    // its constructor. The empty stack shows that opening the modules left nothing behind.
    lua::State fresh;
    EXPECT_EQ(lua_gettop(fresh.L()), 0);
    for (const char* name :
         {"pb", "sproto.core", "protobuf.c", "lpeg", "bit", "socket.core", "cjson", "cjson.safe"}) {
        // _LOADED is the registry table behind package.loaded. A module found there was opened in
        // advance, without a require call.
        lua_getfield(fresh.L(), LUA_REGISTRYINDEX, "_LOADED");
        lua_getfield(fresh.L(), -1, name);
        EXPECT_TRUE(lua_istable(fresh.L(), -1)) << name;
        lua_settop(fresh.L(), 0);
    }
    // The joined text is empty just when both paths are, which leaves Lua's own searchers no file
    // pattern to try.
    EXPECT_EQ(fresh.Eval<std::string>("return package.path .. package.cpath"), "");
}

TEST_F(StateTest, NativeModulesWorkFromScripts) {
    // The results go into globals that the checks below read back. The bit module is used once as
    // a global and once through require, so both ways in are covered.
    Run(R"(
        local cjson = require 'cjson'
        local safe = require 'cjson.safe'
        local lpeg = require 'lpeg'
        local socket = require 'socket.core'
        json = cjson.encode({a = {1, 2, 3}})
        decoded = cjson.decode('{"n": 5, "s": "x"}')
        bad, why = safe.decode('{broken')
        digits = lpeg.match(lpeg.C(lpeg.R('09') ^ 1), '2024abc')
        band = bit.band(0xff00, 0x0ff0)
        bxor = require('bit').bxor(5, 3)
        now = socket.gettime()
    )");
    EXPECT_EQ(Eval<std::string>("return json"), R"({"a":[1,2,3]})");
    EXPECT_EQ(Eval<int>("return decoded.n"), 5);
    ExpectFacts({"bad == nil", "type(why) == 'string'"});
    EXPECT_EQ(Eval<std::string>("return digits"), "2024");
    // The two masks overlap in bits 8 to 11: 0xff00 and 0x0ff0 give 0x0f00. For bxor, 101 and 011
    // give 110, which is 6.
    EXPECT_EQ(Eval<int>("return band"), 0x0f00);
    EXPECT_EQ(Eval<int>("return bxor"), 6);
    EXPECT_GT(Eval<double>("return now"), 1e9);
    // The same broken text that cjson.safe answered above with nil and a message raises an error
    // here.
    EXPECT_THAT(ErrorOf("require('cjson').decode('{broken')"), HasSubstr("Expected"));
}

TEST_F(StateTest, StubModulesSayTheyAreMissing) {
    for (const char* name : {"pb", "sproto.core", "protobuf.c"}) {
        // Script text that the three checks extend. For pb the last one runs
        // require('pb').encode('x', {}) and expects the error to name pb.encode, the function that
        // was called.
        const std::string req = std::string("require('") + name + "')";
        EXPECT_TRUE(Eval<bool>("return " + req + "._stub == true")) << name;
        EXPECT_EQ(Eval<std::string>("return " + req + "._NAME"), name);
        EXPECT_THAT(
            ErrorOf(req + ".encode('x', {})"),
            HasSubstr(std::string(name) + " is not available in this build (" + name + ".encode)"));
    }
}

TEST_F(StateTest, ModulesAndFilesComeFromTheFileSource) {
    // Collects the names the source is asked for, which shows both how they are spelled and how
    // often they are requested.
    std::vector<std::string> asked;
    // The keys are spelled as the source receives them: require turns the dots of a module name
    // into slashes, while DoFile passes its name on as written. Inside a module chunk "..." holds
    // the name given to require, here game.rules with its dot.
    const std::map<std::string, std::string> files = {
        {"game/rules", "return {answer = 42, name = ...}"},
        {"Main.lua", "started = true; return 'main'"},
        {"broken", "return {"},
    };
    state->SetFileSource(
        [&](const std::string& name) -> std::optional<std::string> {
            asked.push_back(name);
            auto it = files.find(name);
            if (it == files.end()) return std::nullopt;
            return it->second;
        },
        [](const std::string& name) { return "no file '/scripts/" + name + ".lua'"; });

    EXPECT_EQ(Eval<int>("return require('game.rules').answer"), 42);
    EXPECT_EQ(Eval<std::string>("return require('game.rules').name"), "game.rules");
    EXPECT_EQ(asked, std::vector<std::string>{"game/rules"});  // loaded once

    // The error carries the text of the second function, which gets the converted name: ui.panel
    // is described as /scripts/ui/panel.lua.
    const std::string missing = ErrorOf("require('ui.panel')");
    EXPECT_THAT(missing, HasSubstr("module 'ui.panel' not found"));
    EXPECT_THAT(missing, HasSubstr("no file '/scripts/ui/panel.lua'"));
    // Code that is found but does not compile is reported as a loading error, not as a module that
    // was not found.
    EXPECT_THAT(ErrorOf("require('broken')"), HasSubstr("error loading module 'broken'"));

    auto results = state->DoFile("Main.lua");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].AsString(), "main");
    EXPECT_TRUE(Eval<bool>("return started"));
    EXPECT_THAT([&] { state->DoFile("Other.lua"); },
                ::testing::ThrowsMessage<Error>(HasSubstr("cannot open Other.lua")));
    EXPECT_EQ(Eval<std::string>("return dofile('Main.lua')"), "main");
    EXPECT_THAT(ErrorOf("dofile('Nope.lua')"), HasSubstr("cannot open Nope.lua"));
}

TEST_F(StateTest, StartRunsTheBaseScriptsThroughTheFileSource) {
    ExpectFacts({"Vector3 ~= nil", "Quaternion ~= nil", "Color ~= nil"});
    EXPECT_TRUE(Eval<bool>("return require('Vector3') == Vector3"));

    test::TempDir empty;
    lua::State bare;
    bare.SetFileSource(lua::DirectorySource(empty.str()));
    try {
        bare.Start();
        FAIL() << "started without base scripts";
    } catch (const ScriptError& e) {
        EXPECT_THAT(e.message(), HasSubstr("module 'Pairs' not found"));  // the first of them
        EXPECT_THAT(e.message(), HasSubstr(empty.str() + "/Pairs.lua"));
    }
}

TEST_F(StateTest, TheBaseScriptsAreCompiledIn) {
    const auto source = lua::BaseScriptSource();
    // The last name has the extension, so both spellings must be answered.
    for (const char* name : {"Mathf", "Vector2", "Vector3", "Vector4", "Quaternion", "Color",
                             "Coroutine", "Vector3.lua"}) {
        SCOPED_TRACE(name);
        auto code = source.read(name);
        ASSERT_TRUE(code);
        EXPECT_FALSE(code->empty());
    }
    EXPECT_FALSE(source.read("Missing"));
    EXPECT_EQ(source.describeSearch("Missing"), "no base script 'Missing' in the host");
}

TEST_F(StateTest, CloseRunsTheSourceDisposeOnce) {
    int disposed = 0;
    lua::FileSource source = lua::BaseScriptSource();
    // Replaces dispose with a counter. The second Close must be harmless and leave the count at 1,
    // and running code after it must throw.
    source.dispose = [&] { ++disposed; };
    lua::State s;
    s.SetFileSource(source);
    s.Close();
    s.Close();
    EXPECT_EQ(disposed, 1);
    EXPECT_TRUE(s.closed());
    EXPECT_THROW(s.DoString("return 1"), Error);
}

}  // namespace
}  // namespace reef
