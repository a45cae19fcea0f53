/*
 * Checks the DES, AES and RSA wrappers and the file encryption, using the openssl command line as
 * an independent reference, so that a mistake made alike in encrypting and decrypting still shows.
 * The fixture generates two RSA key pairs once for the suite and, before each test, passes a new
 * random DES key through Settings into DESEncrypt. Keys live in static state of the wrappers, so
 * TearDown empties it; the session DES key and the RSA public key start unset, and a test that
 * needs one sets it. Error tests turn a thrown Error into its message, then look for the expected
 * wording and for leaked keys.
 */
#include <gtest/gtest.h>
#include <openssl/opensslv.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/settings.h"
#include "crypto/base64.h"
#include "crypto/des_encrypt.h"
#include "crypto/digest.h"
#include "crypto/file_encrypt_decrypt.h"
#include "crypto/u_encrypt.h"
#include "engine/base/error.h"
#include "tests/support/random.h"
#include "tests/support/temp_dir.h"

namespace reef {
namespace {

using test::RandomText;
using test::TempDir;

// Keeps the low eight bits of each random word. NUL bytes can occur, so the result must be handled
// by length and not as a C string.
std::string RandomBytes(size_t n) {
    std::random_device rd;
    std::string s(n, '\0');
    for (auto& b : s) b = char(rd());
    return s;
}

// Views the characters as unsigned bytes without copying them; openssl takes its -K and -iv
// arguments in this form.
std::string Hex(std::string_view bytes) {
    return HexLower(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Reads two digits at a time and drops an odd last digit: "0a1" gives the single byte 0a. Callers
// have to pad to an even length first.
std::string FromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string B64(std::string_view bytes) {
    return Base64Encode(bytes);
}

std::string Unbase64(std::string_view text) {
    const auto v = Base64Decode(text);
    return std::string(v.begin(), v.end());
}

// Runs a shell command and returns its standard output; a failing command fails the test.
std::string Shell(const std::string& cmd) {
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) {
        ADD_FAILURE() << "popen failed: " << cmd;
        return {};
    }
    std::string out;
    // Appending by count keeps NUL bytes, which the raw RSA output read through this helper may
    // contain.
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    // pclose returns the wait status of the shell, which is zero only after a normal exit with
    // code 0.
    EXPECT_EQ(::pclose(p), 0) << cmd;
    return out;
}

// Meant for text output. On raw cipher bytes it could cut off data that happens to end in a
// newline value.
std::string Chomp(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// Expects `f` to throw reef::Error and returns its message.
std::string ErrorOf(const std::function<void()>& f) {
    // Another exception type passes through to the test framework and fails the test there. When
    // nothing is thrown, the empty result makes the caller's search for a message fail as well.
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    ADD_FAILURE() << "no reef::Error";
    return {};
}

// "ключ": 4 characters, 8 UTF-8 bytes.
const std::string kUtf8Key = "\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87";

// OpenSSL 3 keeps single DES in its legacy provider. Naming a provider explicitly stops the
// default one from loading by itself, so both are listed.
constexpr const char* kLegacy = " -provider legacy -provider default";

class CipherTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, because generating RSA keys is slow. The
    // second pair's public text is not needed and is dropped.
    static void SetUpTestSuite() {
        privateXml_ = new std::string;
        publicXml_ = new std::string;
        otherPrivateXml_ = new std::string;
        std::string otherPublic;
        UEncrypt::RSAGenerateKey(*privateXml_, *publicXml_);
        UEncrypt::RSAGenerateKey(*otherPrivateXml_, otherPublic);
    }
    static void TearDownTestSuite() {
        delete privateXml_;
        delete publicXml_;
        delete otherPrivateXml_;
    }
    // The setting has to be stored before ConfigureFromSettings reads it; without it that call
    // throws. The RSA key is left out on purpose, as some tests expect the unconfigured state.
    void SetUp() override {
        Settings::Clear();
        Settings::Set(DESEncrypt::kKeySetting, desKey);
        DESEncrypt::ConfigureFromSettings();
    }
    // These statics outlive the fixture object. A session key left over from one test would, for
    // instance, break the cases that expect "no session DES key".
    void TearDown() override {
        Settings::Clear();
        DESEncrypt::KEY.clear();
        UEncrypt::ClearDesKey();
        UEncrypt::Unconfigure();
    }
    // Takes the same route as a deployment: the XML goes into Settings and is parsed from there. A
    // bad text therefore throws from here.
    static void ConfigurePublicKey(const std::string& xml) {
        Settings::Set(UEncrypt::kRsaPublicKeySetting, xml);
        UEncrypt::ConfigureFromSettings();
    }

    // `openssl enc` of `plain` with the given cipher arguments, in Base64.
    std::string OpensslEnc(const std::string& args, const std::string& plain) const {
        // The plain text travels in a file so that NULs, quotes and other bytes need no shell
        // escaping. -A keeps the Base64 on one line, as the wrappers produce it, and openssl adds
        // its default PKCS#7 padding.
        const auto in = dir.Write("plain.bin", plain);
        return Chomp(Shell("openssl enc " + args + " -base64 -A -in '" + in.string() + "'"));
    }
    // The same eight bytes serve as key and as IV, which is the scheme DESEncrypt and
    // FileEncryptDecrypt are compared with.
    std::string OpensslDesCbc(const std::string& key, const std::string& plain) const {
        return OpensslEnc(
            "-des-cbc" + std::string(kLegacy) + " -K " + Hex(key) + " -iv " + Hex(key), plain);
    }

    static const std::string& privateXml() { return *privateXml_; }
    static const std::string& publicXml() { return *publicXml_; }
    // A second generated key pair's private key.
    static const std::string& otherPrivateXml() { return *otherPrivateXml_; }

    TempDir dir;
    // The framework creates a new fixture object for each test, so each test has its own key.
    const std::string desKey = RandomText(8);

private:
    // These are null until SetUpTestSuite has run and dangle after TearDownTestSuite, so the
    // accessors above may be called only while tests of this suite run.
    static std::string* privateXml_;
    static std::string* publicXml_;
    static std::string* otherPrivateXml_;
};

std::string* CipherTest::privateXml_ = nullptr;
std::string* CipherTest::publicXml_ = nullptr;
std::string* CipherTest::otherPrivateXml_ = nullptr;

TEST_F(CipherTest, DesEncryptIsDesCbcWithTheKeyAsIvInBase64) {
    // The lengths 0, 1, 7 and 8 surround the block boundary, where padding goes wrong first. The
    // text with a NUL needs its explicit length of 10.
    const std::string texts[] = {"",
                                 "a",
                                 "1234567",
                                 "12345678",
                                 "http://10.0.0.7:8080/hotres/android/",
                                 "\xe7\x89\x88\xe6\x9c\xac 1.0.3",
                                 std::string("nul\0inside", 10),
                                 RandomText(300)};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::string cipher = DESEncrypt::encrypt(text);
        EXPECT_EQ(cipher, OpensslDesCbc(desKey, text));
        EXPECT_EQ(DESEncrypt::decrypt(cipher), text);
    }
    EXPECT_EQ(DESEncrypt::encrypt("").size(), 12u);  // one padding block
    // Eight bytes fill a block, so padding adds a whole second one: 16 bytes, which Base64 turns
    // into 6 groups of 4, or 24 characters.
    EXPECT_EQ(DESEncrypt::encrypt("12345678").size(), 24u);

    // Plain bytes that are not UTF-8 come back as text, each ill-formed part replaced.
    const std::string r = "\xef\xbf\xbd";  // U+FFFD
    // The number of replacements depends on the kind of damage. Each of the three surrogate bytes
    // is replaced separately, since the second cannot follow the first, while the two bytes cut
    // short at the end form a valid beginning and share one replacement.
    const std::pair<std::string, std::string> decoded[] = {
        {"a\xff"
         "b",
         "a" + r + "b"},
        {"\xed\xa0\x80x", r + r + r + "x"},  // a surrogate
        {"ok\xe4\xbd", "ok" + r},            // cut short at the end
    };
    // The cipher text comes from openssl, so the replacement is shown to happen in decrypt and not
    // beforehand in encrypt.
    for (const auto& [bytes, text] : decoded)
        EXPECT_EQ(DESEncrypt::decrypt(OpensslDesCbc(desKey, bytes)), text);
}

TEST_F(CipherTest, UEncryptDesIsEcbWithTheGivenKeyAndTheSessionKey) {
    // Key length is counted in bytes, so the four-character key with 8 bytes is accepted here.
    // DESEncrypt::KEY, by contrast, refuses non-ASCII keys.
    const std::string keys[] = {RandomText(8), kUtf8Key};
    const std::string blocks = "SameBlokSameBlok";  // ECB: equal blocks, equal cipher blocks
    for (const std::string& key : keys) {
        // The session functions below take no key argument, so they can match the explicit-key
        // results only if they use this one.
        UEncrypt::SetDesKey(key);
        for (const std::string& data : {std::string(), RandomBytes(1), RandomBytes(8),
                                        RandomBytes(9), RandomBytes(100), blocks}) {
            SCOPED_TRACE(Hex(key) + " / " + Hex(data));
            const std::string cipher = UEncrypt::DESEncrypt(data, key);
            EXPECT_EQ(B64(cipher),
                      OpensslEnc("-des-ecb" + std::string(kLegacy) + " -K " + Hex(key), data));
            // Padding adds 1 to 8 bytes, a full block when the data already fits: 0 bytes give 8,
            // 8 give 16, 9 give 16 and 100 give 104.
            EXPECT_EQ(cipher.size(), data.size() / 8 * 8 + 8);
            EXPECT_EQ(UEncrypt::DESDecrypt(cipher, key), data);

            EXPECT_EQ(UEncrypt::DESEncryptByBytes(data), cipher);
            EXPECT_EQ(UEncrypt::DirectDESEncrypt(data), cipher);
            EXPECT_EQ(UEncrypt::DESDecryptByBytes(cipher), data);
            EXPECT_EQ(UEncrypt::DirectDESDecrypt(cipher), data);
        }
    }
    // The result has three blocks, two of data and one of padding; the two data blocks are
    // compared.
    const std::string c = UEncrypt::DESEncrypt(blocks, keys[0]);
    EXPECT_EQ(c.substr(0, 8), c.substr(8, 8));
}

TEST_F(CipherTest, AesIsEcbWithPkcs7ForEachKeySize) {
    // The key length selects the variant: 16, 24 and 32 bytes become aes-128, aes-192 and aes-256
    // in the openssl arguments.
    for (size_t keySize : {16u, 24u, 32u}) {
        const std::string key = RandomBytes(keySize);
        const std::string args = "-aes-" + std::to_string(keySize * 8) + "-ecb -K " + Hex(key);
        for (size_t size : {0u, 1u, 15u, 16u, 33u}) {
            SCOPED_TRACE(std::to_string(keySize) + "-byte key, " + std::to_string(size) + " bytes");
            const std::string data = RandomBytes(size);
            const std::string cipher = UEncrypt::AESEncrypt(data, key);
            EXPECT_EQ(B64(cipher), OpensslEnc(args, data));
            // The same rounding as for DES, with 16-byte blocks: 15 bytes give 16, 16 give 32 and
            // 33 give 48.
            EXPECT_EQ(cipher.size(), size / 16 * 16 + 16);
            EXPECT_EQ(UEncrypt::AESDecrypt(cipher, key), data);
        }
    }
}

TEST_F(CipherTest, SessionKeyIsReplacedOnlyByAValidKey) {
    // The test looks at the session key through its effect: session encryption must equal
    // encryption with the key passed explicitly.
    const std::string first = RandomText(8), second = RandomText(8);
    UEncrypt::SetDesKey(first);
    EXPECT_EQ(UEncrypt::DESEncryptByBytes("data"), UEncrypt::DESEncrypt("data", first));
    EXPECT_THROW(UEncrypt::SetDesKey("1234567"), Error);
    // Still the first key, so SetDesKey has to check the length before it touches the stored key.
    EXPECT_EQ(UEncrypt::DESEncryptByBytes("data"), UEncrypt::DESEncrypt("data", first));
    UEncrypt::SetDesKey(second);
    EXPECT_EQ(UEncrypt::DESEncryptByBytes("data"), UEncrypt::DESEncrypt("data", second));
}

TEST_F(CipherTest, SessionDesRunsOnSeveralThreadsWhileTheKeyIsSet) {
    // The main thread stores the same key again and again while four workers use it. As the value
    // does not change, a result that differs from the expected one means a worker saw a key that
    // was only partly set.
    const std::string key = RandomText(8);
    UEncrypt::SetDesKey(key);
    std::vector<std::string> data, expected;
    // The expected values are computed before the threads start, with the explicit key, so they do
    // not depend on the session state under test. The lengths 64 to 67 give each worker its own
    // data.
    for (int t = 0; t < 4; ++t) {
        data.push_back(RandomBytes(64 + size_t(t)));
        expected.push_back(UEncrypt::DESEncrypt(data.back(), key));
    }
    std::atomic<int> wrong{0}, done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The index is captured by value because the loop goes on changing it. Everything else is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                const std::string c = UEncrypt::DESEncryptByBytes(data[size_t(t)]);
                if (c != expected[size_t(t)] || UEncrypt::DESDecryptByBytes(c) != data[size_t(t)])
                    ++wrong;
            }
            // Counted after the worker's last round, so the main loop below goes on setting the
            // key until all four workers have finished.
            ++done;
        });
    }
    while (done < 4) UEncrypt::SetDesKey(key);
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(CipherTest, GeneratedRsaKeysAreXmlTextsThatRoundTrip) {
    const std::string& pub = publicXml();
    const std::string& priv = privateXml();
    // The length follows from a 2048-bit modulus: its 256 bytes take 344 Base64 characters, the
    // exponent takes 4, and the tags add 67, which makes 415.
    EXPECT_EQ(pub.size(), 415u);
    EXPECT_TRUE(pub.starts_with("<RSAKeyValue><Modulus>"));
    EXPECT_TRUE(pub.ends_with("</Modulus><Exponent>AQAB</Exponent></RSAKeyValue>"));
    // Private texts: the usual element order, D padded to the modulus, the rest to half of it.
    size_t at = 0;
    // The counts are Base64 characters: 256 bytes give 344 and 128 bytes give 172. A value stored
    // without its leading zero bytes could come out shorter, so fixed lengths prove the padding.
    const std::pair<std::string, size_t> elements[] = {
        {"Modulus", 344}, {"Exponent", 4}, {"P", 172},        {"Q", 172},
        {"DP", 172},      {"DQ", 172},     {"InverseQ", 172}, {"D", 344}};
    for (const auto& [name, chars] : elements) {
        // Each search starts at the previous closing tag, so an element out of order is not found.
        // Including the brackets keeps "<D>" from matching "<DP>".
        const size_t open = priv.find("<" + name + ">", at);
        const size_t close = priv.find("</" + name + ">", at);
        ASSERT_NE(open, std::string::npos) << name;
        ASSERT_NE(close, std::string::npos) << name;
        // The opening tag is the name plus two brackets; what remains up to the closing tag is the
        // value.
        EXPECT_EQ(close - open - name.size() - 2, chars) << name;
        at = close;
    }
    // Dropping the 14 characters of "</RSAKeyValue>" leaves modulus and exponent, with which the
    // private text has to begin.
    EXPECT_TRUE(priv.starts_with(pub.substr(0, pub.size() - 14)));

    // RSAEncrypt uses this configured key, while RSADecrypt receives its private key as an
    // argument. The longest text is 245 bytes because PKCS#1 v1.5 padding takes at least 11 of the
    // 256.
    ConfigurePublicKey(pub);
    for (const std::string& text :
         {std::string(), std::string("k3Y-f0r-s3ss10n"), std::string(245, 'x')}) {
        const std::string cipher = UEncrypt::RSAEncrypt(text);
        EXPECT_EQ(cipher.size(), 256u);
        EXPECT_EQ(UEncrypt::RSADecrypt(cipher, priv), text);
    }
    EXPECT_NE(UEncrypt::RSAEncrypt("same"), UEncrypt::RSAEncrypt("same"));  // random padding
    // The first 300 characters end inside the modulus, so this shows that the two pairs have
    // different moduli.
    EXPECT_NE(otherPrivateXml().substr(0, 300), priv.substr(0, 300));
#if OPENSSL_VERSION_NUMBER < 0x30200000L  // later versions answer bad padding with random bytes
    const std::string message =
        ErrorOf([] { UEncrypt::RSADecrypt(UEncrypt::RSAEncrypt("x"), otherPrivateXml()); });
    EXPECT_NE(message.find("UEncrypt.RSADecrypt: bad padding or wrong key"), std::string::npos)
        << message;
#endif
}

// The private key as XML, built from `openssl rsa -text` (values unpadded, with the leading
// zero bytes OpenSSL prints).
std::string XmlFromOpensslText(const std::string& text) {
    // Collects the hex digits of each number under the heading openssl prints for it, then writes
    // the numbers out as XML elements.
    std::map<std::string, std::string> hex;
    std::string field;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // The public exponent stands on one line with its hex form in brackets: "(0x10001)" yields
        // "10001", padded to "010001" because FromHex needs whole bytes. Clearing the field stops
        // later indented lines from being added to an earlier number.
        if (line.starts_with("publicExponent:")) {
            const size_t x = line.find("(0x");
            std::string e = line.substr(x + 3, line.find(')') - x - 3);
            if (e.size() % 2) e = "0" + e;
            hex["publicExponent"] = e;
            field.clear();
        } else if (!line.empty() && line[0] != ' ' && line.back() == ':') {
            // An unindented line ending in a colon, such as "modulus:", starts a number. The
            // indented lines after it supply its digits, and their separating colons are skipped.
            field = line.substr(0, line.size() - 1);
        } else if (!field.empty() && line.starts_with(" ")) {
            for (char c : line)
                if (std::isxdigit(static_cast<unsigned char>(c))) hex[field] += c;
        }
    }
    // Modulus and Exponent must stay ahead of P, since the caller obtains the public key by
    // cutting the text at "<P>".
    const std::pair<const char*, const char*> names[] = {{"Modulus", "modulus"},
                                                         {"Exponent", "publicExponent"},
                                                         {"P", "prime1"},
                                                         {"Q", "prime2"},
                                                         {"DP", "exponent1"},
                                                         {"DQ", "exponent2"},
                                                         {"InverseQ", "coefficient"},
                                                         {"D", "privateExponent"}};
    std::string xml = "<RSAKeyValue>";
    for (const auto& [element, field] : names) {
        // Looking up a heading that was not found creates an empty entry, so a change in openssl's
        // output is reported here by field name.
        EXPECT_FALSE(hex[field].empty()) << field;
        xml += std::string("<") + element + ">" + B64(FromHex(hex[field])) + "</" + element + ">";
    }
    return xml + "</RSAKeyValue>";
}

TEST_F(CipherTest, RsaInteroperatesWithTheOpensslCommandLine) {
    const std::string pem = (dir / "key.pem").string();
    // openssl writes its progress to the error stream, which is discarded to keep the test log
    // readable.
    Shell("openssl genrsa -out '" + pem + "' 2048 2>/dev/null");
    const std::string privXml =
        XmlFromOpensslText(Shell("openssl rsa -in '" + pem + "' -noout -text"));
    // Everything before "<P>" is the modulus and the exponent; adding the closing tag turns it
    // into a public key text.
    const std::string pubXml = privXml.substr(0, privXml.find("<P>")) + "</RSAKeyValue>";

    // Ours encrypts, openssl decrypts.
    ConfigurePublicKey(pubXml);
    // The file receives the raw cipher bytes, as pkeyutl expects binary input and not Base64.
    const auto ours = dir.Write("ours.bin", UEncrypt::RSAEncrypt("k3Y-f0r-s3ss10n"));
    EXPECT_EQ(Shell("openssl pkeyutl -decrypt -inkey '" + pem +
                    "' -pkeyopt rsa_padding_mode:pkcs1 -in '" + ours.string() + "'"),
              "k3Y-f0r-s3ss10n");

    // Openssl encrypts, ours decrypts.
    const auto plain = dir.Write("plain.bin", "another session key");
    // The output is binary and goes on exactly as read; removing trailing newlines could damage
    // it.
    const std::string theirs =
        Shell("openssl pkeyutl -encrypt -inkey '" + pem +
              "' -pkeyopt rsa_padding_mode:pkcs1 -in '" + plain.string() + "'");
    EXPECT_EQ(UEncrypt::RSADecrypt(theirs, privXml), "another session key");
}

TEST_F(CipherTest, XmlKeysAreParsedStrictly) {
    const std::string& pub = publicXml();
    // "<RSAKeyValue><Modulus>" has 22 characters, and the Base64 modulus fills the next 344.
    const std::string modulus = pub.substr(22, 344);
    auto key = [&](const std::string& inner) { return "<RSAKeyValue>" + inner + "</RSAKeyValue>"; };
    const std::string mod = "<Modulus>" + modulus + "</Modulus>";
    const std::string exp = "<Exponent>AQAB</Exponent>";

    // Blanks between elements and around values are fine, and so is the element order.
    ConfigurePublicKey(" <RSAKeyValue>\n  " + exp + "\n  <Modulus>\n" + modulus +
                       "\n</Modulus>\n</RSAKeyValue>\n");
    // Apart from proving the lenient spacing, this leaves a working key configured, on which the
    // loop below depends.
    EXPECT_EQ(UEncrypt::RSADecrypt(UEncrypt::RSAEncrypt("x"), privateXml()), "x");

    // Each case breaks one thing in an otherwise valid key and names the part of the message that
    // identifies it. The last one is well formed as XML but its modulus is too small to be a key.
    const std::pair<std::string, std::string> cases[] = {
        {"", "expected \"<RSAKeyValue>\""},
        {mod + exp, "expected \"<RSAKeyValue>\""},
        {"<?xml version=\"1.0\"?>" + key(mod + exp), "expected \"<RSAKeyValue>\""},
        {"<RSAKeyValue>" + mod + exp, "expected \"</RSAKeyValue>\""},
        {key(exp), "<Modulus> is missing"},
        {key(mod), "<Exponent> is missing"},
        {key(mod + "<Exponent></Exponent>"), "<Exponent> is empty"},
        {key(mod + "<Exponent>AQ@B</Exponent>"), "<Exponent> is not valid Base64"},
        {key(mod + exp + exp), "<Exponent> appears twice"},
        {key(mod + exp + "<Foo>AQAB</Foo>"), "unexpected element <Foo>"},
        {key("<Modulus>" + modulus + "</Exponent>" + exp), "expected \"</Modulus>\""},
        {key(mod + "<Exponent/>"), "expected \">\""},
        {key(mod + exp) + "<x/>", "unexpected text after </RSAKeyValue>"},
        {key("<Modulus>AAAA</Modulus>" + exp), "not a valid RSA public key"},
    };
    for (const auto& [xml, expected] : cases) {
        SCOPED_TRACE(xml);
        Settings::Set(UEncrypt::kRsaPublicKeySetting, xml);
        const std::string message = ErrorOf([] { UEncrypt::ConfigureFromSettings(); });
        EXPECT_NE(message.find(expected), std::string::npos) << message;
        // The message names the setting, so that whoever deploys knows which value to correct, and
        // the next check makes sure that it does not quote the modulus.
        EXPECT_NE(message.find(UEncrypt::kRsaPublicKeySetting), std::string::npos) << message;
        EXPECT_EQ(message.find(modulus), std::string::npos);
        // A failed configuration keeps the key that was configured.
        EXPECT_EQ(UEncrypt::RSADecrypt(UEncrypt::RSAEncrypt("y"), privateXml()), "y");
    }

    // Private keys need every parameter, and they must belong together.
    auto element = [](const std::string& xml, const std::string& name) {
        // Returns an element with its tags; the closing tag is the name plus three characters. The
        // element has to exist, or substr throws std::out_of_range.
        const size_t b = xml.find("<" + name + ">"), e = xml.find("</" + name + ">");
        return xml.substr(b, e + name.size() + 3 - b);
    };
    // Only D is taken from the other pair. Each element is still well formed, so nothing but a
    // check of the numbers against each other can reject this key.
    std::string mixed = privateXml();
    mixed.replace(mixed.find(element(mixed, "D")), element(mixed, "D").size(),
                  element(otherPrivateXml(), "D"));
    // The cipher text is valid for the configured key, so the failures below come from the private
    // key text alone.
    const std::string cipher = UEncrypt::RSAEncrypt("z");
    const std::pair<std::string, std::string> privateCases[] = {
        {pub, "<P> is missing"},
        {privateXml().substr(0, privateXml().find("<D>")) + "</RSAKeyValue>", "<D> is missing"},
        {mixed, "do not belong together"},
    };
    for (const auto& [xml, expected] : privateCases) {
        const std::string message = ErrorOf([&] { UEncrypt::RSADecrypt(cipher, xml); });
        EXPECT_NE(message.find("UEncrypt.RSADecrypt: "), std::string::npos) << message;
        EXPECT_NE(message.find(expected), std::string::npos) << message;
    }
}

TEST_F(CipherTest, GenerateRandomDrawsUniformlyFromTheLetters) {
    EXPECT_EQ(UEncrypt::GenerateRandom(0), "");
    EXPECT_EQ(UEncrypt::ByteRandom(0), "");
    EXPECT_EQ(UEncrypt::ByteRandom(32).size(), 32u);
    // Two equal draws of this length are too unlikely to matter, so equality would mean a
    // repeating generator.
    EXPECT_NE(UEncrypt::ByteRandom(32), UEncrypt::ByteRandom(32));
    EXPECT_NE(UEncrypt::GenerateRandom(16), UEncrypt::GenerateRandom(16));

    // 4000 expected per letter (sd ~63); a modulo-biased draw would give the last four letters
    // about 3250 each.
    const std::string s = UEncrypt::GenerateRandom(52 * 4000);
    ASSERT_EQ(s.size(), 52u * 4000);
    std::map<char, int> counts;
    for (char c : s) ++counts[c];
    EXPECT_EQ(counts.size(), 52u);
    // With one byte reduced modulo 52, the first 48 letters would have 5 of 256 values and the
    // last four only 4: 208000 * 4 / 256 = 3250, below the lower bound. A uniform draw stays
    // inside, as the bounds lie more than six standard deviations from 4000.
    for (const auto& [c, n] : counts) {
        EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) << int(c);
        EXPECT_GT(n, 3600) << c;
        EXPECT_LT(n, 4400) << c;
    }
}

TEST_F(CipherTest, FileEncryptDecryptStoresDesCbcOfTheText) {
    // A key different from the configured DESEncrypt::KEY, so the test also shows that the
    // argument is the key used.
    const std::string key = RandomText(8);
    const std::string file = (dir / "save.dat").string();
    const std::string text = "{\"coins\": 1200, \"name\": \"\xe9\xb1\xbc\"}";
    FileEncryptDecrypt::Encrypt(file, text, key);
    // The file holds raw cipher bytes; they are put into Base64 here only to compare them with
    // openssl's output.
    EXPECT_EQ(B64(test::ReadFile(file)), OpensslDesCbc(key, text));
    EXPECT_EQ(FileEncryptDecrypt::Decrypt(file, key), text);

    // The new text is shorter than the old one, so remains of the previous content would make the
    // decryption below fail.
    FileEncryptDecrypt::Encrypt(file, "short", key);  // replaces the file
    EXPECT_EQ(FileEncryptDecrypt::Decrypt(file, key), "short");
    EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));

    FileEncryptDecrypt::Encrypt(file, "", key);
    // Even an empty text is stored as one block of padding, which distinguishes it from an empty
    // file.
    EXPECT_EQ(test::ReadFile(file).size(), 8u);
    EXPECT_EQ(FileEncryptDecrypt::Decrypt(file, key), "");
}

TEST_F(CipherTest, BadInputsAndWrongKeysAreErrors) {
    const std::string key8 = RandomText(8);
    const std::string key16 = RandomBytes(16);
    // A first block on its own decrypts to plain text whose last byte is no valid padding.
    const std::string desBlock = UEncrypt::DESEncrypt("abcdefgh", key8).substr(0, 8);
    const std::string aesBlock = UEncrypt::AESEncrypt("abcdefghijklmnop", key16).substr(0, 16);
    // Made with desKey through DESEncrypt. FileEncryptDecrypt uses the same scheme, so the block
    // also serves as a damaged file, which has to be read with desKey.
    const std::string cbcBlock = Unbase64(DESEncrypt::encrypt("12345678")).substr(0, 8);
    const std::string missing = (dir / "missing.dat").string();
    const std::string truncated = dir.Write("truncated.dat", "1234567").string();
    const std::string oneBlock = dir.Write("block.dat", cbcBlock).string();

    // The calls are stored and run later in the loop. Those that capture do so by reference, so
    // the blocks, keys and paths above must stay alive until then.
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string expected;
    };
    const Case cases[] = {
        {"not Base64", [] { DESEncrypt::decrypt("not base64!"); },
         "DESEncrypt.decrypt: invalid Base64"},
        {"7 bytes", [] { DESEncrypt::decrypt(B64("1234567")); },
         "7 bytes, not a positive number of whole 8-byte blocks"},
        {"no bytes", [] { DESEncrypt::decrypt(""); }, "0 bytes"},
        {"bad CBC padding", [&] { DESEncrypt::decrypt(B64(cbcBlock)); },
         "DESEncrypt.decrypt: bad padding or wrong key"},
        {"short KEY",
         [] {
             // Overwrites the static key directly, bypassing the check in ConfigureFromSettings,
             // so that encrypt itself has to notice the length. The loop restores the key
             // afterwards.
             DESEncrypt::KEY = "1234567";
             DESEncrypt::encrypt("x");
         },
         "it is 7 bytes"},
        {"non-ASCII KEY",
         [] {
             // This key has the right length of 8 bytes and the cipher text is one whole block, so
             // the non-ASCII characters are the only thing left to object to.
             DESEncrypt::KEY = kUtf8Key;
             DESEncrypt::decrypt("AAAAAAAAAAA=");
         },
         "non-ASCII"},
        {"DES key of 7", [] { UEncrypt::DESEncrypt("x", "1234567"); },
         "UEncrypt.DESEncrypt: the DES key is 7 bytes, not 8"},
        {"DES key of 9", [&] { UEncrypt::DESDecrypt(desBlock, "123456789"); },
         "the DES key is 9 bytes"},
        {"bad ECB padding", [&] { UEncrypt::DESDecrypt(desBlock, key8); },
         "UEncrypt.DESDecrypt: bad padding or wrong key"},
        {"AES key of 15", [] { UEncrypt::AESEncrypt("x", std::string(15, 'k')); },
         "the AES key is 15 bytes, not 16, 24 or 32"},
        {"AES text of 17", [&] { UEncrypt::AESDecrypt(std::string(17, 'c'), key16); },
         "17 bytes, not a positive number of whole 16-byte blocks"},
        {"bad AES padding", [&] { UEncrypt::AESDecrypt(aesBlock, key16); },
         "UEncrypt.AESDecrypt: bad padding or wrong key"},
        {"session key of 7", [] { UEncrypt::SetDesKey("1234567"); }, "7 bytes, not 8"},
        {"session key of 10", [] { UEncrypt::SetDesKey(kUtf8Key + "12"); }, "10 bytes, not 8"},
        {"session encrypt", [] { UEncrypt::DESEncryptByBytes("x"); },
         "UEncrypt.DESEncryptByBytes: no session DES key"},
        {"session decrypt", [&] { UEncrypt::DESDecryptByBytes(desBlock); },
         "UEncrypt.DESDecryptByBytes: no session DES key"},
        {"direct encrypt", [] { UEncrypt::DirectDESEncrypt("x"); }, "no session DES key"},
        {"direct decrypt", [&] { UEncrypt::DirectDESDecrypt(desBlock); }, "no session DES key"},
        {"unconfigured RSA", [] { UEncrypt::RSAEncrypt("x"); },
         "not configured (deployment setting \"UEncrypt.RSAPublicKey\")"},
        {"RSA text too long",
         [] {
             // This leaves the RSA key configured for the rest of the loop, so the "unconfigured
             // RSA" case has to stay ahead of it. The text is one byte over the limit.
             ConfigurePublicKey(publicXml());
             UEncrypt::RSAEncrypt(std::string(246, 'x'));
         },
         "246 bytes; at most 245"},
        {"RSA cipher of 255", [] { UEncrypt::RSADecrypt(std::string(255, 'c'), privateXml()); },
         "255 bytes, not the key's 256"},
        {"negative length", [] { UEncrypt::GenerateRandom(-1); },
         "UEncrypt.GenerateRandom: the length -1 is negative"},
        {"negative byte length", [] { UEncrypt::ByteRandom(-2); }, "negative"},
        {"file key of 5", [&] { FileEncryptDecrypt::Encrypt(missing, "x", "short"); },
         "the key is 5 bytes"},
        {"missing file", [&] { FileEncryptDecrypt::Decrypt(missing, key8); },
         "missing.dat\"): the file cannot be read"},
        {"truncated file", [&] { FileEncryptDecrypt::Decrypt(truncated, key8); }, "7 bytes"},
        {"bad file padding", [&] { FileEncryptDecrypt::Decrypt(oneBlock, desKey); },
         "block.dat\"): bad padding or wrong key"},
        {"unwritable file",
         [&] { FileEncryptDecrypt::Encrypt((dir / "no/such/dir/f").string(), "x", key8); },
         "cannot be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string message = ErrorOf(c.call);
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        // No message may contain a key, whichever case produced it.
        for (const std::string& secret : {key8, key16, desKey})
            EXPECT_EQ(message.find(secret), std::string::npos) << message;
        // Two of the cases replace the static key; without this the later ones would run with a
        // broken one.
        DESEncrypt::KEY = desKey;
    }
    // The refused Encrypt with a 5-byte key named this path, so the key must be checked before a
    // file is created.
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(CipherTest, KeysComeFromTheDeploymentSettings) {
    // The valid key loaded by SetUp; each rejected setting below has to leave it in place.
    const std::string unchanged = DESEncrypt::KEY;
    const std::pair<std::string, std::string> bad[] = {
        {"1234567", "it is 7 bytes"},
        {"123456789", "it is 9 bytes"},
        {kUtf8Key, "non-ASCII"},
    };
    for (const auto& [value, expected] : bad) {
        Settings::Set(DESEncrypt::kKeySetting, value);
        const std::string message = ErrorOf([] { DESEncrypt::ConfigureFromSettings(); });
        EXPECT_NE(message.find("\"DESEncrypt.KEY\""), std::string::npos) << message;
        EXPECT_NE(message.find(expected), std::string::npos) << message;
        // The message may give the length of the value but not the value itself.
        EXPECT_EQ(message.find(value), std::string::npos) << message;
        EXPECT_EQ(DESEncrypt::KEY, unchanged);
    }

    // From here on the settings are absent and no longer merely wrong; the error must still name
    // the one to supply.
    Settings::Clear();
    EXPECT_NE(ErrorOf([] { DESEncrypt::ConfigureFromSettings(); }).find("\"DESEncrypt.KEY\""),
              std::string::npos);
    EXPECT_NE(ErrorOf([] { UEncrypt::ConfigureFromSettings(); }).find("\"UEncrypt.RSAPublicKey\""),
              std::string::npos);
    // Neither SetUp nor the failed call above has configured RSA, so the flag turns true only
    // after the valid key below.
    EXPECT_FALSE(UEncrypt::configured());
    ConfigurePublicKey(publicXml());
    EXPECT_TRUE(UEncrypt::configured());
}

// Uses no fixture, so it loads the settings itself and clears the static keys at its end.
// REEF_SOURCE_DIR has to be defined by the build, as the file is read from the source tree.
TEST(CipherSettingsTest, DevelopmentSettingsHoldUsableKeys) {
    Settings::LoadFile(std::string(REEF_SOURCE_DIR) + "/game/settings.dev.json");
    DESEncrypt::ConfigureFromSettings();
    UEncrypt::ConfigureFromSettings();
    EXPECT_EQ(DESEncrypt::decrypt(DESEncrypt::encrypt("x")), "x");
    // A cipher text is as long as the modulus, so 256 bytes mean a 2048-bit key.
    EXPECT_EQ(UEncrypt::RSAEncrypt("x").size(), 256u);
    EXPECT_EQ(Settings::Require(UEncrypt::kRsaPublicKeySetting).size(), 415u);
    Settings::Clear();
    DESEncrypt::KEY.clear();
    UEncrypt::Unconfigure();
}

}  // namespace
}  // namespace reef
