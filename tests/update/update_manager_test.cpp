/*
 * The tests follow a version list from its bytes to the rewritten version.txt. ParseVersion turns
 * bytes into an ordered map and fills in the local paths and the URL; the manager then holds
 * local, remote and pending maps and answers size queries per module mask. UpdateVersion merges
 * local and remote records into the file, then drops the finished packages from the pending map
 * and empties the size cache. Modules are bit masks, with 0 for base packages, so one package can
 * belong to several modules.
 */
#include "update/update_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/digest.h"
#include "engine/base/error.h"
#include "tests/support/disk_full.h"
#include "tests/update/update_fixture.h"

namespace reef::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using UpdateManagerTest = UpdateTest;

// Walks the map in its own order, so the callers check order as well as content.
std::vector<std::string> ManagerKeys(const EntityMap& m) {
    std::vector<std::string> out;
    for (const auto& [name, e] : m) out.push_back(name);
    return out;
}

TEST_F(UpdateManagerTest, ParseVersionFillsThePathsKeepsListOrderAndLetsTheLaterDuplicateWin) {
    auto first = Rec("z.zip", 0, "1");
    auto dup = Rec("z.zip", 4, "2");
    const std::string bytes = WriteVersionList({first, Rec("a/b.zip", 2, "1"), dup});
    for (bool prod : {false, true}) {
        SCOPED_TRACE(prod ? "PROD" : "Default");
        AppConst::Environment = prod ? "PROD" : "Default";
        // The duplicate message is counted per round, so the lines of the previous environment
        // must go first.
        log.Clear();
        const EntityMap m = UpdateManager::ParseVersion(bytes, "http://h/res");
        // A duplicate overwrites the record but keeps the place of the first one: z.zip stays in
        // front with check "2" and module 4.
        EXPECT_THAT(ManagerKeys(m), ElementsAre("z.zip", "a/b.zip"));  // list order, not name order
        const auto z = m.Find("z.zip");
        ASSERT_TRUE(z);
        EXPECT_EQ(z->check, "2");
        EXPECT_EQ(z->module, 4);
        EXPECT_EQ(z->filePath, (zips / "z.zip").string());
        EXPECT_EQ(z->savePath, data.string());
        EXPECT_EQ(z->fileUrl, "http://h/res/z.zip");
        EXPECT_EQ(m.Find("a/b.zip")->fileUrl, "http://h/res/a/b.zip");
        // The message depends on the environment, the result does not: PROD drops the duplicate
        // without logging it.
        EXPECT_EQ(log.Count("ParseVersion fileName AlreadyExist = z.zip"), prod ? 0u : 1u);
    }
}

// Every stored field reads back as the list holds it, whatever form its digest takes.
TEST_F(UpdateManagerTest, ParseVersionKeepsEveryStoredField) {
    auto rec = [](std::string name, std::string md5, std::int32_t module, std::string check) {
        FileEntity e = Rec(std::move(name), module, std::move(check), std::move(md5), 5);
        // Both positions lie above 2147483647, so a signed 32-bit field would spoil them. The
        // range 4000000000 to 4000000004 holds the 5 bytes that the size states.
        e.startPos = 4'000'000'000u;
        e.endPos = 4'000'000'004u;
        return e;
    };
    // The digests vary in letter case because the map has to return the original text, not a
    // normalized form. The other fields go to extremes too: module -1, an empty check, and a name
    // of 304 characters.
    const std::vector<FileEntity> list{
        rec("lower.zip", "0123456789abcdef0123456789abcdef", 0, "1"),
        rec("upper.zip", "0123456789ABCDEF0123456789ABCDEF", -1, ""),
        rec("digits.zip", std::string(32, '9'), 1 << 30, "c"),
        rec("mixed.zip", "0123456789ABCDEFabcdef0123456789", 3, "x"),
        rec(std::string(300, 'n') + ".zip", std::string(32, 'F'), 2, std::string(200, 'k')),
    };
    const EntityMap m = UpdateManager::ParseVersion(WriteVersionList(list), "http://h/res");
    ASSERT_EQ(m.size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const FileEntity& want = list[i];
        SCOPED_TRACE(want.md5);
        const FileEntity got = m.At(i);
        // Records are read by position here and by name at the end of the loop, so both ways into
        // the map must agree.
        EXPECT_EQ(got.fileName, want.fileName);
        EXPECT_EQ(got.md5, want.md5);
        EXPECT_EQ(got.check, want.check);
        EXPECT_EQ(got.module, want.module);
        EXPECT_EQ(got.size, want.size);
        EXPECT_EQ(got.startPos, want.startPos);
        EXPECT_EQ(got.endPos, want.endPos);
        EXPECT_EQ(got.filePath, (zips / want.fileName).string());
        EXPECT_EQ(got.fileUrl, "http://h/res/" + want.fileName);
        EXPECT_EQ(got.savePath, data.string());
        EXPECT_EQ(m.Find(want.fileName)->md5, want.md5);
    }
}

TEST_F(UpdateManagerTest, ParseVersionOfAnEmptyOrTruncatedList) {
    // The explicit length keeps the zero bytes, which as a plain literal would make an empty
    // string. A count of 0 is a valid list with no records.
    EXPECT_EQ(UpdateManager::ParseVersion(std::string("\0\0\0\0", 4), "u").size(), 0u);
    const std::string whole = WriteVersionList({Rec("a.zip", 0, "1"), Rec("b.zip", 0, "1")});
    // Cutting three bytes damages only the last record, yet the whole parse fails and a.zip is not
    // returned.
    EXPECT_THROW(UpdateManager::ParseVersion(whole.substr(0, whole.size() - 3), "u"), Error);
}

// A bad name costs only its own record, which is logged and skipped, unlike a bad range or digest,
// which refuses the whole list.
TEST_F(UpdateManagerTest, ParseVersionRefusesNamesThatCouldLeaveTheFolders) {
    struct Case {
        std::string name;
        const char* reason;
    };
    const Case cases[] = {
        {"", "the name is empty"},
        {"/etc/passwd", "the name is an absolute path"},
        {"C:evil.zip", "the name is an absolute path"},
        {"../up.zip", "the name holds \"..\""},
        {"a/../../up.zip", "the name holds \"..\""},
        {"a\\b.zip", "the name holds a backslash"},
        {std::string("a\0b.zip", 7), "the name holds a NUL byte"},
    };
    std::vector<FileEntity> list{Rec("ok.zip", 0, "1")};
    for (const Case& c : cases) list.push_back(Rec(c.name, 0, "1"));
    list.push_back(Rec("sub/fine.zip", 2, "1"));
    const EntityMap m = UpdateManager::ParseVersion(WriteVersionList(list), "u");
    EXPECT_THAT(ManagerKeys(m), ElementsAre("ok.zip", "sub/fine.zip"));  // the others stand
    const auto errors = log.Errors();
    ASSERT_EQ(errors.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Record numbers start at 1 and ok.zip takes the first, so case i is record i + 2.
        EXPECT_THAT(errors[i], HasSubstr("ParseVersion refuses record " + std::to_string(i + 2)));
        EXPECT_THAT(errors[i], HasSubstr(cases[i].reason));
    }
    EXPECT_THAT(errors[6], HasSubstr("a\\x00b.zip"));  // shown, not cut at the NUL
}

// Local and remote lists for the rewrite: three module packages in bits 4 and 8, base ones.
class UpdateVersionTest : public UpdateManagerTest {
protected:
    void SetUp() override {
        UpdateManagerTest::SetUp();
        auto& m = UpdateManager::Instance();
        // moved.zip sits in module 8 here and in module 4 remotely, and dropped.zip has no remote
        // record. These two show whether a merge goes by the local or the remote module.
        for (auto e : {Rec("m8.zip", 8, "old"), Rec("base.zip", 0, "old"), Rec("m4.zip", 4, "old"),
                       Rec("moved.zip", 8, "old"), Rec("dropped.zip", 0, "old")})
            m.localEntities.Set(e.fileName, e);
        // m12.zip has mask 12, both 4 and 8, so an update of either module includes it. The whole
        // remote list is also pending.
        for (auto e :
             {Rec("base.zip", 0, "new"), Rec("m4.zip", 4, "new"), Rec("m8.zip", 8, "new"),
              Rec("m12.zip", 12, "new"), Rec("moved.zip", 4, "new"), Rec("added.zip", 0, "new")}) {
            m.remoteEntities.Set(e.fileName, e);
            m.update.Set(e.fileName, e);
        }
        // A made-up sum; it only has to be gone after a successful update and still there after a
        // failed one.
        m.m_cacheModuleSize[4] = 99;
    }
    // version.txt as "name:check" pairs, in file order.
    std::vector<std::string> Written() const {
        std::vector<std::string> out;
        for (auto& e : ReadVersionList(ReadFile(Data("version.txt"))))
            out.push_back(e.fileName + ":" + e.check);
        return out;
    }
};

TEST_F(UpdateVersionTest, BaseUpdateKeepsEveryModulesOldRecords) {
    // An older file on disk plays no part in the merge: stale.zip must not show up in the result.
    PutList("version.txt", {Rec("stale.zip", 0, "x")});
    UpdateManager::Instance().Complete(0);
    EXPECT_TRUE(log.Contains("update finishend 0"));
    // Local records with a module come first, in local order, then the remote base records.
    // dropped.zip disappears because base records are taken from the remote list alone.
    EXPECT_THAT(Written(), ElementsAre("m8.zip:old", "m4.zip:old", "moved.zip:old", "base.zip:new",
                                       "added.zip:new"));
    // Only base.zip and added.zip are finished; packages with a module bit remain pending.
    EXPECT_THAT(ManagerKeys(UpdateManager::Instance().update),
                ElementsAre("m4.zip", "m8.zip", "m12.zip", "moved.zip"));
    EXPECT_THAT(UpdateManager::Instance().m_cacheModuleSize, IsEmpty());
}

TEST_F(UpdateVersionTest, ModuleUpdateReplacesThatModulesRecordsAndEveryBaseRecord) {
    // Module 4 takes the remote records that share bit 4, m12.zip among them, plus the base ones.
    // The old moved.zip is in module 8, but its remote record belongs to module 4, so the name is
    // written once, with the new check.
    UpdateManager::Instance().UpdateVersion(4);
    // m8 keeps its old record; moved.zip (now in module 4) takes the remote one.
    EXPECT_THAT(Written(), ElementsAre("m8.zip:old", "base.zip:new", "m4.zip:new", "m12.zip:new",
                                       "moved.zip:new", "added.zip:new"));
    // m12.zip leaves the pending map although its bit 8 was not asked for: one shared bit is
    // enough.
    EXPECT_THAT(ManagerKeys(UpdateManager::Instance().update), ElementsAre("m8.zip"));
}

TEST_F(UpdateVersionTest, AFailedWriteKeepsTheOldListAndThePendingSet) {
    PutList("version.txt", {Rec("stale.zip", 0, "x")});
    {
        // The block ends the disk limit before the checks below read the file.
        DiskFull full(16);
        EXPECT_THROW(UpdateManager::Instance().UpdateVersion(0), Error);
    }
    EXPECT_THAT(Written(), ElementsAre("stale.zip:x"));
    // The maps change only after the file is written, so a failed update can be tried again with
    // all six packages and the cached sum in place.
    EXPECT_EQ(UpdateManager::Instance().update.size(), 6u);
    EXPECT_EQ(UpdateManager::Instance().m_cacheModuleSize.size(), 1u);
}

TEST_F(UpdateManagerTest, ModuleQueries) {
    auto& m = UpdateManager::Instance();
    const std::string body = "zip bytes";
    Put(Zip("have.zip"), body);
    Put(Zip("stale.zip"), "other bytes");
    // The digest matches the file on disk, so this package counts as downloaded. stale.zip has a
    // file with other bytes, and missing.zip has none.
    m.InsertUpdateBundle("have.zip", Rec("have.zip", 4, "1", Md5Hex(body), 100));
    m.InsertUpdateBundle("stale.zip", Rec("stale.zip", 4 | 8, "1", Md5Hex(body), 20));
    m.InsertUpdateBundle("missing.zip", Rec("missing.zip", 8, "1", Md5Hex(body), 3));
    m.InsertUpdateBundle("huge.zip", Rec("huge.zip", 16, "1", "", (1LL << 32) + 7));
    EXPECT_TRUE(log.Contains("need update => stale.zip"));

    // A query matches a package when the two masks share a bit. 0 shares none; 1 | 8 meets
    // stale.zip and missing.zip through bit 8; 1 | 2 meets nothing.
    EXPECT_FALSE(m.NeedUpdate(0));  // even with pending packages
    EXPECT_TRUE(m.NeedUpdate(4));
    EXPECT_TRUE(m.NeedUpdate(1 | 8));
    EXPECT_FALSE(m.NeedUpdate(1 | 2));

    // 100 + 20, counting have.zip although it is already on disk. stale.zip carries both bits, so
    // its 20 also counts in the 23 for module 8.
    EXPECT_EQ(m.GetUpdateModuleAssetsSize(4), 120);
    EXPECT_EQ(m.GetUpdateModuleAssetsSize(8), 23);
    EXPECT_EQ(m.GetUpdateModuleAssetsSize(16), 7);  // each size cut to 32 bits
    EXPECT_EQ(m.GetRealUpdateModuleSize(4), 20);    // have.zip is already downloaded
    // 20 + 3 + 7: stale, missing and the cut size of huge.zip, without have.zip.
    EXPECT_EQ(m.GetRealUpdateModuleSize(UpdateManager::allAssetsModule), 30);

    // Cached until UpdateVersion, however the pending set changes.
    m.InsertUpdateBundle("late.zip", Rec("late.zip", 4, "1", "", 1000));
    // The first answer for a mask is stored, so late.zip's 1000 is missing here, while the real
    // size is computed anew as 20 + 1000.
    EXPECT_EQ(m.GetUpdateModuleAssetsSize(4), 120);
    EXPECT_EQ(m.GetRealUpdateModuleSize(4), 1020);
    // No pending package has bit 2, so this call removes none of them; its effect here is to empty
    // the cache, and the next sum is 100 + 20 + 1000.
    m.UpdateVersion(2);
    EXPECT_EQ(m.GetUpdateModuleAssetsSize(4), 1120);

    m.percent = 0.5f;
    m.decompressPercent = 0.5f;
    m.description = "1M/2M";
    // Asking for a module's files also resets the progress fields set just above, so progress must
    // be written after this call.
    EXPECT_THAT(Names(m.GetModuleFileEntity(8)), ElementsAre("stale.zip", "missing.zip"));
    EXPECT_EQ(m.percent, 0);
    EXPECT_EQ(m.decompressPercent, 0);
    EXPECT_EQ(m.description, "");

    EXPECT_EQ(m.GetUpdateModuleAssetsSize(8), 23);  // cached
    m.ClearUpdateFiles();
    EXPECT_FALSE(m.NeedUpdate(UpdateManager::allAssetsModule));
    // A second comparison clears the pending list and its cached sums with it.
    m.InsertUpdateBundle("next.zip", Rec("next.zip", 8, "1", "", 9));
    // The sum for module 8 was cached as 23 before the clear; getting 9 shows that
    // ClearUpdateFiles emptied the cache as well as the map.
    EXPECT_EQ(m.GetUpdateModuleAssetsSize(8), 9);
}

}  // namespace
}  // namespace reef::test
