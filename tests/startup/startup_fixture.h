#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/app_const.h"
#include "crypto/crypto_prefs.h"
#include "engine/application.h"
#include "engine/debug.h"
#include "engine/prefs.h"
#include "engine/time.h"
#include "engine/world.h"
#include "log/log.h"
#include "startup/builtin_templates.h"
#include "tests/support/temp_dir.h"

namespace reef::test {

// A host with fresh folders, a throwaway prefs key and a recorder of engine-log messages.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainThread::Claim();
        Time::Reset(std::make_shared<ManualClock>());
        AppConst::ResetToDefaults();
        Application::SetStreamingAssetsPath((dir / "game/StreamingAssets").string());
        Application::SetPersistentDataPath((dir / "persistent").string());
        PlayerPrefs::Open((dir / "persistent/prefs.sqlite3").string());
        CryptoPrefs::Configure("0123456789abcdef0123456789abcdef", "AAECAwQFBgcICQoLDA0ODw==");
        RegisterStartup();
        listener = Debug::AddMainThreadListener(
            [this](const std::string& m, const std::string&, LogType t) { logged.push_back({t, m}); });
    }
    void TearDown() override {
        Debug::RemoveListener(listener);
        World::Get().Clear();
        PlayerPrefs::Close();
        AppConst::ResetToDefaults();
    }
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (auto& [t, m] : logged)
            if (t == LogType::Error) out.push_back(m);
        return out;
    }

    TempDir dir;
    int listener = 0;
    std::vector<std::pair<LogType, std::string>> logged;
};

}  // namespace reef::test
