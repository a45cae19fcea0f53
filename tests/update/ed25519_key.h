// A throwaway key pair made with OpenSSL for signed version lists: the public half as PEM and
// detached signatures (the format `reef publish --sign` writes).
#pragma once
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <string>
#include <string_view>

namespace reef::test {

class TestKey {
public:
    // "ED25519", or "RSA" for a key of the wrong kind.
    explicit TestKey(std::string_view type = "ED25519") {
        key_ = type == "RSA" ? EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", std::size_t(2048))
                             : EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    }
    ~TestKey() { EVP_PKEY_free(key_); }
    TestKey(const TestKey&) = delete;
    TestKey& operator=(const TestKey&) = delete;

    std::string PublicPem() const {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, key_);
        char* data = nullptr;
        const long n = BIO_get_mem_data(bio, &data);
        std::string out(data, std::size_t(n));
        BIO_free(bio);
        return out;
    }
    std::string Sign(const std::string& bytes) const {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        std::string sig(64, '\0');
        std::size_t len = sig.size();
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_);
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        EVP_MD_CTX_free(ctx);
        sig.resize(len);
        return sig;
    }

private:
    EVP_PKEY* key_ = nullptr;
};

}  // namespace reef::test
