/*
 * Computes MD5 digests of memory blocks and of whole files and writes them as lower-case hex. Text
 * goes through the byte-span overload, while files are streamed through an incremental digest
 * context, so memory use stays at one buffer whatever the file size. Both hex forms end in the
 * same digit routine. Failures of the operating system or the crypto library surface as Error.
 */
#include "crypto/digest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "engine/base/error.h"

namespace reef {

Md5Digest Md5(std::span<const std::uint8_t> bytes) {
    Md5Digest out{};
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &size, EVP_md5(), nullptr) != 1 ||
        size != out.size())
        throw Error("MD5 is not available from the crypto library");
    return out;
}

Md5Digest Md5(std::string_view bytes) {
    return Md5(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string Md5Hex(std::string_view bytes) {
    return HexLower(Md5(bytes));
}

std::string Md5FileHex(const std::string& path) {
    const auto fail = [&](int err) { return Error(path + ": " + std::strerror(err)); };
    int fd;
    do {
        // Non-blocking open: a FIFO is refused below instead of waiting for a writer.
        fd = path.empty() ? (errno = ENOENT, -1)
                          : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw fail(errno);
    // Closes the descriptor on every exit from here on, the throws included. It keeps the address
    // of fd, so fd must not be reassigned afterwards.
    std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* f) { ::close(*f); });
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw fail(errno);
    // Only regular files pass: a directory reports EISDIR, and a FIFO, socket or device reports
    // EINVAL.
    if (!S_ISREG(st.st_mode)) throw fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1)
        throw Error("MD5 is not available from the crypto library");
    constexpr std::size_t kChunk = 1 << 20;
    const auto buffer = std::make_unique<unsigned char[]>(kChunk);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.get(), kChunk);
        if (n < 0) {
            // A signal interrupted the read before it delivered data, so nothing is lost by trying
            // again.
            if (errno == EINTR) continue;
            throw fail(errno);
        }
        if (n == 0) break;
        if (EVP_DigestUpdate(ctx.get(), buffer.get(), std::size_t(n)) != 1)
            throw Error("MD5 update failed");
    }
    Md5Digest digest{};
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &size) != 1 || size != digest.size())
        throw Error("MD5 final failed");
    return HexLower(digest);
}

std::string HexLower(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        // The high half of the byte comes first: 0xAF gives "af".
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0xf]);
    }
    return out;
}

}  // namespace reef
