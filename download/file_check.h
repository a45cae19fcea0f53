// MD5 checks of byte ranges.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "download/file_writer_buffer.h"

namespace reef::Tormik {

struct FileCheck {
    // MD5 of count bytes from buffer[offset] as 32 upper-case hex digits. The range must lie
    // inside the buffer.
    static std::string GetMD5(const std::uint8_t* buffer, std::size_t offset, std::size_t count);
    static std::string GetMD5(const Bytes& buffer) {
        return GetMD5(buffer.data(), 0, buffer.size());
    }

    // Whether the range's digest equals md5, ignoring case. A range outside the buffer fails.
    static bool CheckByMD5(const Bytes& buffer, std::size_t offset, std::size_t count,
                           std::string_view md5);
    static bool CheckByMD5(const Bytes& buffer, std::string_view md5) {
        return CheckByMD5(buffer, 0, buffer.size(), md5);
    }
    // Compares exactly, then replaces recordMD5 with the computed digest. A range outside the
    // buffer fails and leaves recordMD5 as it was.
    static bool CheckMD5(const Bytes& buffer, std::size_t offset, std::size_t count,
                         std::string& recordMD5);
};

}  // namespace reef::Tormik
