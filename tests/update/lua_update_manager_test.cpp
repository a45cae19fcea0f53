/*
 * One long Lua script drives the bound UpdateManager, then the C++ side reads the same singleton
 * to check that the script's writes arrived. The script goes from plain FileEntity fields through
 * the size queries, a parsed list and the version rewrite to the map views, so later asserts
 * depend on state left by earlier ones. The rewrite also leaves version.txt in the data folder,
 * which the C++ checks read back. A last call checks that a C++ parse error reaches the script as
 * a Lua error.
 */
#include "update/lua_update_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "binding/state.h"
#include "tests/support/lua_run.h"
#include "tests/update/update_fixture.h"
#include "update/update_manager.h"

namespace reef::test {
namespace {

using ::testing::HasSubstr;

using LuaUpdateManagerTest = UpdateTest;

// Every script-visible member, once.
TEST_F(LuaUpdateManagerTest, ScriptsReachEveryMember) {
    lua::State state;
    state.Start();  // the base scripts: pairs and next walk the live views
    BindUpdateManager(state.L());
    // The check "c2" differs from the "c" the script gives its own entity, so the written list
    // shows which side a record came from. b.zip in module 0 is the base record that
    // UpdateVersion(0) takes later.
    const std::string bytes = WriteVersionList({Rec("m.zip", 4, "c2"), Rec("b.zip", 0, "1")});
    // The list is binary and holds zero bytes, so it is pushed with its length.
    lua_pushlstring(state.L(), bytes.data(), bytes.size());
    lua_setglobal(state.L(), "listBytes");

    // An empty result means the chunk ran to its end. The sizes are chosen to pass 32 bits:
    // 5000000000 survives in the entity field, while the module sums give 5000000000 - 2^32 =
    // 705032704. The view walk expects w.zip before v.zip, the order in which they were added,
    // with u.zip gone.
    EXPECT_EQ(ScriptErrorOf(state, R"lua(
        local e = FileEntity.New()
        e.fileName = "m.zip"; e.filePath = "fp"; e.savePath = "sp"; e.fileUrl = "fu"
        e.www = nil; e.size = 5000000000; e.error = "er"; e.md5 = "m5"; e.module = 4
        e.check = "c"; e.startPos = 4294967295; e.endPos = 7
        assert(e.fileName == "m.zip" and e.filePath == "fp" and e.savePath == "sp")
        assert(e.fileUrl == "fu" and e.www == nil and e.size == 5000000000 and e.error == "er")
        assert(e.md5 == "m5" and e.module == 4 and e.check == "c")
        assert(e.startPos == 4294967295 and e.endPos == 7)

        assert(UpdateManager.allAssetsModule == 2047)
        local um = UpdateManager.Instance
        um.hotresUpdateUrl = "http://h"
        um:InsertUpdateBundle("m.zip", e)
        assert(um:NeedUpdate(4) and not um:NeedUpdate(0))
        assert(um.update["m.zip"].check == "c")
        assert(um:GetUpdateModuleAssetsSize(4) == 5000000000 - 2^32)
        assert(um.m_cacheModuleSize[4] == 5000000000 - 2^32)
        assert(um:GetRealUpdateModuleSize(4) == 5000000000 - 2^32)
        um:SetTotalHotresSize(9)
        assert(um:GetTotalHotresSize() == 9 and um.m_allDownloadHotresSize == 9)
        um.m_allDownloadHotresSize = 10

        um.percent = 0.5; um.description = "1M/2M"; um.updateSize = 3; um.decompressPercent = 0.25
        assert(um.percent == 0.5 and um.description == "1M/2M" and um.decompressPercent == 0.25)
        um:Start()
        assert(um.percent == 0 and um.description == "" and um.decompressPercent == 0)
        local list = um:GetModuleFileEntity(4)
        assert(#list == 1 and list[1].fileName == "m.zip")

        local parsed = UpdateManager.ParseVersion(listBytes, "http://h")
        assert(parsed["m.zip"].fileUrl == "http://h/m.zip" and parsed["b.zip"].module == 0)
        um:SetRemoteVersion(parsed)
        um:SetLocalVersion({})
        assert(um.remoteEntities["b.zip"] and next(um.localEntities) == nil)
        um.localEntities = { ["old.zip"] = e }
        um.remoteEntities = parsed
        um:Complete(4)
        assert(next(um.update) == nil and next(um.m_cacheModuleSize) == nil)
        um:InsertUpdateBundle("x.zip", e)
        um:ClearUpdateFiles()
        assert(next(um.update) == nil)
        um:UpdateVersion(0)
        um.update = { ["u.zip"] = e }
        um.m_cacheModuleSize = { [2] = 5 }
        UpdateManager.allAssetsModule = 7

        -- The maps are live views: writes through an index reach the host, walks see it.
        UpdateManager.Instance.update["w.zip"] = e
        UpdateManager.Instance.update["u.zip"] = nil
        UpdateManager.Instance.update["v.zip"] = e
        local names = {}
        for name, r in pairs(um.update) do names[#names + 1] = name .. ":" .. r.size end
        assert(table.concat(names, " ") == "w.zip:5000000000 v.zip:5000000000", table.concat(names, " "))
        um.m_cacheModuleSize[8] = 3
        local copied = um.update  -- assigning a view copies its map
        um.localEntities = copied
        assert(um.localEntities["v.zip"] and not um.localEntities["u.zip"])
        local ok, err = pcall(function() um.update["bad.zip"] = 5 end)
        assert(not ok and tostring(err):find("UpdateManager.update", 1, true), tostring(err))
        assert(tostring(um.update):find("live view of 2 entries", 1, true), tostring(um.update))
    )lua"),
              "");

    // The checks from here on see the values of the script's last writes, not those its earlier
    // asserts tested.
    auto& m = UpdateManager::Instance();
    EXPECT_EQ(m.hotresUpdateUrl, "http://h");
    // Start() reset percent, description and decompressPercent after the script set this field,
    // but left updateSize alone.
    EXPECT_EQ(m.updateSize, 3);
    EXPECT_EQ(m.m_allDownloadHotresSize, 10);
    // Assigning nil through a view index erases the key in the host map.
    EXPECT_FALSE(m.update.Contains("u.zip"));
    EXPECT_TRUE(m.update.Contains("w.zip"));
    EXPECT_TRUE(m.update.Contains("v.zip"));
    // Key 2 came with the whole table assigned to the field and key 8 through a view index, so
    // both ways of writing reach the same map.
    EXPECT_EQ(m.m_cacheModuleSize.at(2), 5);
    EXPECT_EQ(m.m_cacheModuleSize.at(8), 3);
    EXPECT_EQ(UpdateManager::allAssetsModule, 7);
    // UpdateVersion(0) kept the script's local module record and took the remote base one.
    const auto written = ReadVersionList(ReadFile(Data("version.txt")));
    // The first record is old.zip, in module 4 with check "c", and the second is the remote base
    // package. Its positions 4294967295 and 7 read back here, though ParseVersion refuses a start
    // past its end: ReadVersionList does not apply that rule.
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].check, "c");
    EXPECT_EQ(written[0].size, 5000000000);
    EXPECT_EQ(written[1].fileName, "b.zip");

    // The doubled backslashes leave the escapes to Lua, which builds four bytes: a count of 1 with
    // no record behind it. The parse therefore stops at the first field.
    EXPECT_THAT(ScriptErrorOf(state, "UpdateManager.ParseVersion('\\1\\0\\0\\0', 'u')"),
                HasSubstr("the list ends inside fileName"));
}

}  // namespace
}  // namespace reef::test
