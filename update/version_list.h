// The version list format: a 32-bit little-endian record count, then per record fileName, md5
// (strings), size (int64), check (string), module (int32), startPos, endPos (uint32). A string
// is its UTF-8 byte count as a 7-bit variable-length integer (low group first) and the bytes.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "update/file_entity.h"

namespace reef {

// The most records a version list may hold (a list of 100,000 packages is about 10 MiB); a
// larger count is refused before anything is read.
inline constexpr std::int32_t kMaxVersionRecords = 500000;

// The records in file order, with only the stored fields set. A count of 0 or less is an empty
// list; data that ends inside a record, or a string length that runs past the data or does not
// fit 32 bits, throws reef::Error naming the record and the field; so does a count above
// kMaxVersionRecords.
std::vector<FileEntity> ReadVersionList(std::span<const std::uint8_t> bytes);
std::vector<FileEntity> ReadVersionList(std::string_view bytes);

// The list in the same format.
std::string WriteVersionList(const std::vector<FileEntity>& records);

}  // namespace reef
