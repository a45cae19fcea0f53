/*
 * Checks the JSON text that a PostForm produces from its pairs: their order, the conversion of
 * values to strings, escaping, and forms inside forms. The escaping and nesting tests also read
 * the text back with a separate JSON parser, so a mistake shared by the form and the expected
 * string would still be noticed.
 */
#include "platform/post_form.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace reef {
namespace {

TEST(PostFormTest, TextFormKeepsInsertionOrderAndReplacesInPlace) {
    PostForm form;
    EXPECT_EQ(form.ToString(), "{}");
    form.Add("a", "x");
    form.Add("b", std::string("y"));
    EXPECT_EQ(form.ToString(), R"({"a":"x","b":"y"})");

    form.Add("a", "z");  // replaced, keeps its place
    form.Add("n", 42);
    form.Add("neg", std::int64_t{-7});
    form.Add("t", true);
    form.Add("f", false);
    form.Add("p", RuntimePlatform::WindowsPlayer);
    // Every value comes out as a JSON string, whatever type was added; the platform is written as
    // its enumerator name.
    EXPECT_EQ(
        form.ToString(),
        R"({"a":"z","b":"y","n":"42","neg":"-7","t":"True","f":"False","p":"WindowsPlayer"})");
    // Eight calls to Add but seven pairs, since the second "a" replaced the first.
    EXPECT_EQ(form.size(), 7u);

    form.Clean();
    EXPECT_EQ(form.ToString(), "{}");
}

// Keys and values that would break the object are escaped; the text always parses back to
// the pairs that were added.
TEST(PostFormTest, SpecialCharactersAreEscapedAsJson) {
    struct Case {
        std::string key, value, text;
    };
    // The control and nul cases pass an explicit length, because building a string from a plain
    // literal would stop at the zero byte and lose the "b" after it. The byte 0x7f is expected in
    // escaped form as well.
    const Case cases[] = {
        {"plain", "中文 text/?&=", R"({"plain":"中文 text/?&="})"},
        {"q\"k", "say \"hi\"", R"({"q\"k":"say \"hi\""})"},
        {"path", "C:\\dir\\", R"({"path":"C:\\dir\\"})"},
        {"lines", "a\nb\r\tc", R"({"lines":"a\nb\r\tc"})"},
        {"ctl", std::string("\x01\x1f\x7f", 3), R"({"ctl":"\u0001\u001f\u007f"})"},
        {"nul", std::string("a\0b", 3), R"({"nul":"a\u0000b"})"},
    };
    for (const auto& c : cases) {
        PostForm form;
        form.Add(c.key, c.value);
        EXPECT_EQ(form.ToString(), c.text) << c.key;
        const auto parsed = nlohmann::json::parse(form.ToString());
        // An assertion, because at() below would throw on anything but an object.
        ASSERT_TRUE(parsed.is_object()) << c.key;
        EXPECT_EQ(parsed.at(c.key).get<std::string>(), c.value) << c.key;
    }
}

TEST(PostFormTest, NestedFormIsStoredAsItsText) {
    PostForm inner;
    inner.Add("a", "x");
    PostForm outer;
    outer.Add("inner", inner);
    // The inner form is a string, not a nested object, so a reader has to parse twice to reach
    // "x".
    EXPECT_EQ(outer.ToString(), R"({"inner":"{\"a\":\"x\"}"})");
    const auto parsed = nlohmann::json::parse(outer.ToString());
    EXPECT_EQ(parsed.at("inner").get<std::string>(), inner.ToString());
}

}  // namespace
}  // namespace reef
