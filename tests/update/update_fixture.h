/*
 * Shared ground for the update tests: builders for version list records and a fixture that points
 * the engine's folders into a temporary directory. SetUp fixes the settings first and then asks
 * DataFolders for the paths, which the helpers use to place files and lists.
 */
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/app_const.h"
#include "core/data_folders.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "install/file_entity.h"
#include "tests/support/engine_test.h"
#include "tests/support/log_recorder.h"
#include "tests/support/temp_dir.h"
#include "update/version_list.h"

namespace reef::test {

// The defaults give a record that ParseVersion accepts: 32 hex digits and a size that fits its
// range.
inline FileEntity Rec(std::string name, std::int32_t module, std::string check,
                      std::string md5 = std::string(32, '0'), std::int64_t size = 10) {
    FileEntity e;
    e.fileName = std::move(name);
    e.module = module;
    e.check = std::move(check);
    e.md5 = std::move(md5);
    e.size = size;
    // The end is inclusive, so size 10 gives endPos 9. Zero or negative sizes leave endPos at its
    // default.
    if (size > 0) e.endPos = std::uint32_t(size - 1);  // bytes that agree with the size
    return e;
}

inline std::vector<std::string> Names(const std::vector<FileEntity>& list) {
    std::vector<std::string> out;
    for (auto& e : list) out.push_back(e.fileName);
    return out;
}

// Fresh data and zip folders under a temporary persistent folder (UpdateMode on), and a
// recorder of the engine log.
class UpdateTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        AppConst::ResetToDefaults();
        AppConst::UpdateMode = true;
        Application::SetPlatform(RuntimePlatform::LinuxPlayer);
        Application::SetPersistentDataPath((dir / "persistent").string());
        // Read only after the mode, platform and persistent path are set, so that the paths
        // reflect them.
        data = DataFolders::DataPath();
        zips = DataFolders::DataZipPath();
    }
    void TearDown() override {
        EngineTest::TearDown();
        // These settings are static and outlive the test; without the reset, an Environment of
        // "PROD" would carry over into the next one.
        AppConst::ResetToDefaults();
    }
    std::filesystem::path Data(const std::string& name) const { return data / name; }
    std::filesystem::path Zip(const std::string& name) const { return zips / name; }
    void Put(const std::filesystem::path& p, const std::string& content) const {
        std::filesystem::create_directories(p.parent_path());
        // Write takes a path relative to the temporary directory, so p has to lie under it.
        dir.Write(std::filesystem::relative(p, dir.path()).string(), content);
    }
    void PutList(const std::string& name, const std::vector<FileEntity>& list) const {
        Put(Data(name), WriteVersionList(list));
    }

    TempDir dir;
    std::filesystem::path data, zips;
    LogRecorder log;
};

}  // namespace reef::test
