/*
 * Exercises ResourceManager on real bundle files written for each test. A load by path turns the
 * path into a bundle name, opens the bundles listed for it in the manifest, then the bundle
 * itself, and caches what it opened. Files are looked for in the data folder before the packaged
 * one. Failures return null and leave a log line, so most tests end by counting errors with a
 * known prefix.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "core/app_const.h"
#include "core/bundle_header.h"
#include "engine/assets/sprite.h"
#include "engine/assets/texture.h"
#include "engine/bundle/asset_bundle_writer.h"
#include "engine/core/game_object.h"
#include "resources/resource_manager.h"
#include "tests/startup/startup_fixture.h"
#include "util/util.h"

namespace reef::test {
namespace {

// A packaged folder and a data folder with bundles written by the bundle writer.
class ResourceManagerTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        AppConst::UpdateMode = true;
        Application::SetPlatform(RuntimePlatform::LinuxPlayer);
        rm = GameObject::Create("GameManager")->AddComponent<ResourceManager>();
    }
    // The folder shipped with the game. The one below holds installed files and is preferred when
    // both have a bundle.
    std::filesystem::path packaged() const { return Application::streamingAssetsPath(); }
    std::filesystem::path data() const { return Util::DataPath(); }

    static void WriteBundle(const std::filesystem::path& file,
                            std::vector<std::pair<std::string, std::string>> assets) {
        AssetBundleWriter w;
        for (auto& [name, bytes] : assets) w.Add(name, bytes);
        std::filesystem::create_directories(file.parent_path());
        w.WriteFile(file, "Tormiksx");
    }
    // deps maps a bundle name to the array of bundles it needs directly.
    static void WriteManifest(const std::filesystem::path& folder, const nlohmann::json& deps) {
        AssetBundleWriter w;
        w.Add("AssetBundleManifest", AssetType::Manifest, deps.dump());
        std::filesystem::create_directories(folder);
        w.WriteFile(folder / "StreamingAssets", "Tormiksx");
    }
    // Adds 1 for each error that begins with the prefix, so the varying rest of a message does not
    // matter.
    int Count(const std::string& prefix) const {
        int n = 0;
        for (auto& e : Errors()) n += e.rfind(prefix, 0) == 0;
        return n;
    }

    ResourceManager* rm = nullptr;
};

TEST_F(ResourceManagerTest, BundleNamesFromAssetPaths) {
    // The path is lowered and its slashes become underscores. The last argument decides whether
    // the asset name is appended: "UI/Shop" with "ShopPanel" gives "ui_shop_shoppanel" when it is
    // true, and "paths" is left out when it is false.
    EXPECT_EQ(ResourceManager::BundleNameFor("arts/pathbin", "paths", false), "arts_pathbin");
    EXPECT_EQ(ResourceManager::BundleNameFor("UI/Shop", "ShopPanel", true), "ui_shop_shoppanel");
}

TEST_F(ResourceManagerTest, DependenciesOpenFirstAndTheCacheServesRepeats) {
    // A chain of two steps: ui_shop needs arts_common, which needs arts_sound. Loading from the
    // first must open all three.
    WriteManifest(packaged(), {{"ui_shop", {"arts_common"}}, {"arts_common", {"arts_sound"}}});
    WriteBundle(packaged() / "ui_shop", {{"a.txt", "A"}, {"b.txt", "B"}});
    WriteBundle(packaged() / "arts_common", {{"c.txt", "C"}});
    WriteBundle(packaged() / "arts_sound", {{"s.txt", "S"}});
    rm->InitStartUp();
    EXPECT_NE(rm->manifest, nullptr);
    EXPECT_EQ(rm->manifestBundle, nullptr);  // released, the manifest object kept

    auto a = rm->LoadText("UI/Shop", "a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(), "A");
    EXPECT_NE(rm->GetBundle("arts_common"), nullptr);
    EXPECT_NE(rm->GetBundle("arts_sound"), nullptr);
    auto bundle = rm->GetBundle("ui_shop");
    EXPECT_EQ(rm->LoadText("UI/Shop", "b")->text(), "B");
    EXPECT_EQ(rm->GetBundle("ui_shop"), bundle);  // served from the cache

    // Resident bundles survive UnLoad and Clear; Clear then load reopens from disk.
    rm->UnLoad("arts_sound");
    rm->Clear();
    EXPECT_NE(rm->GetBundle("arts_sound"), nullptr);
    EXPECT_EQ(rm->GetBundle("ui_shop"), nullptr);
    EXPECT_EQ(a->text(), "A");  // Clear keeps loaded assets
    // The file is replaced after Clear, so "A2" can only come from opening it again; a bundle left
    // in the cache would still give "A".
    WriteBundle(packaged() / "ui_shop", {{"a.txt", "A2"}});
    EXPECT_EQ(rm->LoadText("UI/Shop", "a")->text(), "A2");
    // The second load must have its dependency open again as well.
    EXPECT_NE(rm->GetBundle("arts_common"), nullptr);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ResourceManagerTest, DataFolderWinsAndABrokenDataManifestFallsBack) {
    WriteManifest(packaged(), {{"arts_pathbin", nlohmann::json::array()}});
    std::filesystem::create_directories(data());
    // This manifest is found first and cannot be read. It costs one logged error, after which the
    // packaged manifest is used.
    std::ofstream(data() / "StreamingAssets") << "not a bundle at all";
    WriteBundle(packaged() / "arts_pathbin", {{"paths.bytes", "packaged"}});
    WriteBundle(data() / "arts_pathbin", {{"paths.bytes", "installed"}});
    rm->UpdateMainifest();
    ASSERT_NE(rm->manifest, nullptr);
    EXPECT_EQ(Count("UpdateMainifest e = "), 1);
    // The choice of folder is made file by file: the manifest came from the packaged folder, yet
    // the bundle is still taken from the data folder.
    EXPECT_EQ(rm->LoadText("arts/pathbin", "paths")->text(), "installed");
}

TEST_F(ResourceManagerTest, FailuresAreLoggedAndNothingIsCached) {
    rm->UpdateMainifest();  // no manifest anywhere: logged once with its cause, no exception
    EXPECT_EQ(rm->manifest, nullptr);
    EXPECT_EQ(Count("UpdateMainifest e = no manifest bundle at " +
                    (packaged() / "StreamingAssets").string()),
              1);
    // Starts the counts afresh, so the total of 3 below covers missing, broken and short.
    logged.Clear();
    EXPECT_EQ(rm->LoadBundle("missing"), nullptr);
    EXPECT_EQ(Count("load fail missing"), 1);
    // A failed load must not leave a null entry behind that looks like a cached bundle.
    EXPECT_EQ(rm->GetBundle("missing"), nullptr);

    // A truncated bundle file and a short one in the data folder.
    WriteBundle(packaged() / "broken", {{"x.txt", std::string(1000, 'x')}});
    std::filesystem::resize_file(packaged() / "broken", 200);
    std::filesystem::create_directories(data());
    std::ofstream(data() / "short") << "Torm";
    EXPECT_EQ(rm->LoadBundle("broken"), nullptr);
    EXPECT_EQ(rm->LoadBundle("short"), nullptr);
    EXPECT_EQ(Count("load fail "), 3);

    rm->AddResidentBundleName("");
    rm->RemoveResidetBundleName("");
    EXPECT_EQ(Count("AddResidentBundleName bundleName is null or empty"), 1);
    EXPECT_EQ(Count("RemoveResidetBundleName bundleName is null or empty"), 1);
}

TEST_F(ResourceManagerTest, DependencyCycleOpensEachBundleOnce) {
    // Each bundle names the other. Following the lists without noting what is already being opened
    // would never end.
    WriteManifest(packaged(), {{"a", {"b"}}, {"b", {"a"}}});
    WriteBundle(packaged() / "a", {{"x.txt", "x"}});
    WriteBundle(packaged() / "b", {{"y.txt", "y"}});
    rm->UpdateMainifest();
    EXPECT_NE(rm->LoadBundle("a"), nullptr);
    EXPECT_NE(rm->GetBundle("b"), nullptr);
}

TEST_F(ResourceManagerTest, UpdateModeOffRefusesPathLoads) {
    WriteManifest(packaged(), {{"arts_x", nlohmann::json::array()}});
    WriteBundle(packaged() / "arts_x", {{"t.txt", "t"}});
    AppConst::UpdateMode = false;
    // With update mode off the call returns without reading the manifest, which is present and
    // valid here.
    rm->UpdateMainifest();
    EXPECT_EQ(rm->manifest, nullptr);  // does nothing
    EXPECT_EQ(rm->LoadText("arts/x", "t"), nullptr);
    EXPECT_EQ(Count("update mode not load arts/x, t"), 1);
}

TEST_F(ResourceManagerTest, UtilAssetHelpers) {
    WriteBundle(packaged() / "b", {{"t.txt", "t"}});
    // Opened directly, with no manager involved: the helpers work on any bundle handle.
    auto bundle = BundleHeader::LoadFromFile((packaged() / "b").string());
    EXPECT_EQ(Util::LoadAsset<TextAsset>(bundle, "t")->text(), "t");
    // A missing asset gives null and one logged error, not an exception.
    EXPECT_EQ(Util::LoadTextureAsset(bundle, "nope"), nullptr);
    EXPECT_EQ(Count("not find asset nope"), 1);
    auto tex = std::make_shared<Texture2D>(4, 2);
    auto sprite = Util::Texture2Sprite(tex);
    // The sprite covers the full width of the texture. The pivot is a fraction of the size, so 0.5
    // is the middle and not a pixel position.
    EXPECT_EQ(sprite->rect().width, 4);
    EXPECT_EQ(sprite->pivot().x, 0.5f);
}

}  // namespace
}  // namespace reef::test
