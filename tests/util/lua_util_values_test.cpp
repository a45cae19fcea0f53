#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/app_const.h"
#include "core/lua_core.h"
#include "engine/core/application.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/ui/lua_ui.h"
#include "tests/binding/binding_fixture.h"
#include "util/lua_util.h"
#include "util/util.h"

namespace reef {
namespace {

using ::testing::HasSubstr;

class LuaUtilValuesTest : public test::BindingTest {
protected:
    void SetUp() override {
        BindingTest::SetUp();
        lua::BindUi(L());
        BindCore(L());
        BindUtil(L());
    }
};

TEST_F(LuaUtilValuesTest, ConversionsAndFormats) {
    ExpectFacts(
        {"Util.Int(2.5) == 2",
         "Util.Int(3.5) == 4",
         "Util.Int('  -3.5 ') == -4",
         "Util.Int(true) == 1",
         "Util.Int(nil) == 0",
         "Util.Long('1e3') == 1000",
         "math.abs(Util.Float(0.125) - 0.12) < 1e-6",
         "math.abs(Util.Float('1.239') - 1.24) < 1e-6",
         "Util.Random(1, 2) == 1",
         "(function() local f = Util.Random(0.5, 0.75); return f >= 0.5 and f <= 0.75 end)()",
         "Util.Uid('guest_abc_123') == '123'",
         "Util.IP2String(127 + 2 ^ 24) == '127.0.0.1'",
         "Util.ToByteUnit(1023) == 0",
         "Util.ToByteUnitFormat(0) == '0.1'",
         "Util.ToByteUnitFormat(1572864) == '1.5'",
         "Util.FormatForMoney(1234567) == '1,234,567'",
         "Util.FormatForMoney(1234.5) == '1,235'",
         "Util.CheckIsFormat('\\\\d', '   ') == false",
         "Util.CheckIsFormat('\\\\d', 'a1') == true",
         "Util.CheckIsUrlFormat(nil) == false",
         "Util.CheckIsUrlFormat('http://www.example.com/x?y=1') == true",
         "Util.GetTime() > 1.7e12",
         "Util.GetTimeString():match('^%d+$') ~= nil"});
    {
        const char* old = std::getenv("TZ");
        const std::string saved = old ? old : "";
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
        ExpectFacts({"Util.Time2Stamp(os.date('*t', 86400 * 3 + 5)) == 86400 * 3 + 5",
                     "Util.Time2Stamp({year = 1970, month = 1, day = 2}) == 86400"});
        EXPECT_THAT(ErrorOf("Util.Time2Stamp({year = 1970})"), HasSubstr("month"));
        if (old)
            ::setenv("TZ", saved.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    EXPECT_THAT(ErrorOf("Util.Int('abc')"), HasSubstr("abc"));
    EXPECT_THAT(ErrorOf("Util.Int({})"), HasSubstr("not a number"));
    EXPECT_THAT(ErrorOf("Util.CheckIsFormat('(', 'x')"), HasSubstr("bad pattern"));

    // Lua strings cannot change: the written bytes are the second result.
    ExpectFacts(
        "local ok, bytes = Util.Int32ToBytes(258, '\\0\\0\\0\\0\\9')\n"
        "local short, same = Util.Int32ToBytes(1, 'abc')",
        {"ok == true", "bytes == '\\2\\1\\0\\0\\9'", "short == false", "same == 'abc'",
         "select(2, Util.Int32ToBytes(-1, '\\0\\0\\0\\0\\0', 1)) == '\\0\\255\\255\\255\\255'"});
    EXPECT_THAT(ErrorOf("Util.Int32ToBytes(1, '\\0\\0\\0\\0', 1)"), HasSubstr("no room"));
}

TEST_F(LuaUtilValuesTest, TimeDeviceAndLanguage) {
    Time::Reset(std::make_shared<ManualClock>());
    Application::SetInternetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    Loop::Step(1.0);
    ExpectFacts(
        "local go = GameObject.New('t'); txt = go:AddComponent(Text)\n"
        "Util.Timer(125, txt)",
        {"txt.text == '02:04'", "Util.NetAvailable == true", "Util.IsWifi == false",
         "Util.SceneName() == ''", "Util.GetCurrentLanguage ~= nil"});
    EXPECT_THAT(ErrorOf("Util.NetAvailable = false"), HasSubstr("read-only"));
    std::vector<std::string> opened;
    Util::urlOpener = [&](const std::string& url) { opened.push_back(url); };
    Run("Util.OpenUrl('https://example.com')");
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com"});
    Application::SetInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
}

}  // namespace
}  // namespace reef
