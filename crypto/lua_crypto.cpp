/*
 * Exposes the encrypted preferences and the cipher classes to Lua scripts. Registration only
 * records a binder under a name; when that binder runs on a Lua state, it declares each class and
 * maps script names to the C++ static functions. Most entries are direct function pointers, and
 * lambdas step in where the C++ signature does not fit a Lua call, as with default arguments,
 * output parameters or instance calls. Scripts and C++ code therefore work on the same static
 * data.
 */
#include "crypto/lua_crypto.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "crypto/crypto_prefs.h"
#include "crypto/des_encrypt.h"
#include "crypto/file_encrypt_decrypt.h"
#include "crypto/u_encrypt.h"
#include "lua/bindings.h"
#include "lua/class.h"

namespace reef {

namespace {

// The object behind CryptoPrefs.Instance; every instance shares the static dictionaries.
CryptoPrefs& SharedPrefs() {
    // Built on first use and kept for the rest of the process. The Instance property hands out its
    // address, so it must not become a temporary.
    static CryptoPrefs prefs;
    return prefs;
}

void BindCryptoPrefs(lua_State* L) {
    using P = CryptoPrefs;
    using SV = std::string_view;
    // The getters are bound as pairs of lambdas because a function pointer carries no default
    // arguments; the one-argument form lets the C++ declaration supply the default. The instance
    // methods ignore their object and forward to the statics, so a value set with
    // prefs:SetAppInt("a", 5) is also what CryptoPrefs.GetAppInt("a") returns.
    lua::Class<P>(L, "CryptoPrefs")
        .Static("New", lua::Ctor<P>{})
        .StaticProperty("Instance", [] { return &SharedPrefs(); })
        .Static("SetString", &P::SetString)
        .Static("SetInt", &P::SetInt)
        .Static("SetFloat", &P::SetFloat)
        .Static(
            "GetString", [](SV key) { return P::GetString(key); },
            [](SV key, SV defaultValue) { return P::GetString(key, defaultValue); })
        .Static(
            "GetInt", [](SV key) { return P::GetInt(key); },
            [](SV key, std::int32_t defaultValue) { return P::GetInt(key, defaultValue); })
        .Static(
            "GetFloat", [](SV key) { return P::GetFloat(key); },
            [](SV key, float defaultValue) { return P::GetFloat(key, defaultValue); })
        .Static("HasKey", &P::HasKey)
        .Static("DeleteKey", &P::DeleteKey)
        .Static("DeleteAll", &P::DeleteAll)
        .Static("Save", &P::Save)
        .Static("SetAppInt", &P::SetAppInt)
        .Static("SetAppFloat", &P::SetAppFloat)
        .Static("SetAppStr", &P::SetAppStr)
        .Static("GetAppInt", &P::GetAppInt)
        .Static("GetAppFloat", &P::GetAppFloat)
        .Static("GetAppStr", &P::GetAppStr)
        // The in-memory values through an instance.
        .Method("SetAppInt", [](P&, SV key, std::int32_t v) { P::SetAppInt(key, v); })
        .Method("SetAppFloat", [](P&, SV key, float v) { P::SetAppFloat(key, v); })
        .Method("SetAppStr", [](P&, SV key, SV v) { P::SetAppStr(key, v); })
        .Method("GetAppInt", [](P&, SV key) { return P::GetAppInt(key); })
        .Method("GetAppFloat", [](P&, SV key) { return P::GetAppFloat(key); })
        .Method("GetAppStr", [](P&, SV key) { return P::GetAppStr(key); });
}

void BindCiphers(lua_State* L) {
    // KEY is bound by address, so a script assignment changes the C++ variable itself. Its length
    // and characters are then checked at the next encrypt or decrypt call.
    lua::Class<DESEncrypt>(L, "DESEncrypt")
        .StaticField("KEY", &DESEncrypt::KEY)
        .Static("encrypt", &DESEncrypt::encrypt)
        .Static("decrypt", &DESEncrypt::decrypt);

    using U = UEncrypt;
    lua::Class<U>(L, "UEncrypt")
        .StaticProperty("constant", [] { return U::constant; })
        .StaticField("DESprivateKey", &U::DESprivateKey)
        .Static("GenerateRandom", &U::GenerateRandom)
        .Static("ByteRandom", &U::ByteRandom)
        .Static("RSAGenerateKey",
                [] {
                    std::string privateKey, publicKey;
                    U::RSAGenerateKey(privateKey, publicKey);
                    // The tuple order is the order of the Lua results, so swapping the members
                    // would hand scripts the two keys the wrong way round.
                    return std::make_tuple(privateKey, publicKey);
                })
        .Static("RSAEncrypt", &U::RSAEncrypt)
        .Static("RSADecrypt", &U::RSADecrypt)
        .Static("SetDesKey", &U::SetDesKey)
        .Static("ClearDesKey", &U::ClearDesKey)
        .Static("DESEncryptByBytes", &U::DESEncryptByBytes)
        .Static("DESDecryptByBytes", &U::DESDecryptByBytes)
        .Static("DirectDESEncrypt", &U::DirectDESEncrypt)
        .Static("DirectDESDecrypt", &U::DirectDESDecrypt)
        .Static("DESEncrypt", &U::DESEncrypt)
        .Static("DESDecrypt", &U::DESDecrypt)
        .Static("AESEncrypt", &U::AESEncrypt)
        .Static("AESDecrypt", &U::AESDecrypt);

    lua::Class<FileEncryptDecrypt>(L, "FileEncryptDecrypt")
        .Static("Encrypt", &FileEncryptDecrypt::Encrypt)
        .Static("Decrypt", &FileEncryptDecrypt::Decrypt);
}

}  // namespace

void BindCrypto(lua_State* L) {
    BindCryptoPrefs(L);
    BindCiphers(L);
}

void RegisterCryptoBindings() {
    lua::Bindings::Add("crypto", &BindCrypto);
}

}  // namespace reef
