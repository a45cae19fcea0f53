/*
 * Checks that a file written through AtomicFile or WriteFileAtomically either replaces its target
 * as a whole or leaves it as it was. The tests write into a temporary folder and read the target
 * back; counting the folder's entries also reveals a temporary file left beside it. The last test
 * covers files whose sync is put off until a later SyncFiles call.
 */
#include "engine/io/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/base/error.h"
#include "tests/support/disk_full.h"
#include "tests/support/temp_dir.h"

namespace reef {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;

// Counts direct children only, so a subfolder counts as one entry whatever it holds.
std::size_t EntriesIn(const fs::path& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) ++n;
    return n;
}

TEST(AtomicFileTest, ReplacesTheTargetOnlyOnCommit) {
    TempDir dir;
    const auto target = dir.Write("out.bin", "old");
    {
        AtomicFile file(target);
        file.Write("new ");
        file.Write("bytes");
        // Bytes written before the commit must not show under the target's name.
        EXPECT_EQ(ReadFile(target), "old");
        file.Commit();
        // Both writes add up: 4 bytes of "new " and 5 of "bytes".
        EXPECT_EQ(file.written(), 9u);
    }
    EXPECT_EQ(ReadFile(target), "new bytes");
    EXPECT_EQ(EntriesIn(dir.path()), 1u);

    {  // dropped without a commit: nothing changes, nothing is left behind
        AtomicFile file(target);
        file.Write("abandoned");
    }
    EXPECT_EQ(ReadFile(target), "new bytes");
    EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(AtomicFileTest, AFullDiskLeavesTheOldFileAndNoTemporaryFile) {
    TempDir dir;
    const auto target = dir.Write("big.bin", "old");
    {
        // The limit of 64 KiB is far below the 1 MiB written, so the write fails partway. The
        // scope ends the limit before the folder is inspected.
        test::DiskFull full(64 * 1024);
        try {
            WriteFileAtomically(target, std::string(1 << 20, 'x'));
            FAIL() << "the write should fail";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("cannot write '" + target.string() + "'"),
                      std::string::npos)
                << e.what();
        }
    }
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(AtomicFileTest, CreatesFoldersAndRefusesWhatItCannotWrite) {
    TempDir dir;
    WriteFileAtomically(dir / "a/b/c.txt", "deep");
    EXPECT_EQ(ReadFile(dir / "a/b/c.txt"), "deep");
    // The target is a folder: the rename fails and the folder stays.
    fs::create_directories(dir / "folder/inside");
    EXPECT_THROW(WriteFileAtomically(dir / "folder", "x"), Error);
    EXPECT_TRUE(fs::is_directory(dir / "folder/inside"));
    // The two entries are "a" and "folder"; a third would be a temporary file left by the failed
    // rename.
    EXPECT_EQ(EntriesIn(dir.path()), 2u);
}

// Deferred files are in place at commit and made durable as a batch; a file that cannot be
// synced fails the batch with its name.
TEST(AtomicFileTest, DeferredFilesAreSyncedAsABatch) {
    TempDir dir;
    std::vector<fs::path> files;
    for (const char* name : {"a.txt", "sub/b.txt"}) {
        fs::create_directories((dir / name).parent_path());
        AtomicFile file(dir / name, AtomicFile::Sync::Later);
        file.Write(name);
        file.Commit();
        files.push_back(dir / name);
        EXPECT_EQ(ReadFile(dir / name), name);
    }
    EXPECT_NO_THROW(SyncFiles(files));
    // The other files have just synced without error, so only this one, which was never written,
    // can cause the failure.
    files.push_back(dir / "gone.txt");
    try {
        SyncFiles(files);
        FAIL() << "a missing file should fail the sync";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("gone.txt"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace reef
