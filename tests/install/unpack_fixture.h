// Zip packages written with libarchive, and a fixture that runs update tasks on the worker pool.
#pragma once
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "crypto/digest.h"
#include "engine/core/component.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/io/thread_pool.h"
#include "install/base_enumerator.h"
#include "install/file_entity.h"
#include "install/thread_manager.h"
#include "tests/support/engine_test.h"
#include "tests/support/temp_dir.h"

namespace reef::test {

struct ZipEntry {
    enum class Kind { File, Folder, Link };
    std::string name;
    std::string data;  // a file's bytes, a link's target
    Kind kind = Kind::File;
    bool stored = false;  // no compression
};

inline ZipEntry Folder(std::string name) {
    return {std::move(name), "", ZipEntry::Kind::Folder};
}
inline ZipEntry Link(std::string name, std::string target) {
    return {std::move(name), std::move(target), ZipEntry::Kind::Link};
}

// Writes the entries, in order, as a zip file with UTF-8 names (deflate unless `stored`),
// creating its folder.
inline void WriteZip(const std::filesystem::path& zip, const std::vector<ZipEntry>& entries) {
    std::filesystem::create_directories(zip.parent_path());
    archive* a = archive_write_new();
    auto check = [&](int rc, const char* what) {
        if (rc < ARCHIVE_WARN) {
            const std::string e = std::string(what) + ": " + archive_error_string(a);
            archive_write_free(a);
            throw std::runtime_error(e);
        }
    };
    check(archive_write_set_format_zip(a), "zip format");
    check(archive_write_set_options(a, "zip:hdrcharset=UTF-8"), "options");
    check(archive_write_open_filename(a, zip.c_str()), "open");
    for (const ZipEntry& z : entries) {
        check(z.stored ? archive_write_zip_set_compression_store(a)
                       : archive_write_zip_set_compression_deflate(a),
              "compression");
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname_utf8(e, z.name.c_str());
        switch (z.kind) {
            case ZipEntry::Kind::File:
                archive_entry_set_filetype(e, AE_IFREG);
                archive_entry_set_size(e, la_int64_t(z.data.size()));
                break;
            case ZipEntry::Kind::Folder: archive_entry_set_filetype(e, AE_IFDIR); break;
            case ZipEntry::Kind::Link:
                archive_entry_set_filetype(e, AE_IFLNK);
                archive_entry_set_symlink_utf8(e, z.data.c_str());
                break;
        }
        archive_entry_set_perm(e, z.kind == ZipEntry::Kind::Folder ? 0755 : 0644);
        const int rc = archive_write_header(a, e);
        archive_entry_free(e);
        check(rc, z.name.c_str());
        if (z.kind == ZipEntry::Kind::File && !z.data.empty() &&
            archive_write_data(a, z.data.data(), z.data.size()) != la_ssize_t(z.data.size()))
            check(ARCHIVE_FATAL, z.name.c_str());
    }
    check(archive_write_close(a), "close");
    archive_write_free(a);
}

// libarchive converts entry times with mktime(), and glibc's mktime rewrites its cached zone
// name on every call while TZ is unset, under a lock of its own that ThreadSanitizer cannot see.
// Naming the default zone explicitly, once before any thread starts, makes those calls read-only.
inline const bool kZoneNamed = [] {
    ::setenv("TZ", ":/etc/localtime", 0);
    ::tzset();
    return true;
}();

struct TaskHost : Component {
    std::string TypeName() const override { return "TaskHost"; }
};

// Tasks run as routines on a scene object, frame by frame; their work goes to the real pool.
class UnpackTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ThreadPool::GetMaxThreads(workers_, completion_);
        cap_ = ThreadManager::MaxWorkerThreads;
    }
    void TearDown() override {
        EngineTest::TearDown();
        ThreadPool::Shutdown();
        ThreadPool::SetMaxThreads(workers_, completion_);
        ThreadManager::MaxWorkerThreads = cap_;
    }

    // Starts the task's routine on a scene object.
    static void Start(BaseEnumerator& task) {
        GameObject::Create("tasks")->AddComponent<TaskHost>()->StartCoroutine(task.Run());
    }
    // Starts the task's routine and steps frames until it has ended.
    static void RunToEnd(BaseEnumerator& task) {
        Start(task);
        WaitForEnd(task);
    }
    static void WaitForEnd(BaseEnumerator& task) {
        for (int i = 0; i < 20000 && !task.isFinish; ++i) {
            Loop::Step(0.02);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(task.isFinish) << "the task did not end";
    }

    // A package record: the zip at `zip`, unpacked into `into`, with the zip's own digest
    // unless one is given.
    static FileEntity Package(const std::filesystem::path& zip, const std::filesystem::path& into,
                              std::string md5 = {}) {
        FileEntity e;
        e.fileName = zip.filename().string();
        e.filePath = zip.string();
        e.savePath = into.string();
        std::error_code ec;
        e.md5 = !md5.empty() ? md5 : std::filesystem::exists(zip, ec) ? Md5FileHex(zip) : "";
        return e;
    }

    TempDir tmp;

private:
    int workers_ = 0, completion_ = 0;
    std::int32_t cap_ = 0;
};

}  // namespace reef::test
