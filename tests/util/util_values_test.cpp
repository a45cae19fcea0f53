/*
 * Checks the value helpers of Util: rounding, number and size text, regular expressions, time
 * stamps, countdowns, device state and language choice. Most tests walk a table of inputs with
 * exact results and print the input when a row fails. The later ones set static engine state, such
 * as the scene list, network state or saved preferences, and then ask Util what it makes of it.
 * Plain tests have no fixture to tidy up, so those that fill the world, load scenes, install a URL
 * opener or request a quit undo that themselves.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/scene_manager.h"
#include "engine/assets/templates.h"
#include "engine/base/error.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/io/prefs.h"
#include "engine/ui/ui_graphic.h"
#include "tests/startup/startup_fixture.h"
#include "tests/support/log_recorder.h"
#include "tests/support/temp_dir.h"
#include "util/util.h"

namespace reef {
namespace {

using ::testing::HasSubstr;

TEST(UtilValuesTest, WholeNumbersRoundHalvesToEven) {
    struct Case {
        double value;
        std::int32_t expected;
    };
    // A half goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The range is judged after
    // rounding: -2147483648.5 lies below the 32-bit minimum but rounds to it and is accepted,
    // while 2147483647.5 further down rounds to 2147483648 and throws.
    const Case cases[] = {{2.5, 2},
                          {3.5, 4},
                          {-2.5, -2},
                          {-3.5, -4},
                          {0.49, 0},
                          {0.51, 1},
                          {7.0, 7},
                          {-0.5, 0},
                          {2147483647.0, 2147483647},
                          {-2147483648.5, -2147483648}};
    for (const auto& c : cases) {
        EXPECT_EQ(Util::Int(c.value), c.expected) << c.value;
        EXPECT_EQ(Util::Long(c.value), c.expected) << c.value;
    }
    EXPECT_EQ(Util::Long(1099511627776.5), 1099511627776);  // 2^40 + 0.5: even
    // Here the whole part is odd, so the same half goes up.
    EXPECT_EQ(Util::Long(1099511627777.5), 1099511627778);

    // Numeric text.
    struct Text {
        const char* text;
        std::int64_t expected;
    };
    // Text may carry blanks around it, a sign, a fraction or an exponent, and its halves follow
    // the same rule as numbers.
    const Text texts[] = {{"42", 42}, {"  -7 ", -7}, {"+3", 3},
                          {"2.5", 2}, {"3.5", 4},    {"1e3", 1000}};
    for (const auto& t : texts) {
        EXPECT_EQ(Util::Int(t.text), t.expected) << t.text;
        EXPECT_EQ(Util::Long(t.text), t.expected) << t.text;
    }
    // This is 2^53 + 1. Going through a double would give 9007199254740992, so whole-number text
    // has to be parsed as an integer.
    EXPECT_EQ(Util::Long("9007199254740993"), 9007199254740993);  // not a double: exact

    // Out of range or not a number.
    EXPECT_THROW(Util::Int(2147483647.5), Error);  // rounds to 2^31
    EXPECT_THROW(Util::Int("3000000000"), Error);
    EXPECT_THROW(Util::Int(std::nan("")), Error);
    // The 64-bit maximum is about 9.22e18, just below this value.
    EXPECT_THROW(Util::Long(9.3e18), Error);
    EXPECT_THROW(Util::Long("99999999999999999999"), Error);
    // The whole text has to be a decimal number: a valid start as in 12abc is not enough, and
    // blank text is an error, not zero.
    for (const char* bad : {"", "  ", "abc", "12abc", "0x10", "nan", "1,5"})
        EXPECT_THROW(Util::Int(bad), Error) << bad;
}

TEST(UtilValuesTest, FloatKeepsTwoDecimalsHalvesToEven) {
    struct Case {
        double value;
        float expected;
    };
    // 0.125 and 0.375 are exact in binary, so they are true halves at the second decimal: 12.5
    // hundredths become 12, and 37.5 become 38. 1.996 is 199.6 hundredths and becomes 2.
    const Case cases[] = {{1.234, 1.23f}, {0.125, 0.12f}, {0.375, 0.38f}, {-0.125, -0.12f},
                          {2.0, 2.0f},    {1.996, 2.0f},  {0.0, 0.0f},    {-1.239, -1.24f}};
    for (const auto& c : cases) EXPECT_EQ(Util::Float(c.value), c.expected) << c.value;
    EXPECT_EQ(Util::Float(" 3.14159 "), 3.14f);
    EXPECT_EQ(Util::Float(1e300), float(1e300));  // no fraction left to round
    EXPECT_THROW(Util::Float("x"), Error);
}

TEST(UtilValuesTest, RandomStaysInItsRange) {
    for (int i = 0; i < 200; ++i) {
        const int n = Util::Random(-3, 4);
        EXPECT_GE(n, -3);
        EXPECT_LT(n, 4);
        // The float form may return its upper bound, unlike the integer form, hence the different
        // comparison below.
        const float f = Util::Random(0.5f, 0.75f);
        EXPECT_GE(f, 0.5f);
        EXPECT_LE(f, 0.75f);
        EXPECT_EQ(Util::Random(1, 2), 1);  // max is exclusive
    }
    // An empty range returns its bound instead of failing.
    EXPECT_EQ(Util::Random(5, 5), 5);
    EXPECT_EQ(Util::Random(2.5f, 2.5f), 2.5f);
}

TEST(UtilValuesTest, UidAndAddresses) {
    // The part after the last underscore is returned: the whole text if there is none, and nothing
    // if the text ends in one.
    EXPECT_EQ(Util::Uid("guest_abc_123"), "123");
    EXPECT_EQ(Util::Uid("123"), "123");
    EXPECT_EQ(Util::Uid("abc_"), "");
    // The lowest byte is printed first. 127 + 2^24 has the bytes 127, 0, 0, 1 from low to high,
    // and 0xC0A80001 has 1, 0, 168, 192.
    EXPECT_EQ(Util::IP2String(127 + (std::int64_t{1} << 24)), "127.0.0.1");
    EXPECT_EQ(Util::IP2String(0xC0A80001), "1.0.168.192");
    EXPECT_EQ(Util::IP2String(-1), "255.255.255.255");
}

TEST(UtilValuesTest, Int32ToBytesWritesLittleEndianInsideTheArray) {
    std::vector<std::uint8_t> small{9, 9, 9};
    // An array shorter than four bytes is answered with false, while a bad index into a long
    // enough one throws. Both leave the data alone.
    EXPECT_FALSE(Util::Int32ToBytes(1, small));
    EXPECT_EQ(small, (std::vector<std::uint8_t>{9, 9, 9}));

    std::vector<std::uint8_t> data(6, 0);
    EXPECT_TRUE(Util::Int32ToBytes(0x01020304, data));
    EXPECT_EQ(data, (std::vector<std::uint8_t>{4, 3, 2, 1, 0, 0}));
    // -2 is 0xfffffffe, stored low byte first as fe ff ff ff. Index 2 is the last one allowed
    // here, since 2 + 4 reaches exactly the end of six bytes.
    EXPECT_TRUE(Util::Int32ToBytes(-2, data, 2));
    EXPECT_EQ(data, (std::vector<std::uint8_t>{4, 3, 0xfe, 0xff, 0xff, 0xff}));

    // An index that would write past either end is refused and writes nothing.
    for (int index : {3, 6, -1, std::numeric_limits<std::int32_t>::max()}) {
        EXPECT_THROW(Util::Int32ToBytes(7, data, index), Error) << index;
        EXPECT_EQ(data, (std::vector<std::uint8_t>{4, 3, 0xfe, 0xff, 0xff, 0xff}));
    }
}

TEST(UtilValuesTest, SizesMoneyAndBytesAsText) {
    struct Unit {
        std::int64_t size;
        std::int32_t kb;
        const char* mb;
    };
    // Kilobytes are cut, not rounded: 104857 / 1024 is 102.4 and gives 102. Megabytes are rounded
    // to one decimal and never shown below 0.1. The step from 1.0 to 1.1 lies at 1.05 * 1048576 =
    // 1101004.8, between the two neighbouring rows.
    const Unit units[] = {
        {0, 0, "0.1"},          {1023, 0, "0.1"},       {1024, 1, "0.1"},
        {104857, 102, "0.1"},   {1572864, 1536, "1.5"}, {10485760, 10240, "10.0"},
        {1101004, 1075, "1.0"}, {1101005, 1075, "1.1"}, {5000000000, 4882812, "4768.4"}};
    for (const auto& u : units) {
        EXPECT_EQ(Util::ToByteUnit(u.size), u.kb) << u.size;
        EXPECT_EQ(Util::ToByteUnitFormat(u.size), u.mb) << u.size;
    }

    EXPECT_EQ(Util::FormatForMoney(std::int64_t{1234567}), "1,234,567");
    EXPECT_EQ(Util::FormatForMoney(std::int64_t{0}), "0");
    EXPECT_EQ(Util::FormatForMoney(std::int64_t{-1234}), "-1,234");
    // Halves go up here, unlike in Int: rounding to even would give 1,234.
    EXPECT_EQ(Util::FormatForMoney(1234.5), "1,235");
    EXPECT_EQ(Util::FormatForMoney(999.4), "999");

    test::LogRecorder logged;
    // The length of 3 keeps the leading zero byte, and each byte prints as two upper-case hex
    // digits.
    Util::PrintBytes(std::string_view("\x00\xff\xa1", 3), "bytes: ");
    EXPECT_EQ(logged.Messages(), std::vector<std::string>{"bytes: 00FFA1"});
}

TEST(UtilValuesTest, RegularExpressions) {
    struct Case {
        const char* pattern;
        std::optional<std::string_view> value;
        bool matches;
    };
    // A pattern may match anywhere in the value, which is why the first row passes and the
    // anchored second one does not. In the last row the literal is split so that the b is not read
    // as another digit of the hex escape.
    const Case cases[] = {
        {"\\d+", "ab12", true},
        {"^\\d+$", "ab12", false},
        {".*", "   ", false},  // blank values never match
        {".*", std::nullopt, false},
        {".*", "\t\n", false},
        {"^\\w+$", "中文abc", true},    // letters beyond ASCII
        {"^[\\w-.]+$", "a-b.c", true},  // a hyphen after \w is a plain one
        {"^[\\w-.]+$", "a,b", false},
        {"^[^\\d-x]+$", "abc", true},
        {"^[\\w-]+$", "a-b", true},
        {"b",
         std::string_view("a\xff"
                          "b",
                          3),
         true},  // bytes that are not UTF-8
    };
    for (const auto& c : cases)
        EXPECT_EQ(Util::CheckIsFormat(c.pattern, c.value), c.matches)
            << c.pattern << " " << c.value.value_or("<none>");

    struct Url {
        const char* value;
        bool matches;
    };
    // The scheme is optional and a blank in the path is accepted, but a bare host without a dot is
    // not.
    const Url urls[] = {{"http://www.example.com/a b?x=1&y=%20", true},
                        {"example.com", true},
                        {"sub-domain.example.cn/path", true},
                        {"localhost", false},
                        {"not a url", false},
                        {"   ", false}};
    for (const auto& u : urls) EXPECT_EQ(Util::CheckIsUrlFormat(u.value), u.matches) << u.value;

    try {
        Util::CheckIsFormat("(ab", "ab");
        ADD_FAILURE() << "a malformed pattern must throw";
    } catch (const Error& e) {
        EXPECT_THAT(e.what(), HasSubstr("(ab"));
    }
    // A pattern that backtracks without end on the value stops with an error.
    EXPECT_THROW(Util::CheckIsFormat("(a+)+$", std::string(40, 'a') + "!"), Error);
}

// Sets TZ for a scope.
class TimeZone {
public:
    // The old value is copied before setenv, which may invalidate the pointer that getenv
    // returned. The tzset calls make the C library take up the new zone.
    explicit TimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~TimeZone() {
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was not set at all, so that the destructor removes the variable again.
    std::optional<std::string> old_;
};

// Takes calendar numbers and shifts them to what std::tm stores: years since 1900 and months from
// 0, so 2020 and 1 become 120 and 0.
std::tm Date(int year, int month, int day, int hour = 0, int min = 0, int sec = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = min;
    tm.tm_sec = sec;
    return tm;
}

TEST(UtilTimeTest, ClockAndLocalStamps) {
    using namespace std::chrono;
    // The call is bracketed by two clock readings instead of being compared with one fixed moment.
    const auto before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const std::int64_t now = Util::GetTime();
    const auto after = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    EXPECT_GE(now, before);
    EXPECT_LE(now, after + 1);
    const std::string text = Util::GetTimeString();
    EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos);
    // Read after the numeric stamp, so it may be later but not earlier.
    EXPECT_GE(std::stoll(text), now);

    {
        TimeZone utc("UTC0");
        EXPECT_EQ(Util::Time2Stamp(Date(1970, 1, 2)), 86400);
        // Midnight that day is 1577836800, and the 30 seconds are added to it.
        EXPECT_EQ(Util::Time2Stamp(Date(2020, 1, 1, 0, 0, 30)), 1577836830);
    }
    {
        TimeZone china("CST-8");  // UTC+8: the epoch is 08:00 local
        EXPECT_EQ(Util::Time2Stamp(Date(1970, 1, 1, 8)), 0);
        EXPECT_EQ(Util::Time2Stamp(Date(2020, 1, 1, 8)), 1577836800);
    }
}

TEST(UtilTimeTest, TimerWritesOnEveryCall) {
    // Claimed before the game object is made, because this plain test has no fixture to do it.
    MainThread::Claim();
    Time::Reset(std::make_shared<ManualClock>());
    auto* text = GameObject::Create("timer")->AddComponent<Text>();
    text->text = "unchanged";
    Loop::Step(1.0 / 30);  // a normal frame: the countdown still changes
    // The text shows one second less than the argument: 125 becomes 124, which is 2 * 60 + 4.
    // Minutes do not carry into hours, so 3601 becomes 3600 and reads 60:00.
    Util::Timer(125, text);
    EXPECT_EQ(text->text, "02:04");
    Util::Timer(1, text);
    EXPECT_EQ(text->text, "00:00");
    Util::Timer(3601, text);
    EXPECT_EQ(text->text, "60:00");
    Util::Timer(5, nullptr);  // no text: nothing
    World::Get().Clear();
}

TEST(UtilDeviceTest, NetworkSceneAndApplication) {
    using R = NetworkReachability;
    struct Case {
        R reach;
        bool available, wifi;
    };
    for (auto c :
         {Case{R::NotReachable, false, false}, Case{R::ReachableViaCarrierDataNetwork, true, false},
          Case{R::ReachableViaLocalAreaNetwork, true, true}}) {
        Application::SetInternetReachability(c.reach);
        EXPECT_EQ(Util::NetAvailable(), c.available) << int(c.reach);
        EXPECT_EQ(Util::IsWifi(), c.wifi) << int(c.reach);
    }
    Application::SetInternetReachability(R::ReachableViaLocalAreaNetwork);

    MainThread::Claim();
    EXPECT_EQ(Util::SceneName(), "");
    SceneManager::SetStartSceneName("main");  // a host's own start scene, before any load
    EXPECT_EQ(Util::SceneName(), "main");
    Resources::AddBuiltin("Scenes/Test/Hall", R"({"name":"HallRoot"})");
    SceneManager::SetSceneList({"Scenes/Test/Boot", "Scenes/Test/Hall"});
    // Index 1 picks the second entry of the list. The reported name is the last element of that
    // path, Hall, and not the name of the root object, HallRoot.
    SceneManager::LoadScene(1);
    EXPECT_EQ(Util::SceneName(), "Hall");
    SceneManager::Reset();
    World::Get().Clear();

    std::vector<std::string> opened;
    Util::urlOpener = [&](const std::string& url) { opened.push_back(url); };
    Util::OpenUrl("https://example.com/?a=1");
    // The opener refers to the local vector, so it has to be removed before the vector goes out of
    // scope.
    Util::urlOpener = nullptr;
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/?a=1"});

    Util::ApplicationQuit();
    EXPECT_TRUE(Application::quitRequested());
    // The quit request is a flag that stays up until it is reset, so it would otherwise still be
    // seen by a later test.
    Application::ResetQuit();
}

class UtilLanguageTest : public test::StartupTest {};

TEST_F(UtilLanguageTest, StoredChoiceThenChineseSystemLanguagesThenEnglish) {
    struct Case {
        SystemLanguage system;
        const char* expected;
    };
    const SystemLanguage japanese = SystemLanguage(22);
    // The simplified and traditional variants map to names of their own; the plain Chinese value
    // falls back to English like the rest.
    for (auto c : {Case{japanese, "English"}, Case{SystemLanguage::English, "English"},
                   Case{SystemLanguage::Chinese, "English"},
                   Case{SystemLanguage::ChineseSimplified, "ChineseSimplified"},
                   Case{SystemLanguage::ChineseTraditional, "ChineseTraditional"}}) {
        Application::SetSystemLanguage(c.system);
        EXPECT_EQ(Util::GetCurrentLanguage(), c.expected) << int(c.system);
    }
    // A stored choice comes before the system language and is returned as it stands.
    CryptoPrefs::SetString("cur_language_save_key", "Thai");
    Application::SetSystemLanguage(japanese);
    EXPECT_EQ(Util::GetCurrentLanguage(), "Thai");
    CryptoPrefs::SetString("cur_language_save_key", "");
    EXPECT_EQ(Util::GetCurrentLanguage(), "English");
    // Puts the static system language back to English for whatever runs next.
    Application::SetSystemLanguage(SystemLanguage::English);
}

}  // namespace
}  // namespace reef
