/*
 * Checks that JSON text nested too deeply is turned away by a scan of the text before it is
 * parsed. One test sends the same deep text through four asset readers; the other probes the scan
 * at its exact limit and checks that values quoted in messages are shortened.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/assets/asset.h"
#include "engine/assets/asset_manifest.h"
#include "engine/assets/material.h"
#include "engine/assets/template_asset.h"
#include "engine/base/json_limits.h"

namespace reef {
namespace {

using ::testing::HasSubstr;

// Nested(2, "1") gives "[[1]]": depth counts the arrays, and brackets inside the inner text add to
// it.
std::string Nested(int depth, std::string_view inner = "") {
    return std::string(std::size_t(depth), '[') + std::string(inner) +
           std::string(std::size_t(depth), ']');
}

TEST(JsonDepthTest, DeepTextIsRefusedBeforeParsingByEveryAssetReader) {
    // 100,000 levels: printing or copying such a value recursively overflows the stack.
    const std::string deep = R"({"properties": {"_Color": )" + Nested(100000) + "}}";
    using Reader = std::function<bool(const std::string&, std::string*)>;
    // The parsers return different types, so the lambdas reduce them to success or failure and one
    // loop can check them all.
    const std::pair<const char*, Reader> readers[] = {
        {"material", [](auto& t, auto* e) { return bool(Material::Parse("m", t, e)); }},
        {"template", [](auto& t, auto* e) { return bool(TemplateAsset::Parse("t", t, e)); }},
        {"data", [](auto& t, auto* e) { return bool(DataAsset::Parse("d", t, e)); }},
        {"manifest", [](auto& t, auto* e) { return bool(AssetBundleManifest::Parse("s", t, e)); }},
    };
    for (const auto& [what, read] : readers) {
        std::string error;
        EXPECT_FALSE(read(deep, &error)) << what;
        EXPECT_THAT(error, HasSubstr("nested deeper than")) << what;
    }
}

TEST(JsonDepthTest, TheLimitCountsBracketsOutsideStringsOnly) {
    // The object case lands exactly on the limit: one outer brace, kMaxJsonDepth - 2 arrays and
    // the inner pair of braces. It shows that braces and square brackets share one count. In the
    // string case the real depth is 1, whatever the string holds.
    const std::pair<std::string, bool> cases[] = {
        {Nested(kMaxJsonDepth), true},
        {Nested(kMaxJsonDepth + 1), false},
        {"[\"" + std::string(10000, '[') + "\\\"[\"]", true},  // in a string, escaped quote too
        {"{\"a\": " + Nested(kMaxJsonDepth - 2, "{}") + "}", true},
    };
    for (const auto& [text, ok] : cases) {
        EXPECT_EQ(JsonDepthError(text).empty(), ok) << text.substr(0, 40);
        if (ok) {
            EXPECT_NO_THROW(ParseJson(text));
        }
    }
    // Values in messages are never printed whole.
    EXPECT_EQ(DescribeJson(ParseJson(Nested(400, "1"))), "an array");
    EXPECT_EQ(DescribeJson(nlohmann::json(std::string(1000, 'x'))),
              "\"" + std::string(40, 'x') + "\"...");
    EXPECT_EQ(DescribeJson(nlohmann::json(2.5)), "2.5");
}

}  // namespace
}  // namespace reef
