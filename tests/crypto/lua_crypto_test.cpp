/*
 * Runs Lua snippets against the crypto bindings and compares the results with the C++ side that
 * shares their state. The fixture points the engine at a temporary directory, opens the preference
 * store and configures fresh random keys before binding the tables, then clears the static state
 * afterwards. Values cross both ways: globals pushed from C++ feed the scripts, and evaluated
 * results come back for the checks.
 */
#include "crypto/lua_crypto.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/settings.h"
#include "crypto/base64.h"
#include "crypto/crypto_prefs.h"
#include "crypto/des_encrypt.h"
#include "crypto/u_encrypt.h"
#include "engine/core/application.h"
#include "engine/io/prefs.h"
#include "tests/binding/binding_fixture.h"
#include "tests/support/temp_dir.h"

namespace reef {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Draws from 62 letters and digits, one byte each, so n is also the key length in bytes.
std::string RandomKey(std::size_t n) {
    std::random_device rd;
    std::string s(n, ' ');
    for (auto& c : s)
        c = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"[rd() % 62];
    return s;
}

class LuaCryptoTest : public test::BindingTest {
protected:
    void SetUp() override {
        BindingTest::SetUp();
        Application::SetPersistentDataPath((dir / "persistent").string());
        PlayerPrefs::Open();
        // The key goes in as raw characters, the 16-byte IV as Base64 text.
        std::string iv = RandomKey(16);
        CryptoPrefs::Configure(RandomKey(32), Base64Encode(iv));
        BindCrypto(L());
    }
    void TearDown() override {
        BindingTest::TearDown();
        PlayerPrefs::Close();
        CryptoPrefs::Unconfigure();
        // KEY is static and outlives the fixture object, so a key set by a script would otherwise
        // still be there in the next test.
        DESEncrypt::KEY.clear();
        UEncrypt::Unconfigure();
        Settings::Clear();
    }
    void SetGlobal(const char* name, const std::string& value) {
        lua::Push(L(), value);
        lua_setglobal(L(), name);
    }
    test::TempDir dir;
};

TEST_F(LuaCryptoTest, PrefsRoundTripThroughTheStore) {
    Run(R"(
        CryptoPrefs.SetString("name", "caf\195\169 \0 end")
        CryptoPrefs.SetInt("n", 5)
        CryptoPrefs.SetFloat("f", 0.25)
    )");
    // The length 11 keeps the embedded NUL from ending the string: 3 letters, 2 bytes of the
    // accented one, space, NUL, space and 3 letters.
    EXPECT_EQ(CryptoPrefs::GetString("name"), std::string("caf\xc3\xa9 \0 end", 11));
    ExpectFacts({R"(CryptoPrefs.GetString("name") == "caf\195\169 \0 end")",
                 R"(CryptoPrefs.GetString("absent", "dflt") == "dflt")",
                 R"(CryptoPrefs.GetString("absent") == "")", R"(CryptoPrefs.GetInt("n", 7) == 5)",
                 R"(CryptoPrefs.GetFloat("f") == 0.25)"});
    Run("CryptoPrefs.DeleteKey('n')");
    EXPECT_EQ(Eval<int>("return CryptoPrefs.GetInt('n', 7)"), 7);
    EXPECT_FALSE(Eval<bool>("return CryptoPrefs.HasKey('n')"));
}

TEST_F(LuaCryptoTest, AppValuesAreSharedByStaticsAndInstances) {
    Run(R"(
        local a, b = CryptoPrefs.New(), CryptoPrefs.Instance
        a:SetAppStr("s", "text")
        CryptoPrefs.SetAppInt("i", 3)
        b:SetAppFloat("f", 1.5)
    )");
    EXPECT_EQ(CryptoPrefs::GetAppStr("s"), "text");
    // Values written through an instance are read through the table and the reverse. An unknown
    // string gives nil, an unknown int 0.
    ExpectFacts("local p = CryptoPrefs.New()",
                {"p:GetAppInt('i') == 3", "CryptoPrefs.GetAppFloat('f') == 1.5",
                 "CryptoPrefs.GetAppStr('s') == 'text'", "p:GetAppStr('unknown') == nil",
                 "CryptoPrefs.GetAppInt('unknown') == 0"});
}

TEST_F(LuaCryptoTest, CiphersRoundTripByteStrings) {
    const std::string desKey = RandomKey(8);
    SetGlobal("desKey", desKey);
    SetGlobal("aesKey", RandomKey(32));
    Run("DESEncrypt.KEY = desKey");
    EXPECT_EQ(DESEncrypt::KEY, desKey);
    // The NUL and 255 bytes would expose a binding that treats its arguments as C strings or as
    // text.
    ExpectFacts(R"(local bytes = "\0\1\2\255 text \0")",
                {R"(DESEncrypt.decrypt(DESEncrypt.encrypt("caf\195\169")) == "caf\195\169")",
                 "UEncrypt.DESDecrypt(UEncrypt.DESEncrypt(bytes, desKey), desKey) == bytes",
                 "UEncrypt.AESDecrypt(UEncrypt.AESEncrypt(bytes, aesKey), aesKey) == bytes",
                 "#UEncrypt.ByteRandom(5) == 5", "#UEncrypt.GenerateRandom(7) == 7"});
    EXPECT_THAT(ErrorOf("UEncrypt.DESEncrypt('x', 'short')"), HasSubstr("DES"));
}

TEST_F(LuaCryptoTest, KeyPairComesBackAsTwoResults) {
    Run("privateKey, publicKey = UEncrypt.RSAGenerateKey()");
    const std::string publicKey = Eval<std::string>("return publicKey");
    EXPECT_THAT(publicKey, StartsWith("<RSAKeyValue>"));
    // The public key reaches the encrypting side through the settings, while the private key stays
    // in Lua and is passed to the decrypt call.
    Settings::Set(UEncrypt::kRsaPublicKeySetting, publicKey);
    UEncrypt::ConfigureFromSettings();
    EXPECT_TRUE(
        Eval<bool>("return UEncrypt.RSADecrypt(UEncrypt.RSAEncrypt('session'), privateKey) == "
                   "'session'"));
}

}  // namespace
}  // namespace reef
