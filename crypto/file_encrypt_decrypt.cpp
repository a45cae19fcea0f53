/*
 * Stores a text as a DES-CBC encrypted file and reads it back, with the same 8 bytes as key and
 * IV. Each call checks the key before it touches the disk and holds the whole content in memory.
 * Encryption is complete before the output file is opened, so a cipher failure leaves the disk
 * unchanged.
 */
#include "crypto/file_encrypt_decrypt.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "crypto/openssl_cipher.h"
#include "engine/base/error.h"
#include "engine/io/atomic_file.h"

namespace reef {

namespace {

void CheckKey(std::string_view key, const std::string& who) {
    bool ascii = true;
    for (char c : key)
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    // Length counts bytes, not letters: four two-byte UTF-8 letters pass this test and are refused
    // by the next one.
    if (key.size() != 8)
        throw Error(who + ": the key is " + std::to_string(key.size()) +
                    " bytes, not 8 ASCII characters");
    if (!ascii) throw Error(who + ": the key must be 8 ASCII characters");
}

}  // namespace

void FileEncryptDecrypt::Encrypt(const std::string& filename, std::string_view soce,
                                 std::string_view key) {
    const std::string who = "FileEncryptDecrypt.Encrypt(\"" + filename + "\")";
    CheckKey(key, who);
    const std::string cipherText = BlockEncrypt(BlockCipher::kDesCbc, key, key, soce, who);

    try {
        AtomicFile file(filename);
        file.Write(cipherText);
        file.Commit();
    } catch (const Error& e) {
        throw Error(who + ": the file cannot be written: " + e.what());
    }
}

std::string FileEncryptDecrypt::Decrypt(const std::string& filename, std::string_view key) {
    const std::string who = "FileEncryptDecrypt.Decrypt(\"" + filename + "\")";
    CheckKey(key, who);
    std::ifstream in(filename, std::ios::binary);
    if (!in) throw Error(who + ": the file cannot be read");
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string cipherText((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    if (in.bad()) throw Error(who + ": the file cannot be read");
    // An empty file fails here, since padded cipher text has at least one 8-byte block.
    return BlockDecrypt(BlockCipher::kDesCbc, key, key, cipherText, who);
}

}  // namespace reef
