/*
 * Runs the resource manager from Lua against real bundle files. SetUp writes one bundle with four
 * kinds of asset and a manifest into the packaged folder, binds the engine and resource classes,
 * and lets the script start the manager. The tests then evaluate Lua expressions to see that
 * assets arrive as the right script class, and that bundle handles, unloading and refusals look
 * the same from scripts as from C++.
 */
#include "resources/lua_resources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "binding/binding.h"
#include "binding/lua_engine.h"
#include "core/app_const.h"
#include "core/lua_core.h"
#include "engine/assets/lua_assets.h"
#include "engine/assets/texture.h"
#include "engine/bundle/asset_bundle_writer.h"
#include "engine/core/game_object.h"
#include "resources/resource_manager.h"
#include "tests/startup/startup_fixture.h"
#include "tests/support/lua_run.h"
#include "util/lua_util.h"

namespace reef::test {
namespace {

// Bundles in the packaged folder and a script state with the resource classes bound.
class LuaResourcesTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        AppConst::UpdateMode = true;
        Application::SetPlatform(RuntimePlatform::LinuxPlayer);
        GameObject::Create("GameManager")->AddComponent<ResourceManager>();

        Texture2D logo(3, 2);
        logo.SetPixel(0, 0, {255, 0, 0, 255});
        const auto png = logo.EncodeToPNG();
        const std::filesystem::path packaged = Application::streamingAssetsPath();
        WriteBundle(packaged / "ui_shop",
                    {{"a.txt", std::string("A\0B", 3)},
                     {"cfg.asset", R"({"list": [1, 2], "name": "shop"})"},
                     {"Panel.prefab", R"({"name": "Panel", "children": [{"name": "Title"}]})"},
                     {"logo.png", std::string(png.begin(), png.end())}});
        AssetBundleWriter manifest;
        // The manifest maps each bundle to the list of bundles it depends on; here the list is
        // empty.
        manifest.Add("AssetBundleManifest", AssetType::Manifest,
                     nlohmann::json{{"ui_shop", nlohmann::json::array()}}.dump());
        manifest.WriteFile(packaged / "StreamingAssets", "Tormiksx");

        // The engine is bound before Start and the other classes after it. The script comes last,
        // because it names ResourceManager, which BindResources provides, and reads the files
        // written above.
        state = std::make_unique<lua::State>();
        lua::BindEngine(L());
        state->Start();
        BindCore(L());
        lua::BindAssets(L());
        BindUtil(L());
        BindResources(L());
        Run("rm = GameObject.Find('GameManager'):GetComponent(ResourceManager); rm:InitStartUp()");
    }
    void TearDown() override {
        // The state goes first, while the objects its scripts refer to still exist.
        state.reset();
        StartupTest::TearDown();
    }
    static void WriteBundle(const std::filesystem::path& file,
                            std::vector<std::pair<std::string, std::string>> assets) {
        AssetBundleWriter w;
        for (auto& [name, bytes] : assets) w.Add(name, bytes);
        std::filesystem::create_directories(file.parent_path());
        w.WriteFile(file, "Tormiksx");
    }
    lua_State* L() const { return state->L(); }
    void Run(const std::string& code) { state->DoString(code, "=test"); }
    template <class R>
    R Eval(const std::string& code) {
        return state->Eval<R>(code);
    }
    // rfind limited to position 0 can match at the start only, so this is a prefix test.
    bool AnyError(const std::string& prefix) const {
        for (const auto& e : Errors())
            if (e.rfind(prefix, 0) == 0) return true;
        return false;
    }
    std::unique_ptr<lua::State> state;
};

TEST_F(LuaResourcesTest, AssetsArriveAsTheirOwnClass) {
    // The path 'UI/Shop' finds the bundle "ui_shop": lower case, with the slash turned into an
    // underscore. The zero byte must survive the way into Lua and back.
    EXPECT_EQ(Eval<std::string>("return rm:LoadText('UI/Shop', 'a').text"), std::string("A\0B", 3));
    const char* loads = R"(
        local text = rm:LoadAsset("UI/Shop", "a")
        local cfg = rm:LoadAsset("UI/Shop", "cfg")
        local logo = rm:LoadAsset("UI/Shop", "logo")
    )";
    // Without a type the stored asset decides the class; asking for another class gives nil. The
    // class may also be named by a string, and a repeated load returns the same object. Lua lists
    // count from 1, so list[2] is the 2 of [1, 2]. Bytes 2 to 4 of a PNG file spell "PNG".
    test::ExpectFacts(
        *state, loads,
        {R"(tostring(text):match("^TextAsset"))", R"(text.bytes == "A\0B")",
         R"(tostring(cfg):match("^DataAsset"))", "cfg.data.list[2] == 2",
         R"(cfg.data.name == "shop")", R"(tostring(logo):match("^Texture2D"))", "logo.width == 3",
         "logo.height == 2", R"(logo:EncodeToPNG():sub(2, 4) == "PNG")",
         R"(rm:LoadAsset("UI/Shop", "a", Texture2D) == nil)",
         R"(rm:LoadAsset("UI/Shop", "a", "TextAsset") == text)",
         R"(rm:LoadSprite("UI/Shop", "logo").texture.width == 3)"});
    EXPECT_EQ(Eval<std::string>("return rm:LoadTemplate('UI/Shop', "
                                "'Panel'):Instantiate().transform:Find('Title').gameObject.name"),
              "Title");
}

TEST_F(LuaResourcesTest, BundlesThroughTheManagerAndUtil) {
    const char* load = R"(
        local b = rm:LoadBundle("ui_shop")
        local names = b:GetAllAssetNames()
    )";
    // Names are listed with their extension but looked up without it. "Panel.prefab" comes first
    // although it was added third, which fits byte order, where capitals sort before small
    // letters.
    test::ExpectFacts(
        *state, load,
        {R"(b == rm:GetBundle("ui_shop"))", "rm.bundles.ui_shop == b", "#names == 4",
         R"(names[1] == "Panel.prefab")", R"(b:Contains("a"))", R"(not b:Contains("zzz"))",
         R"(Util.LoadAsset(b, "a", TextAsset).text == "A\0B")",
         R"(Util.LoadTextureAsset(b, "logo").height == 2)",
         R"(Util.LoadAsset(b, "missing") == nil)", "rm.residentBundleNames.arts_sound == true"});
    EXPECT_TRUE(AnyError("not find asset missing"));

    // Unlike Clear, a forced unload also destroys the assets already handed out: the script still
    // holds text, but it is no longer alive.
    Run("text = rm:LoadText('UI/Shop', 'a'); rm:ForceUnLoad('ui_shop')");
    test::ExpectFacts(*state, {"text.alive == false", "rm:GetBundle('ui_shop') == nil"});

    // A nil name reaches C++ as an empty one and is refused with an error. Assigning UpdateMode in
    // the script changes the C++ flag itself, so the load by path that follows is refused although
    // the bundle exists.
    Run("rm:AddResidentBundleName(nil); AppConst.UpdateMode = false");
    EXPECT_TRUE(AnyError("AddResidentBundleName bundleName is null or empty"));
    EXPECT_TRUE(Eval<bool>("return rm:LoadText('UI/Shop', 'a') == nil"));
    EXPECT_TRUE(AnyError("update mode not load UI/Shop, a"));
}

}  // namespace
}  // namespace reef::test
