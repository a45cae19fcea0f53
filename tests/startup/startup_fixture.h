/*
 * Gives each start-up test its own settings, folders, prefs store and log recorder on top of the
 * plain engine fixture. SetUp goes from the engine to the paths, then to prefs and their key, and
 * registers the start-up types last. TearDown clears the scene while prefs are still open, then
 * closes them.
 */
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/app_const.h"
#include "crypto/base64.h"
#include "crypto/crypto_prefs.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/io/prefs.h"
#include "log/log.h"
#include "startup/register_startup.h"
#include "tests/support/engine_test.h"
#include "tests/support/log_recorder.h"
#include "tests/support/temp_dir.h"

namespace reef::test {

// A random key and vector for one test run.
inline void ConfigureThrowawayPrefsKey() {
    std::random_device rd;
    std::string key(32, ' '), iv(16, ' ');
    // The string holds 36 characters, so the remainder (0 to 35) always picks one of them.
    for (auto& c : key) c = "0123456789abcdefghijklmnopqrstuvwxyz"[rd() % 36];
    // The vector may hold any byte value, zero included, which is why it is passed on as Base64.
    for (auto& c : iv) c = char(rd() & 0xff);
    CryptoPrefs::Configure(key, Base64Encode(iv));
}

// A host with fresh folders, a throwaway prefs key and a recorder of engine-log messages.
class StartupTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        AppConst::ResetToDefaults();
        Application::SetStreamingAssetsPath((dir / "game/StreamingAssets").string());
        Application::SetPersistentDataPath((dir / "persistent").string());
        PlayerPrefs::Open((dir / "persistent/prefs.sqlite3").string());
        ConfigureThrowawayPrefsKey();
        RegisterStartup();
    }
    void TearDown() override {
        EngineTest::TearDown();
        // The database lies inside `dir`, so it is closed here, before `dir` is destroyed along
        // with the fixture.
        PlayerPrefs::Close();
        AppConst::ResetToDefaults();
    }
    std::vector<std::string> Errors() const { return logged.Errors(); }

    TempDir dir;
    LogRecorder logged;
};

}  // namespace reef::test
