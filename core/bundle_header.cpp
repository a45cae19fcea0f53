/*
 * Opens resource bundles that carry a fixed prefix. LoadFromFile passes the prefix length as an
 * offset, while LoadAndDecode copies everything after the prefix into memory. Both take the length
 * from GetBuffKeyLen, so they agree on where the data starts.
 */
#include "core/bundle_header.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/base/error.h"
#include "engine/core/debug.h"

namespace reef {

// Changing the length of binKey stops the build here, since existing bundle files are laid out for
// 8 bytes.
static_assert(BundleHeader::kKey.size() == 8);

std::shared_ptr<AssetBundle> BundleHeader::LoadFromFile(const std::string& filePath) {
    return AssetBundle::LoadFromFile(filePath, std::uint64_t(GetBuffKeyLen()));
}

std::shared_ptr<AssetBundle> BundleHeader::LoadAndDecode(const std::string& resFile) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<AssetBundle> {
        Debug::LogError("LoadAndDecode: cannot read '" + resFile + "': " + why);
        return nullptr;
    };
    int fd = ::open(resFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail("not a regular file");
    }
    const std::uint64_t size = std::uint64_t(st.st_size);
    const std::uint64_t keyLen = std::uint64_t(GetBuffKeyLen());
    // Also guards the unsigned subtraction below, which would wrap for a shorter file. Exactly 8
    // bytes passes and gives empty data.
    if (size < keyLen) {
        ::close(fd);
        throw Error("LoadAndDecode: '" + resFile + "' is " + std::to_string(size) +
                    " bytes, shorter than the " + std::to_string(keyLen) + "-byte bundle header");
    }
    std::vector<std::uint8_t> data(size - keyLen);
    std::size_t done = 0;
    while (done < data.size()) {
        // A read may return less than asked, so the offset follows done: after 40 bytes the next
        // read starts at 48.
        ssize_t got = ::pread(fd, data.data() + done, data.size() - done, off_t(keyLen + done));
        if (got < 0 && errno == EINTR) continue;
        // Zero means the file shrank after fstat; without this exit the loop would not end.
        if (got <= 0) {
            std::string why = got < 0 ? std::strerror(errno) : "the file ended early";
            ::close(fd);
            return fail(why);
        }
        done += std::size_t(got);
    }
    ::close(fd);
    return AssetBundle::LoadFromMemory(std::move(data),
                                       std::filesystem::path(resFile).filename().string());
}

}  // namespace reef
