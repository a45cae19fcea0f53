/*
 * Looks up the public key for version lists and checks a list against its separate Ed25519
 * signature with OpenSSL. PublicKey returns the configured key or an empty text; Verify returns
 * normally only when the signature matches and throws Error otherwise.
 */
#include "update/list_signature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <atomic>
#include <memory>

#include "core/settings.h"
#include "download/url_for_log.h"
#include "engine/base/error.h"
#include "log/log.h"

namespace reef {

namespace {

std::atomic<bool> warned{false};

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

std::string ListSignature::PublicKey() {
    if (auto key = Settings::Find(kSettingKey); key && !key->empty()) return *key;
    // The exchange returns the old value, so even with several threads only the first call logs,
    // until Reset clears the flag.
    if (!warned.exchange(true))
        LOG::Warn("{0} is not set: version lists are accepted without a signature", kSettingKey);
    return {};
}

void ListSignature::Verify(std::string_view publicKeyPem, std::string_view list,
                           std::string_view signature, std::string_view listUrl) {
    const std::string where = UrlForLog(listUrl);
    if (signature.size() != kSize)
        throw Error("the signature of the version list " + where + " has " +
                    std::to_string(signature.size()) + " bytes, not " + std::to_string(kSize));
    // The BIO reads the caller's memory without copying it, so publicKeyPem must stay alive until
    // the key is parsed.
    std::unique_ptr<BIO, BioFree> bio(
        BIO_new_mem_buf(publicKeyPem.data(), int(publicKeyPem.size())));
    std::unique_ptr<EVP_PKEY, KeyFree> key(
        bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key) throw Error(std::string(kSettingKey) + " is not a PEM public key");
    if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519)
        throw Error(std::string(kSettingKey) + " is not an Ed25519 public key");
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // The digest argument is null because Ed25519 does its own hashing; it also needs the whole
    // list in one call.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        throw Error("the signature of the version list " + where + " could not be checked");
    const int ok = EVP_DigestVerify(
        ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
        reinterpret_cast<const unsigned char*>(list.data()), list.size());
    // A mismatch gives 0 and other errors may give a negative value, so only 1 is accepted.
    if (ok != 1) throw Error("the version list " + where + " does not match its signature");
}

void ListSignature::Reset() {
    warned = false;
}

}  // namespace reef
