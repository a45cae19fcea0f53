/*
 * Checks the encrypted preference store: values are encrypted with AES-256-CBC and kept in
 * PlayerPrefs under the MD5 of their name. The fixture opens a store in a temporary folder and
 * configures a random key and IV; tests write through CryptoPrefs and then look at the raw entry
 * through PlayerPrefs, or plant a raw entry and read it back. The openssl command line supplies
 * the expected cipher text. Further tests cover number parsing, corrupt entries, rejected keys and
 * the separate in-memory app values, which need no key.
 */
#include "crypto/crypto_prefs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/settings.h"
#include "crypto/base64.h"
#include "crypto/digest.h"
#include "engine/base/error.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/io/prefs.h"
#include "tests/support/engine_test.h"
#include "tests/support/random.h"
#include "tests/support/temp_dir.h"

namespace reef {
namespace {

using test::RandomText;
using test::TempDir;

// Returns bytes and not text, because the IV is needed raw for openssl and in Base64 for
// Configure.
std::vector<std::uint8_t> PrefsRandomBytes(size_t n) {
    std::random_device rd;
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = std::uint8_t(rd());
    return v;
}

// Expects `f` to throw reef::Error and returns its message.
std::string PrefsErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    ADD_FAILURE() << "no reef::Error";
    return {};
}

// A store in a temporary persistent folder with a throwaway key and IV.
class CryptoPrefsTest : public test::EngineTest {
protected:
    CryptoPrefsTest() : EngineTest(test::TestClock::Kept) {}
    void SetUp() override {
        EngineTest::SetUp();
        // The path has to be set before Open, so that the store is created in the temporary
        // folder.
        Application::SetPersistentDataPath((dir / "persistent").string());
        PlayerPrefs::Open();
        CryptoPrefs::Configure(key, iv);
    }
    void TearDown() override {
        // The store is closed while its folder still exists; the fixture's members, including the
        // folder, are destroyed after TearDown.
        PlayerPrefs::Close();
        CryptoPrefs::Unconfigure();
        EngineTest::TearDown();
    }
    // The raw text of the entry under the hashed name.
    static std::string Stored(std::string_view name) {
        // '<' is not a Base64 character, so the fallback cannot be mistaken for a stored value.
        return PlayerPrefs::GetString(Md5Hex(name), "<absent>");
    }
    // Both forms are searched for as they were passed to Configure: the key as text and the IV in
    // Base64.
    void ExpectNoKeyMaterial(const std::string& message) const {
        EXPECT_EQ(message.find(key), std::string::npos) << message;
        EXPECT_EQ(message.find(iv), std::string::npos) << message;
    }
    // The openssl command line's AES-256-CBC of `plain` zero-padded to whole blocks, in Base64.
    std::string OpensslEncrypt(std::string plain) const {
        // Rounds up to whole blocks: 0 stays 0, 3 becomes 16, 16 stays 16 and 17 becomes 32. The
        // -nopad below then keeps openssl from adding padding of its own.
        plain.resize((plain.size() + 15) / 16 * 16, '\0');
        const auto in = dir.Write("plain.bin", plain);
        // The 32 key characters are used directly as the 256-bit key, so they are passed to
        // openssl as 64 hex digits.
        const std::string cmd = "openssl enc -aes-256-cbc -K " + HexLower(BytesOf(key)) + " -iv " +
                                HexLower(ivBytes) + " -nopad -base64 -A -in '" + in.string() + "'";
        FILE* p = ::popen(cmd.c_str(), "r");
        if (!p) return "<popen failed>";
        std::string out;
        char buf[256];
        while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        EXPECT_EQ(::pclose(p), 0) << "openssl enc failed";
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }
    // Only a view of the string, which has to outlive it.
    static std::span<const std::uint8_t> BytesOf(const std::string& s) {
        return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
    }

    TempDir dir;
    const std::string key = RandomText(32);
    // Must be declared before iv, as members are initialised in declaration order and iv is
    // encoded from these bytes.
    const std::vector<std::uint8_t> ivBytes = PrefsRandomBytes(16);
    const std::string iv = Base64Encode(ivBytes);
};

TEST_F(CryptoPrefsTest, StoresAesCbcOfTheZeroPaddedValueUnderTheMd5OfTheName) {
    const std::string values[] = {"0123456789abcdef", "", "1.5", "0123456789abcdefg",
                                  "\xe7\x89\x88\xe6\x9c\xac 1.0.3"};
    for (const std::string& v : values) {
        SCOPED_TRACE(v);
        const std::string name = "name of " + v;
        CryptoPrefs::SetString(name, v);
        // The readable name must not appear in the store, only its hash.
        EXPECT_FALSE(PlayerPrefs::HasKey(name));
        EXPECT_TRUE(PlayerPrefs::HasKey(Md5Hex(name)));
        EXPECT_EQ(Stored(name), OpensslEncrypt(v));
        EXPECT_EQ(CryptoPrefs::GetString(name, "default"), v);
    }
    EXPECT_EQ(Stored("name of 0123456789abcdef").size(), 24u);  // one block, no padding block
    // An empty value has no blocks, so its entry exists with empty text.
    EXPECT_EQ(Stored("name of "), "");
    // Seventeen bytes are padded to 32, which Base64 turns into 11 groups of 4, or 44 characters.
    EXPECT_EQ(Stored("name of 0123456789abcdefg").size(), 44u);
}

TEST_F(CryptoPrefsTest, ValuesSurviveARestart) {
    CryptoPrefs::SetString("LocalVersion", "1.0.7");
    CryptoPrefs::SetInt("n", 3);
    // Stands in for the end of the process. The reads below work without another Open, so the
    // store has to reopen on first use.
    PlayerPrefs::Close();
    EXPECT_EQ(CryptoPrefs::GetString("LocalVersion", ""), "1.0.7");
    EXPECT_EQ(CryptoPrefs::GetInt("n", 0), 3);
}

TEST_F(CryptoPrefsTest, AbsentEntriesGiveTheDefaultWithoutDecrypting) {
    EXPECT_EQ(CryptoPrefs::GetString("LocalVersion", ""), "");
    // The default is handed back as it is; running it through decryption would throw, as it does
    // for corrupt entries.
    EXPECT_EQ(CryptoPrefs::GetString("tormik_nerla_evn_key", "{}"), "{}");  // not Base64 itself
    EXPECT_EQ(CryptoPrefs::GetInt("n", 7), 7);
    EXPECT_EQ(CryptoPrefs::GetFloat("f", 2.5f), 2.5f);
    EXPECT_FALSE(CryptoPrefs::HasKey("LocalVersion"));
}

TEST_F(CryptoPrefsTest, IntegersReadBackUntilDeletedOrOverwritten) {
    CryptoPrefs::SetInt("n", 5);
    EXPECT_TRUE(CryptoPrefs::HasKey("n"));
    EXPECT_EQ(CryptoPrefs::GetInt("n", 7), 5);
    CryptoPrefs::DeleteKey("n");
    EXPECT_FALSE(CryptoPrefs::HasKey("n"));
    EXPECT_EQ(CryptoPrefs::GetInt("n", 7), 7);

    CryptoPrefs::SetInt("n", 5);
    // A name has one entry whatever the type, so this replaces the integer. The reads then give 0
    // and not the default, which is reserved for absent entries.
    CryptoPrefs::SetString("n", "x");
    EXPECT_EQ(CryptoPrefs::GetInt("n", 7), 0);
    EXPECT_EQ(CryptoPrefs::GetFloat("n", 7.0f), 0.0f);
}

TEST_F(CryptoPrefsTest, NumbersAreStoredAsShortestCLocaleText) {
    struct Case {
        std::function<void(const char*)> set;
        std::string text;
    };
    // 0.1f is stored as "0.1", the shortest text that reads back as the same float, and negative
    // zero keeps its sign.
    const Case cases[] = {
        {[](const char* k) { CryptoPrefs::SetInt(k, -7); }, "-7"},
        {[](const char* k) { CryptoPrefs::SetInt(k, 2147483647); }, "2147483647"},
        {[](const char* k) { CryptoPrefs::SetFloat(k, 1.5f); }, "1.5"},
        {[](const char* k) { CryptoPrefs::SetFloat(k, 0.1f); }, "0.1"},
        {[](const char* k) { CryptoPrefs::SetFloat(k, -0.0f); }, "-0"},
        {[](const char* k) { CryptoPrefs::SetFloat(k, 1e20f); }, "1e+20"},
    };
    for (const auto& c : cases) {
        c.set("k");
        EXPECT_EQ(CryptoPrefs::GetString("k", ""), c.text);
    }
    // The largest finite float and the smallest subnormal are included; the comparison is exact,
    // so no digit may be lost in the text.
    for (float f : {0.1f, 3.4028235e38f, 1e-45f, -123.456f}) {
        CryptoPrefs::SetFloat("f", f);
        EXPECT_EQ(CryptoPrefs::GetFloat("f", 0.0f), f);
    }
}

TEST_F(CryptoPrefsTest, StoredTextIsParsedLikeThePlatformsNumbers) {
    struct Case {
        std::string text;
        std::int32_t asInt;
        float asFloat;
    };
    // As integers, only optional blanks, one sign and digits within range count; "1.5" and "1e3"
    // give 0 although they are valid floats. 2147483648 is one more than an int32 can hold.
    const Case cases[] = {
        {"5", 5, 5.0f},      {" 12\t", 12, 12.0f},
        {"+3", 3, 3.0f},     {"-40", -40, -40.0f},
        {"1.5", 0, 1.5f},    {"1,5", 0, 1.5f},                  // decimal comma
        {"1e3", 0, 1000.0f}, {"2147483648", 0, 2147483648.0f},  // beyond int32
        {"x", 0, 0.0f},      {"", 0, 0.0f},
        {"+-1", 0, 0.0f},    {"0x10", 0, 0.0f},
        {"1,2,3", 0, 0.0f},  {"7 7", 0, 0.0f},
    };
    // No case expects 99, so a result of 99 would show that the default was wrongly used for an
    // entry that exists.
    for (const auto& c : cases) {
        CryptoPrefs::SetString("v", c.text);
        EXPECT_EQ(CryptoPrefs::GetInt("v", 99), c.asInt) << '"' << c.text << '"';
        EXPECT_EQ(CryptoPrefs::GetFloat("v", 99.0f), c.asFloat) << '"' << c.text << '"';
    }
}

TEST_F(CryptoPrefsTest, TrailingNulsAreStripped) {
    // Zero padding cannot be told from NULs at the end of the value itself, so both vanish on
    // reading: "ab" with two NULs returns as "ab". A NUL in the middle stays.
    const std::pair<std::string, std::string> cases[] = {
        {std::string("ab\0\0", 4), "ab"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {std::string("0123456789abcde\0", 16), "0123456789abcde"},
        {std::string(16, '\0'), ""},
    };
    for (const auto& [written, read] : cases) {
        CryptoPrefs::SetString("z", written);
        EXPECT_EQ(CryptoPrefs::GetString("z", "d"), read);
    }
    // The last value was 16 NULs, a full block, so cipher text is stored even though it reads back
    // as empty.
    EXPECT_EQ(Stored("z").size(), 24u);
}

TEST_F(CryptoPrefsTest, ACorruptStoredValueIsAnErrorAndStaysStored) {
    // The first two are malformed Base64. The others decode to 3, 15 and 17 bytes, none of them
    // whole 16-byte blocks.
    const std::string corrupt[] = {"not base64!", "Zg=", "AAAA", Base64Encode(std::string(15, 'x')),
                                   Base64Encode(std::string(17, 'x'))};
    for (const std::string& raw : corrupt) {
        SCOPED_TRACE(raw);
        // Written directly to PlayerPrefs, under the hash CryptoPrefs will look for, to bypass the
        // encryption.
        PlayerPrefs::SetString(Md5Hex("broken"), raw);
        const std::string message = PrefsErrorOf([] { CryptoPrefs::GetString("broken", ""); });
        // The error gives the readable name, since the hash would tell the user nothing.
        EXPECT_NE(message.find("\"broken\""), std::string::npos) << message;
        ExpectNoKeyMaterial(message);
        EXPECT_THROW(CryptoPrefs::GetInt("broken", 1), Error);
        EXPECT_THROW(CryptoPrefs::GetFloat("broken", 1.0f), Error);
        EXPECT_EQ(Stored("broken"), raw);
    }
}

TEST_F(CryptoPrefsTest, DeleteAllEmptiesTheWholeStore) {
    CryptoPrefs::SetString("a", "1");
    // An entry not written through CryptoPrefs; DeleteAll removes it as well.
    PlayerPrefs::SetString("plain", "2");
    CryptoPrefs::DeleteAll();
    CryptoPrefs::Save();
    // Closing forces the checks below to read the saved store, so the deletion must have reached
    // it.
    PlayerPrefs::Close();
    EXPECT_FALSE(CryptoPrefs::HasKey("a"));
    EXPECT_FALSE(PlayerPrefs::HasKey("plain"));
}

TEST_F(CryptoPrefsTest, AppValuesLiveInMemoryOnly) {
    EXPECT_EQ(CryptoPrefs::GetAppStr("app.unknown"), std::nullopt);
    EXPECT_EQ(CryptoPrefs::GetAppInt("app.unknown"), 0);
    EXPECT_EQ(CryptoPrefs::GetAppFloat("app.unknown"), 0.0f);

    CryptoPrefs::Unconfigure();  // no key needed
    CryptoPrefs::SetAppStr("app.s", "");
    CryptoPrefs::SetAppInt("app.i", 4);
    CryptoPrefs::SetAppInt("app.i", -4);
    CryptoPrefs::SetAppFloat("app.f", 0.25f);
    // A value that was set to empty is returned as an empty string, while an unknown name gives
    // nullopt.
    EXPECT_EQ(CryptoPrefs::GetAppStr("app.s"), "");
    EXPECT_EQ(CryptoPrefs::GetAppInt("app.i"), -4);
    EXPECT_EQ(CryptoPrefs::GetAppFloat("app.f"), 0.25f);
    // Each type has its own names.
    EXPECT_EQ(CryptoPrefs::GetAppStr("app.i"), std::nullopt);
    EXPECT_EQ(CryptoPrefs::GetAppFloat("app.i"), 0.0f);

    // Clears the persistent store only; the app value is still there afterwards.
    CryptoPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("app.i"));
    EXPECT_FALSE(PlayerPrefs::HasKey(Md5Hex("app.i")));
    EXPECT_EQ(CryptoPrefs::GetAppInt("app.i"), -4);
}

TEST_F(CryptoPrefsTest, ConfigureRejectsBadKeysAndIvsAndKeepsTheCurrentOne) {
    // Encrypted with the current key and IV, so reading it at the end shows whether a rejected
    // Configure changed either.
    CryptoPrefs::SetString("kept", "value");
    struct Case {
        std::string key, iv;
        const char* names;
    };
    // The cases with a bad IV bring a valid new key. If Configure stored the key before checking
    // the IV, the final read would fail.
    const Case cases[] = {
        {RandomText(31), iv, "CryptoPrefs.sKEY"},
        {RandomText(33), iv, "CryptoPrefs.sKEY"},
        {"", iv, "CryptoPrefs.sKEY"},
        {RandomText(32), "not*base64", "CryptoPrefs.sIV"},
        {RandomText(32), Base64Encode(PrefsRandomBytes(15)), "CryptoPrefs.sIV"},
        {RandomText(32), Base64Encode(PrefsRandomBytes(17)), "CryptoPrefs.sIV"},
        {RandomText(32), "", "CryptoPrefs.sIV"},
    };
    for (const auto& c : cases) {
        const std::string message = PrefsErrorOf([&] { CryptoPrefs::Configure(c.key, c.iv); });
        EXPECT_NE(message.find(c.names), std::string::npos) << message;
        // Searching for an empty string succeeds at position 0, so empty parts have to be left out
        // of the check.
        if (!c.key.empty()) {
            EXPECT_EQ(message.find(c.key), std::string::npos) << message;
        }
        if (!c.iv.empty()) {
            EXPECT_EQ(message.find(c.iv), std::string::npos) << message;
        }
    }
    EXPECT_EQ(CryptoPrefs::GetString("kept", ""), "value");
}

TEST_F(CryptoPrefsTest, UnconfiguredUseIsAnError) {
    CryptoPrefs::SetString("kept", "value");
    CryptoPrefs::Unconfigure();
    EXPECT_FALSE(CryptoPrefs::configured());
    for (const auto& use : std::vector<std::function<void()>>{
             [] { CryptoPrefs::SetString("a", "b"); }, [] { CryptoPrefs::GetString("kept", ""); },
             [] { CryptoPrefs::GetInt("kept", 0); }, [] { CryptoPrefs::SetFloat("f", 1); }}) {
        // With a start position of 0, rfind matches only at the beginning, so the message has to
        // open with these words.
        EXPECT_EQ(PrefsErrorOf(use).rfind("CryptoPrefs is not configured", 0), 0u);
    }
    // Looking up an entry needs only the hash of its name, so it works without a key.
    EXPECT_TRUE(CryptoPrefs::HasKey("kept"));
}

TEST_F(CryptoPrefsTest, ConfiguresFromTheDeploymentSettings) {
    CryptoPrefs::SetString("kept", "value");
    CryptoPrefs::Unconfigure();
    Settings::Clear();
    // Only the IV is present at first, so the error must name the missing key and nothing may be
    // configured.
    Settings::Set("CryptoPrefs.sIV", iv);
    const std::string message = PrefsErrorOf([] { CryptoPrefs::ConfigureFromSettings(); });
    EXPECT_NE(message.find("CryptoPrefs.sKEY"), std::string::npos) << message;
    EXPECT_FALSE(CryptoPrefs::configured());

    Settings::Set("CryptoPrefs.sKEY", key);
    CryptoPrefs::ConfigureFromSettings();
    // Cleared before the read, which shows that CryptoPrefs does not go back to Settings for its
    // key.
    Settings::Clear();
    EXPECT_EQ(CryptoPrefs::GetString("kept", ""), "value");
}

}  // namespace
}  // namespace reef
