// What the version check's tests share: settings of a desktop player at version 2.0.0 with the
// version answer's DES key, and version entries written as key/value pairs.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "core/app_const.h"
#include "crypto/des_encrypt.h"
#include "engine/core/application.h"
#include "tests/support/engine_test.h"
#include "tests/support/temp_dir.h"
#include "update/register_update.h"
#include "update/version_answer.h"

namespace reef::test {

inline constexpr const char* kKey = "k3yTest8";

inline std::string Enc(const std::string& plain) {
    return DESEncrypt::encrypt(plain);
}

// An entry from key/value pairs.
inline Version::VersionEntry E(std::initializer_list<std::pair<std::string, std::string>> values) {
    Version::VersionEntry e;
    for (const auto& [k, v] : values) {
        if (k == "version")
            e.version = v;
        else if (k == "url")
            e.url = v;
        else if (k == "hotres_url_low")
            e.hotres_url_low = v;
        else if (k == "clientIp")
            e.clientIp = v;
        else if (k == "down_type")
            e.down_type = v;
        else if (k == "down_merge")
            e.down_merge = v;
        else if (k == "force_update")
            e.force_update = v;
        else if (k == "size")
            e.size = v;
        else if (k == "apkurl")
            e.apkurl = v;
        else
            ADD_FAILURE() << k;
    }
    return e;
}

class VersionSettingsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        AppConst::ResetToDefaults();
        AppConst::UpdateMode = true;
        AppConst::Version = "2.0.0";
        AppConst::VersionFlag = "Default";
        Application::SetPlatform(RuntimePlatform::LinuxPlayer);
        Application::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
        Application::SetPersistentDataPath((tmp / "persistent").string());
        SystemInfo::astcSupported = true;
        DESEncrypt::KEY = kKey;
        RegisterUpdate();
    }
    void TearDown() override {
        EngineTest::TearDown();
        AppConst::ResetToDefaults();
        DESEncrypt::KEY.clear();
        SystemInfo::astcSupported = false;
        Application::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
        Application::SetPlatform(RuntimePlatform::LinuxPlayer);
    }

    TempDir tmp;
};

}  // namespace reef::test
