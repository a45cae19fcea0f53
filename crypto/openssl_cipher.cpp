/*
 * Runs DES and AES block ciphers, random byte generation and RSA keys on top of OpenSSL's EVP
 * interface. Block encryption and decryption share one routine that checks sizes, picks a cipher
 * fetched once per process and feeds the input through in pieces. RSA keys arrive as XML text,
 * which is parsed, decoded to big numbers, checked and turned into an OpenSSL key; the same
 * element order drives the way back to XML. OpenSSL contexts and numbers sit in smart pointers, so
 * the many throwing paths release them.
 */
#include "crypto/openssl_cipher.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <vector>

#include "crypto/base64.h"
#include "engine/base/error.h"

namespace reef {

namespace {

// EVP lengths are ints: larger inputs go through in chunks of this many bytes.
constexpr size_t kChunk = size_t(1) << 30;

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
// BN_clear_free wipes the number before releasing it, which matters because these pointers also
// hold the private RSA parameters.
struct BnFree {
    void operator()(BIGNUM* p) const { BN_clear_free(p); }
};
struct BnCtxFree {
    void operator()(BN_CTX* p) const { BN_CTX_free(p); }
};
struct ParamBldFree {
    void operator()(OSSL_PARAM_BLD* p) const { OSSL_PARAM_BLD_free(p); }
};
struct ParamFree {
    void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using Bn = std::unique_ptr<BIGNUM, BnFree>;
using BnCtx = std::unique_ptr<BN_CTX, BnCtxFree>;
using ParamBld = std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree>;
using Params = std::unique_ptr<OSSL_PARAM, ParamFree>;

// Takes over the caller's reference to the key; the last copy of the shared pointer frees it.
std::shared_ptr<EVP_PKEY> SharePkey(EVP_PKEY* p) {
    return std::shared_ptr<EVP_PKEY>(p, [](EVP_PKEY* k) { EVP_PKEY_free(k); });
}

// The reasons on this thread's OpenSSL error queue, which it empties.
std::string TakeOpensslErrors() {
    std::string text;
    // ERR_get_error removes the oldest entry and returns 0 once the queue is empty. Entries left
    // behind would turn up in the message of a later, unrelated failure.
    while (unsigned long code = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(code, buf, sizeof buf);
        if (!text.empty()) text += "; ";
        text += buf;
    }
    return text.empty() ? "no details from OpenSSL" : text;
}

// Empties the error queue before throwing. A caller that wants OpenSSL's reasons in the message
// must put TakeOpensslErrors() into `what`, which is evaluated before this body runs.
[[noreturn]] void Fail(std::string_view who, const std::string& what) {
    ERR_clear_error();
    throw Error(std::string(who) + ": " + what);
}

// The wipe has to come before clear(), which only sets the length to zero and leaves the old
// characters in the buffer.
void Cleanse(std::string& s) {
    if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
    s.clear();
}

const unsigned char* Bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}
unsigned char* Bytes(std::string& s) {
    return reinterpret_cast<unsigned char*>(s.data());
}

// ---- block ciphers ----

const EVP_CIPHER* Fetch(const char* name, bool legacy) {
    // OpenSSL keeps single DES in its legacy provider, so that provider must be loaded before the
    // fetch can find the cipher.
    if (legacy) LoadLegacyProvider();
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
    if (!cipher) {
        const std::string why = TakeOpensslErrors();
        throw Error(std::string(legacy
                                    ? "DES needs OpenSSL's legacy provider, which does not offer "
                                    : "OpenSSL does not offer ") +
                    name + ": " + why);
    }
    return cipher;  // kept for the life of the process
}

// Fetched once; a fetched cipher may be used by any number of contexts on any thread.
const EVP_CIPHER* CipherOf(BlockCipher kind, size_t keySize) {
    switch (kind) {
        case BlockCipher::kDesCbc: {
            // A function-local static is initialised once even when several threads arrive
            // together. If Fetch throws, it stays uninitialised and the next call tries again.
            static const EVP_CIPHER* c = Fetch("DES-CBC", true);
            return c;
        }
        case BlockCipher::kDesEcb: {
            static const EVP_CIPHER* c = Fetch("DES-ECB", true);
            return c;
        }
        case BlockCipher::kAesEcb:
            if (keySize == 16) {
                static const EVP_CIPHER* c = Fetch("AES-128-ECB", false);
                return c;
            }
            if (keySize == 24) {
                static const EVP_CIPHER* c = Fetch("AES-192-ECB", false);
                return c;
            }
            // Every AES key size other than 16 and 24 ends up here, so this relies on CheckKey
            // having limited the choice to 16, 24 or 32 bytes.
            static const EVP_CIPHER* c = Fetch("AES-256-ECB", false);
            return c;
    }
    return nullptr;
}

size_t BlockSizeOf(BlockCipher kind) {
    return kind == BlockCipher::kAesEcb ? 16 : 8;
}

// Must run before the key or IV reaches OpenSSL, which gets bare pointers and reads as many bytes
// as the cipher demands. The IV is checked for DES-CBC alone, because ECB uses none and ignores
// whatever was passed.
void CheckKey(BlockCipher kind, std::string_view key, std::string_view iv, std::string_view who) {
    if (kind == BlockCipher::kAesEcb) {
        if (key.size() != 16 && key.size() != 24 && key.size() != 32)
            Fail(who, "the AES key is " + std::to_string(key.size()) + " bytes, not 16, 24 or 32");
        return;
    }
    if (key.size() != 8)
        Fail(who, "the DES key is " + std::to_string(key.size()) + " bytes, not 8");
    if (kind == BlockCipher::kDesCbc && iv.size() != 8)
        Fail(who, "the DES IV is " + std::to_string(iv.size()) + " bytes, not 8");
}

// Checks the sizes, sets up a context, feeds the input and flushes the last block. OpenSSL's
// default PKCS#7 padding stays on, so encryption always lengthens the text: with DES, 5 bytes
// become 8 and 8 bytes become 16.
std::string RunCipher(BlockCipher kind, bool encrypt, std::string_view key, std::string_view iv,
                      std::string_view in, std::string_view who) {
    CheckKey(kind, key, iv, who);
    const size_t block = BlockSizeOf(kind);
    // Padding gives even an empty text one block of cipher text, so empty input is fine for
    // encryption but an error for decryption. For DES, 12 bytes leave 4 over and are refused here.
    if (!encrypt && (in.empty() || in.size() % block != 0))
        Fail(who, "the cipher text is " + std::to_string(in.size()) +
                      " bytes, not a positive number of whole " + std::to_string(block) +
                      "-byte blocks");
    const EVP_CIPHER* cipher = CipherOf(kind, key.size());
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    const unsigned char* ivBytes = kind == BlockCipher::kDesCbc ? Bytes(iv) : nullptr;
    if (!ctx ||
        EVP_CipherInit_ex2(ctx.get(), cipher, Bytes(key), ivBytes, encrypt ? 1 : 0, nullptr) != 1)
        Fail(who, "the cipher cannot be set up: " + TakeOpensslErrors());

    // The spare block makes room for the padding: 16 bytes of AES input produce 32 bytes of
    // output.
    std::string out(in.size() + block, '\0');
    size_t produced = 0;
    for (size_t pos = 0; pos < in.size(); pos += kChunk) {
        const size_t n = std::min(kChunk, in.size() - pos);
        int got = 0;
        if (EVP_CipherUpdate(ctx.get(), Bytes(out) + produced, &got, Bytes(in) + pos, int(n)) !=
            1) {
            Cleanse(out);
            Fail(who, "the cipher failed: " + TakeOpensslErrors());
        }
        // The count written can differ from n, because the context holds back an incomplete block
        // and, when decrypting, also the last whole one until it knows whether more follows. The
        // write position therefore follows the output and not pos.
        produced += size_t(got);
    }
    int tail = 0;
    // When decrypting, this step verifies and removes the padding, so a wrong key usually shows up
    // only here. It can also yield valid padding by chance, so success does not prove that the key
    // was right.
    if (EVP_CipherFinal_ex(ctx.get(), Bytes(out) + produced, &tail) != 1) {
        Cleanse(out);
        Fail(who, encrypt ? "the cipher failed: " + TakeOpensslErrors()
                          : std::string("bad padding or wrong key"));
    }
    produced += size_t(tail);
    // The unused end of the buffer may still hold plain text or padding, and resize() would only
    // hide it.
    OPENSSL_cleanse(out.data() + produced, out.size() - produced);
    out.resize(produced);
    return out;
}

// ---- XML key texts ----

constexpr std::array<const char*, 8> kElements = {"Modulus", "Exponent", "P",        "Q",
                                                  "DP",      "DQ",       "InverseQ", "D"};
// The first entries of kElements form the public key and the rest are private. Loops that stop at
// this count and the choice of secure numbers depend on that order.
constexpr size_t kPublicElements = 2;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The Base64 texts of the elements of an XML key, in kElements order ("" when absent).
class XmlKeyText {
public:
    XmlKeyText(std::string_view xml, std::string_view who) : xml_(xml), who_(who) { Parse(); }
    ~XmlKeyText() {
        for (auto& v : values_) Cleanse(v);
    }
    XmlKeyText(const XmlKeyText&) = delete;
    XmlKeyText& operator=(const XmlKeyText&) = delete;

    // The element's integer; throws naming the element when it is absent, empty or not Base64.
    Bn Integer(size_t index) const {
        const std::string name = kElements[index];
        const std::string& text = values_[index];
        if (!seen_[index]) Bad("the element <" + name + "> is missing");
        if (text.empty()) Bad("the element <" + name + "> is empty");
        std::vector<std::uint8_t> bytes;
        try {
            bytes = Base64Decode(text);
        } catch (const Error&) {
            Bad("the element <" + name + "> is not valid Base64");
        }
        // Private parameters go to secure BIGNUMs: the key parameters built from them are then
        // wiped when freed.
        Bn bn(index < kPublicElements ? BN_new() : BN_secure_new());
        // The bytes are read as big-endian: the common exponent text AQAB decodes to 01 00 01,
        // which is 65537. Resetting on failure lets the single null test below cover both
        // allocation and conversion, after the decoded bytes have been wiped.
        if (bn && !BN_bin2bn(bytes.data(), int(bytes.size()), bn.get())) bn.reset();
        if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
        if (!bn) Bad("the element <" + name + "> cannot be read");
        return bn;
    }

private:
    [[noreturn]] void Bad(const std::string& what) const {
        Fail(who_, "malformed XML key: " + what);
    }
    [[noreturn]] void Expected(std::string_view token) const {
        Bad("expected \"" + std::string(token) + "\" at offset " + std::to_string(pos_));
    }
    void SkipBlanks() {
        while (pos_ < xml_.size() && IsBlank(xml_[pos_])) ++pos_;
    }
    // pos_ never passes the end of the text, so substr cannot throw; at the end it gives an empty
    // view, which matches none of the tokens used here.
    bool At(std::string_view token) const { return xml_.substr(pos_).starts_with(token); }
    void Take(std::string_view token) {
        if (!At(token)) Expected(token);
        pos_ += token.size();
    }

    // Accepts one RSAKeyValue element with flat children in any order, without attributes,
    // comments or an XML declaration. Blanks may stand between elements and around values but not
    // inside tags. Missing elements are not noticed here: Integer() reports them when they are
    // asked for, so a public key text may leave out the private ones.
    void Parse() {
        SkipBlanks();
        Take("<RSAKeyValue>");
        for (;;) {
            SkipBlanks();
            // The closing tag is tested first, because taking its "<" as the start of a child
            // would end in a complaint about an empty name.
            if (At("</RSAKeyValue>")) break;
            if (pos_ >= xml_.size()) Expected("</RSAKeyValue>");
            Take("<");
            const size_t nameStart = pos_;
            while (pos_ < xml_.size() && std::isalnum(static_cast<unsigned char>(xml_[pos_])))
                ++pos_;
            const std::string name(xml_.substr(nameStart, pos_ - nameStart));
            if (name.empty()) Bad("expected an element name at offset " + std::to_string(pos_));
            const auto it = std::find_if(kElements.begin(), kElements.end(),
                                         [&](const char* e) { return name == e; });
            // A name longer than 32 characters is left out of the message, which keeps the message
            // short.
            if (it == kElements.end())
                Bad(name.size() <= 32 ? "unexpected element <" + name + ">"
                                      : std::string("unexpected element"));
            const size_t index = size_t(it - kElements.begin());
            if (seen_[index]) Bad("the element <" + name + "> appears twice");
            Take(">");
            const size_t valueStart = pos_;
            while (pos_ < xml_.size() && xml_[pos_] != '<') ++pos_;
            // Trimming narrows the view at both ends only; blanks inside the value are left for
            // Base64Decode to judge.
            std::string_view value = xml_.substr(valueStart, pos_ - valueStart);
            while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
            while (!value.empty() && IsBlank(value.back())) value.remove_suffix(1);
            Take("</" + name + ">");
            seen_[index] = true;
            values_[index].assign(value);
        }
        Take("</RSAKeyValue>");
        SkipBlanks();
        if (pos_ != xml_.size())
            Bad("unexpected text after </RSAKeyValue> at offset " + std::to_string(pos_));
    }

    // This view and the next refer to the caller's memory, which must outlive the object; values_
    // holds copies.
    std::string_view xml_;
    std::string_view who_;
    size_t pos_ = 0;
    std::array<std::string, kElements.size()> values_;
    // Kept apart from values_ so that a missing element and an empty one get different messages,
    // and so that a repeated element is caught even if the first was empty.
    std::array<bool, kElements.size()> seen_{};
};

// n = p*q, DP = D mod (P-1), DQ = D mod, Q*InverseQ = 1 mod P, E*DP = 1 mod (P-1) and
// E*DQ = 1 mod: the parameters decrypt what the public key encrypts.
bool ConsistentPrivateKey(const std::array<Bn, 8>& v) {
    // The indexes follow kElements, where InverseQ comes before D.
    const BIGNUM *n = v[0].get(), *e = v[1].get(), *p = v[2].get(), *q = v[3].get(),
                 *dp = v[4].get(), *dq = v[5].get(), *qinv = v[6].get(), *d = v[7].get();
    BnCtx ctx(BN_CTX_new());
    Bn t(BN_new()), p1(BN_new()), q1(BN_new());
    if (!ctx || !t || !p1 || !q1) return false;
    // With 0 and 1 excluded, P-1 and Q-1 cannot be zero, so the reductions below have a usable
    // modulus.
    if (BN_is_zero(p) || BN_is_zero(q) || BN_is_one(p) || BN_is_one(q)) return false;
    if (!BN_mul(t.get(), p, q, ctx.get()) || BN_cmp(t.get(), n) != 0) return false;
    if (!BN_sub(p1.get(), p, BN_value_one()) || !BN_sub(q1.get(), q, BN_value_one())) return false;
    // This helper and the next both use t as scratch space, so each result is compared before the
    // following call overwrites it.
    auto modEquals = [&](const BIGNUM* a, const BIGNUM* m, const BIGNUM* want) {
        return BN_nnmod(t.get(), a, m, ctx.get()) && BN_cmp(t.get(), want) == 0;
    };
    auto modMulIsOne = [&](const BIGNUM* a, const BIGNUM* b, const BIGNUM* m) {
        return BN_mod_mul(t.get(), a, b, m, ctx.get()) && BN_is_one(t.get());
    };
    // A small key that passes: P=11, Q=3, n=33, E=3, D=7. DP is 7 mod 10 = 7 and DQ is 7 mod 2 =
    // 1; InverseQ is 4, as 3*4 = 12 = 1 mod 11; and 3*7 = 21 = 1 mod 10, 3*1 = 3 = 1 mod 2.
    return modEquals(d, p1.get(), dp) && modEquals(d, q1.get(), dq) && modMulIsOne(q, qinv, p) &&
           modMulIsOne(e, dp, p1.get()) && modMulIsOne(e, dq, q1.get());
}

// Same order as kElements. Reading and writing XML pair the two arrays by index, so they must
// change together.
constexpr std::array<const char*, 8> kParamNames = {OSSL_PKEY_PARAM_RSA_N,
                                                    OSSL_PKEY_PARAM_RSA_E,
                                                    OSSL_PKEY_PARAM_RSA_FACTOR1,
                                                    OSSL_PKEY_PARAM_RSA_FACTOR2,
                                                    OSSL_PKEY_PARAM_RSA_EXPONENT1,
                                                    OSSL_PKEY_PARAM_RSA_EXPONENT2,
                                                    OSSL_PKEY_PARAM_RSA_COEFFICIENT1,
                                                    OSSL_PKEY_PARAM_RSA_D};

// Pads with leading zero bytes up to `width`; a width of 0 gives the shortest form. A 127-byte
// number with width 128 gets one zero byte in front, and a number longer than the width is kept
// whole.
std::string BnBase64(const BIGNUM* bn, int width) {
    std::string bytes(size_t(std::max(width, BN_num_bytes(bn))), '\0');
    BN_bn2binpad(bn, Bytes(bytes), int(bytes.size()));
    std::string text = Base64Encode(std::string_view(bytes));
    Cleanse(bytes);
    return text;
}

}  // namespace

void LoadLegacyProvider() {
    // A failed attempt throws out of the initialiser, so the next call tries again.
    static const bool loaded = [] {
        // Once a provider is loaded explicitly, OpenSSL no longer brings in the default one by
        // itself. Without this call, loading the legacy provider could leave AES and RSA
        // unavailable.
        if (!OSSL_PROVIDER_load(nullptr, "default")) {
            const std::string why = TakeOpensslErrors();
            throw Error("OpenSSL's default provider cannot be loaded: " + why);
        }
        if (!OSSL_PROVIDER_load(nullptr, "legacy")) {
            const std::string why = TakeOpensslErrors();
            throw Error("DES needs OpenSSL's legacy provider, which is not available: " + why);
        }
        return true;
    }();
    (void)loaded;
}

std::string BlockEncrypt(BlockCipher cipher, std::string_view key, std::string_view iv,
                         std::string_view plain, std::string_view who) {
    return RunCipher(cipher, true, key, iv, plain, who);
}

std::string BlockDecrypt(BlockCipher cipher, std::string_view key, std::string_view iv,
                         std::string_view cipherText, std::string_view who) {
    return RunCipher(cipher, false, key, iv, cipherText, who);
}

std::string StrongRandomBytes(size_t length) {
    std::string out(length, '\0');
    // RAND_bytes takes an int count, hence the pieces: 2.5 GiB takes three calls. A length of 0
    // skips the loop and returns an empty string.
    for (size_t pos = 0; pos < length; pos += kChunk) {
        const size_t n = std::min(kChunk, length - pos);
        if (RAND_bytes(Bytes(out) + pos, int(n)) != 1)
            Fail("random bytes", "OpenSSL's generator failed: " + TakeOpensslErrors());
    }
    return out;
}

RsaKey RsaKey::FromXml(std::string_view xml, Part part, std::string_view who) {
    const XmlKeyText text(xml, who);
    // For a public key only Modulus and Exponent are read, so a complete private XML also works as
    // a public key. Its other elements must still parse.
    const size_t count = part == Part::kPrivate ? kElements.size() : kPublicElements;
    std::array<Bn, 8> values;
    for (size_t i = 0; i < count; ++i) values[i] = text.Integer(i);
    if (part == Part::kPrivate && !ConsistentPrivateKey(values))
        Fail(who, "the private parameters of the XML key do not belong together");

    ParamBld bld(OSSL_PARAM_BLD_new());
    bool ok = bool(bld);
    // The builder refers to the numbers until OSSL_PARAM_BLD_to_param has run, so `values` must
    // stay alive and unchanged up to that point.
    for (size_t i = 0; ok && i < count; ++i)
        ok = OSSL_PARAM_BLD_push_BN(bld.get(), kParamNames[i], values[i].get()) == 1;
    Params params(ok ? OSSL_PARAM_BLD_to_param(bld.get()) : nullptr);
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* raw = nullptr;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
        EVP_PKEY_fromdata(ctx.get(), &raw,
                          part == Part::kPrivate ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY,
                          params.get()) != 1)
        Fail(who, "the XML key is not a valid RSA key");
    std::shared_ptr<EVP_PKEY> key = SharePkey(raw);
    // A private key has already passed ConsistentPrivateKey; a public one has no factors to
    // compare, so OpenSSL's own check judges its modulus and exponent.
    if (part == Part::kPublic) {
        PkeyCtx check(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
        if (!check || EVP_PKEY_public_check(check.get()) != 1)
            Fail(who, "the XML key is not a valid RSA public key");
    }
    return RsaKey(std::move(key), part == Part::kPrivate);
}

RsaKey RsaKey::Generate(int bits) {
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* raw = nullptr;
    // The order is fixed: the bit size can be set only after keygen_init and must be set before
    // generating. A size that OpenSSL refuses ends in the same throw, with its reason.
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), bits) != 1 ||
        EVP_PKEY_generate(ctx.get(), &raw) != 1)
        Fail("RSA key generation", TakeOpensslErrors());
    return RsaKey(SharePkey(raw), true);
}

std::string RsaKey::ToXml(Part part) const {
    if (part == Part::kPrivate && !private_)
        throw Error("RSA key: a public key has no private XML form");
    const size_t count = part == Part::kPrivate ? kElements.size() : kPublicElements;
    std::array<Bn, 8> values;
    for (size_t i = 0; i < count; ++i) {
        // Given a null pointer, EVP_PKEY_get_bn_param allocates the number, and the smart pointer
        // below takes it over.
        BIGNUM* bn = nullptr;
        if (EVP_PKEY_get_bn_param(key_.get(), kParamNames[i], &bn) != 1)
            Fail("RSA key", std::string("the parameter ") + kElements[i] + " cannot be read");
        values[i].reset(bn);
    }
    // The private widths come from the modulus. For a 2048-bit key, size is 256, so D takes 256
    // bytes while P, Q, DP, DQ and InverseQ take 128 each. An odd size rounds up: 129 gives 65.
    const int size = BN_num_bytes(values[0].get());
    const int half = (size + 1) / 2;
    std::string xml = "<RSAKeyValue>";
    for (size_t i = 0; i < count; ++i) {
        const int width = i < kPublicElements ? 0 : (i == 7 ? size : half);
        std::string value = BnBase64(values[i].get(), width);
        xml += std::string("<") + kElements[i] + ">" + value + "</" + kElements[i] + ">";
        Cleanse(value);
    }
    xml += "</RSAKeyValue>";
    return xml;
}

std::string RsaKey::Encrypt(std::string_view plain, std::string_view who) const {
    const size_t size = size_t(EVP_PKEY_get_size(key_.get()));
    // PKCS#1 v1.5 padding needs at least 11 bytes, so a 2048-bit key with its 256-byte block
    // carries at most 245. The comparison keeps the unsigned subtraction from wrapping on a tiny
    // key.
    const size_t room = size > 11 ? size - 11 : 0;
    if (plain.size() > room)
        Fail(who, "the text is " + std::to_string(plain.size()) + " bytes; at most " +
                      std::to_string(room) + " fit in one block of this RSA key");
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key_.get(), nullptr));
    std::string out(size, '\0');
    size_t outSize = out.size();
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_encrypt(ctx.get(), Bytes(out), &outSize, Bytes(plain), plain.size()) != 1)
        Fail(who, "RSA encryption failed: " + TakeOpensslErrors());
    out.resize(outSize);
    return out;
}

std::string RsaKey::Decrypt(std::string_view cipherText, std::string_view who) const {
    if (!private_) Fail(who, "decryption needs a private RSA key");
    const size_t size = size_t(EVP_PKEY_get_size(key_.get()));
    // An RSA cipher text is as long as the modulus, leading zeros included. Exactly one block is
    // accepted; longer texts are not split.
    if (cipherText.size() != size)
        Fail(who, "the cipher text is " + std::to_string(cipherText.size()) +
                      " bytes, not the key's " + std::to_string(size));
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key_.get(), nullptr));
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1)
        Fail(who, "RSA decryption cannot be set up: " + TakeOpensslErrors());
    std::string out(size, '\0');
    size_t outSize = out.size();
    if (EVP_PKEY_decrypt(ctx.get(), Bytes(out), &outSize, Bytes(cipherText), cipherText.size()) !=
        1) {
        Cleanse(out);
        Fail(who, "bad padding or wrong key");
    }
    // outSize is now the plain length. A 5-byte text under a 256-byte key leaves 251 bytes to
    // wipe, which resize() alone would keep in the buffer.
    OPENSSL_cleanse(out.data() + outSize, out.size() - outSize);
    out.resize(outSize);
    return out;
}

}  // namespace reef
