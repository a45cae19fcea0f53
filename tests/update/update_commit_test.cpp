/*
 * The tests build a data folder with old files and a stage beside their new versions, run the
 * commit or the recovery, and compare what is on disk. A commit moves the staged files into place,
 * then writes the new version list and removes the stage. Recovery finishes a commit that was
 * stopped midway, or drops a stage whose commit never began. The last two tests check the limits
 * that version lists must meet before their records are used.
 */
#include "install/update_commit.h"

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/base/error.h"
#include "install/update_stage.h"
#include "tests/update/update_fixture.h"
#include "update/update_manager.h"
#include "update/version_list.h"

namespace reef::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class UpdateCommitTest : public UpdateTest {
protected:
    // The stage keeps the relative layout of the data folder, so a name given here lands at
    // Data(name) after a commit.
    fs::path Staged(const std::string& name) const {
        return fs::path(UpdateCommit::StagedFilesFolder(data.string())) / name;
    }
    std::string Read(const fs::path& p) const { return ReadFile(p); }
};

// keep.txt has no staged counterpart and must survive, since a commit replaces only what was
// staged. data/new.bin needs a subfolder that the data folder does not have yet.
TEST_F(UpdateCommitTest, CommitMovesTheStagedFilesThenTheListAndLeavesNoStage) {
    Put(Data("Main.lua"), "old main");
    Put(Data("keep.txt"), "kept");
    Put(Data("version.txt"), "old list");
    Put(Staged("Main.lua"), "new main");
    Put(Staged("data/new.bin"), "new file");
    UpdateCommit::Commit(data.string(), "new list");
    EXPECT_EQ(Read(Data("Main.lua")), "new main");
    EXPECT_EQ(Read(Data("data/new.bin")), "new file");
    EXPECT_EQ(Read(Data("keep.txt")), "kept");
    EXPECT_EQ(Read(Data("version.txt")), "new list");
    EXPECT_FALSE(fs::exists(UpdateCommit::StageFolder(data.string())));
}

// A kill at each point of the commit: the next start's recovery ends with the whole new set,
// or (before the journal) the whole old one.
TEST_F(UpdateCommitTest, RecoveryAfterAKillAtEachCommitStepEndsWithOneWholeSet) {
    for (const char* point : {"staged", "commit-journal", "commit-move", "commit-version"}) {
        SCOPED_TRACE(point);
        // Each round starts from an empty data folder, so no file from the previous point can make
        // this one pass.
        fs::remove_all(data);
        Put(Data("a.txt"), "old a");
        Put(Data("b.txt"), "old b");
        Put(Data("version.txt"), "old list");
        Put(Staged("a.txt"), "new a");
        Put(Staged("b.txt"), "new b");
        const std::string target = point;
        // "staged" stands for a kill before Commit is called: the files are in the stage and no
        // journal exists, so no hook is needed.
        if (target != "staged") {
            // The kill: the commit stops at the point (an exception stands for the signal).
            Version::UpdateStage::SetHook([&](std::string_view stage) {
                if (stage == target) throw Error("killed");
            });
            EXPECT_THROW(UpdateCommit::Commit(data.string(), "new list"), Error);
            // The hook holds a reference to target, which dies with this round, and it must not
            // throw during later steps.
            Version::UpdateStage::SetHook(nullptr);
        }
        // Recovery gets only the folders. The new list's text is not passed again, so it has to
        // come from what the stopped commit left on disk.
        UpdateCommit::Recover(data.string(), zips.string());
        const bool committed = target != "staged";
        EXPECT_EQ(Read(Data("a.txt")), committed ? "new a" : "old a");
        EXPECT_EQ(Read(Data("b.txt")), committed ? "new b" : "old b");
        EXPECT_EQ(Read(Data("version.txt")), committed ? "new list" : "old list");
        EXPECT_FALSE(fs::exists(UpdateCommit::StageFolder(data.string())));
    }
}

// The data folder has a directory x where the stage has a file x. a.txt could be moved without
// trouble, so its old content at the end proves that the check covers the whole stage before the
// first move.
TEST_F(UpdateCommitTest, AStagedFileWhosePlaceIsAFolderIsRefusedBeforeAnythingMoves) {
    Put(Data("x/inside.txt"), "in the way");
    Put(Data("a.txt"), "old a");
    Put(Data("version.txt"), "old list");
    Put(Staged("a.txt"), "new a");
    Put(Staged("x"), "a file where a folder is");
    try {
        UpdateCommit::CheckStaged(data.string());
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_THAT(e.what(), HasSubstr("cannot install 'x'"));
    }
    // Commit refuses the same stage by itself, so a caller that skips CheckStaged still changes
    // nothing.
    EXPECT_THROW(UpdateCommit::Commit(data.string(), "new list"), Error);
    EXPECT_EQ(Read(Data("a.txt")), "old a");
    EXPECT_EQ(Read(Data("version.txt")), "old list");
}

// A temporary name is a dot, the file name, ".tmp-", a process id, a dash and a number. Names with
// this process's id stay because a write may be under way. ".tmp-1-2" has no file name in it and
// "x.tmp-1-2" lacks the leading dot, so neither matches. The sweep reaches subfolders and the zip
// folder too.
TEST_F(UpdateCommitTest, RecoverySweepsTemporaryFilesOfOtherProcessesOnly) {
    const std::string mine = ".own.bin.tmp-" + std::to_string(::getpid()) + "-1";
    Put(Data(".rand.bin.tmp-999999-3"), "left");
    Put(Data("sub/.version_remote.txt.tmp-12-0"), "left");
    Put(Zip(".a.zip.tmp-77-5"), "left");
    Put(Data(mine), "in use");
    Put(Data(".tmp-1-2"), "not ours");
    Put(Data("x.tmp-1-2"), "not ours");
    UpdateCommit::Recover(data.string(), zips.string());
    EXPECT_FALSE(fs::exists(Data(".rand.bin.tmp-999999-3")));
    EXPECT_FALSE(fs::exists(Data("sub/.version_remote.txt.tmp-12-0")));
    EXPECT_FALSE(fs::exists(Zip(".a.zip.tmp-77-5")));
    EXPECT_TRUE(fs::exists(Data(mine)));
    EXPECT_TRUE(fs::exists(Data(".tmp-1-2")));
    EXPECT_TRUE(fs::exists(Data("x.tmp-1-2")));
}

// Lists whose records cannot be right are refused whole, naming the record.
TEST_F(UpdateCommitTest, ParseVersionRefusesListsThatDoNotHoldTogether) {
    // Both positions are inclusive, so a record agrees when size equals end - start + 1: 10 to 19
    // is 10 bytes, and 0 to 0 is one byte, not an empty range.
    auto rec = [](std::uint32_t start, std::uint32_t end, std::int64_t size, std::string md5) {
        FileEntity e = Rec("p.zip", 0, "1", std::move(md5), size);
        e.startPos = start;
        e.endPos = end;
        return e;
    };
    const std::string hex(32, 'a');
    struct Case {
        FileEntity record;
        const char* error;  // nullptr: accepted
    };
    const Case cases[] = {
        {rec(0, 0, 1, hex), nullptr},                      // one byte at the start
        {rec(10, 19, 10, std::string(32, 'A')), nullptr},  // upper-case digest
        {rec(400, 5, 10, hex), "startPos 400 is past endPos 5"},
        {rec(0, 0, 1000, hex), "size 1000 disagrees with its bytes 0-0"},
        {rec(0, 9, -1, hex), "size -1 disagrees"},
        {rec(0, 9, 10, "xyz"), "is not 32 hex digits"},
        {rec(0, 9, 10, std::string(32, 'g')), "is not 32 hex digits"},
    };
    for (const Case& c : cases) {
        // A good record goes first, so the bad one must be reported as record 2 of 2, and one bad
        // record has to refuse the good one with it.
        const std::string bytes = WriteVersionList({Rec("ok.zip", 0, "1"), c.record});
        if (!c.error) {
            EXPECT_EQ(UpdateManager::ParseVersion(bytes, "u").size(), 2u);
            continue;
        }
        SCOPED_TRACE(c.error);
        try {
            UpdateManager::ParseVersion(bytes, "u");
            FAIL() << "accepted";
        } catch (const Error& e) {
            EXPECT_THAT(e.what(), HasSubstr("record 2 of 2 (\"p.zip\")"));
            EXPECT_THAT(e.what(), HasSubstr(c.error));
        }
    }
}

// The count field claims 2000000 records while a single one follows. An error about the limit, not
// about a list that ends early, shows that the count is checked first.
TEST_F(UpdateCommitTest, AListOfTwoMillionRecordsIsRefusedBeforeItIsRead) {
    std::string bytes(4, '\0');
    const std::int32_t count = 2000000;
    std::memcpy(bytes.data(), &count, 4);
    // The list's own four count bytes are dropped, as the forged count already stands in their
    // place.
    bytes += WriteVersionList({Rec("a.zip", 0, "1")}).substr(4);
    try {
        ReadVersionList(bytes);
        FAIL() << "accepted";
    } catch (const Error& e) {
        EXPECT_THAT(e.what(), HasSubstr("2000000 records, more than the 500000"));
    }
}

}  // namespace
}  // namespace reef::test
