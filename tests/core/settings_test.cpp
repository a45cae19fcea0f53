#include "core/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/base/error.h"

namespace reef {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Broken texts are refused with an error naming the file; the error never quotes the text (a
// value may be a key) and the settings already loaded stay.
TEST(SettingsTest, BrokenTextIsRefusedWithoutQuotingItAndTheOldSettingsStay) {
    Settings::LoadText(R"({"DESEncrypt.KEY": "oldvalue"})", "settings.json");
    for (const char* text :
         {R"({"DESEncrypt.KEY": "s3cretKY)", R"({"DESEncrypt.KEY": "s3cretKY", )",
          R"({"DESEncrypt.KEY": "s3cretKY", "n": 1e99999})",
          R"({"DESEncrypt.KEY": "s3cretKY" "n"})"}) {
        try {
            Settings::LoadText(text, "deploy.json");
            ADD_FAILURE() << text;
        } catch (const Error& e) {
            EXPECT_THAT(e.what(), HasSubstr("\"deploy.json\" is not valid JSON")) << text;
            EXPECT_THAT(e.what(), Not(HasSubstr("s3cret"))) << text;
        }
        EXPECT_EQ(Settings::Find("DESEncrypt.KEY"), "oldvalue") << text;
    }
    Settings::Clear();
}

}  // namespace
}  // namespace reef
