#pragma once
// Script exposure of the ciphers and the encrypted preferences. Byte strings are Lua strings.
//   CryptoPrefs.SetString/SetInt/SetFloat(key, v), GetString(key[, default]),
//     GetInt(key[, default]), GetFloat(key[, default]), HasKey, DeleteKey, DeleteAll, Save,
//     SetAppInt/SetAppFloat/SetAppStr(key, v), GetAppInt/GetAppFloat(key) (0 when absent),
//     GetAppStr(key) (nil when absent)
//   CryptoPrefs.New() and CryptoPrefs.Instance: an object whose methods SetAppInt ... GetAppStr
//     (prefs:GetAppStr(key)) work on the same process-wide dictionaries as the statics
//   DESEncrypt.KEY (read and write), DESEncrypt.encrypt(text), DESEncrypt.decrypt(text)
//   UEncrypt: constant, DESprivateKey (read and write), GenerateRandom, ByteRandom,
//     RSAGenerateKey() -> privateKey, publicKey (two results: Lua has no out parameters),
//     RSAEncrypt, RSADecrypt, SetDesKey, ClearDesKey, DESEncryptByBytes, DESDecryptByBytes,
//     DirectDESEncrypt, DirectDESDecrypt, DESEncrypt, DESDecrypt, AESEncrypt, AESDecrypt
//   FileEncryptDecrypt.Encrypt(filename, text, key), FileEncryptDecrypt.Decrypt(filename, key)
// Failures (a wrong key length, malformed cipher text, ...) raise Lua errors with the host's
// message, which never quotes key material.
#include "lua/lua_api.h"

namespace reef {

void BindCrypto(lua_State* L);
// Adds BindCrypto to lua::Bindings as "crypto".
void RegisterCryptoBindings();

}  // namespace reef
