/*
 * Checks that text which is broken JSON, or holds a number too large for a double, is refused with
 * an Error whose message names the given file.
 */
#include "platform/sdk_answers.h"

#include <gtest/gtest.h>

#include "engine/base/error.h"

namespace reef {
namespace {

TEST(SdkAnswersTest, TextThatIsNotJsonIsRefusedNamingTheFile) {
    for (const char* text : {"{", R"({"ads": {"n": 1e99999}})"}) {
        try {
            SdkAnswers::LoadText(text, "answers.json");
            ADD_FAILURE() << text;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("answers.json is not valid JSON"),
                      std::string::npos)
                << e.what();
        }
    }
}

}  // namespace
}  // namespace reef
