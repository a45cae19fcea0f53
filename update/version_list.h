// The version list format: a 32-bit little-endian record count, then per record fileName, md5
// (strings), size (int64), check (string), module (int32), startPos, endPos (uint32). A string
// is its UTF-8 byte count as a 7-bit variable-length integer (low group first) and the bytes.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/binary_io.h"
#include "install/file_entity.h"

namespace reef {

// The most records a version list may hold (a list of 100,000 packages is about 10 MiB); a
// larger count is refused before anything is read.
inline constexpr std::int32_t kMaxVersionRecords = 500000;

// The stored fields of one record, as views.
struct VersionRecord {
    std::string_view fileName, md5, check;
    std::int64_t size = 0;
    std::int32_t module = 0;
    std::uint32_t startPos = 0, endPos = 0;
};

// The fewest bytes a record takes (three one-byte string lengths and 20 fixed bytes): what a
// count may reserve is bounded by the bytes there are, not by the count.
inline constexpr std::size_t kMinVersionRecordBytes = 3 + 20;

// A record with the stored fields set.
FileEntity EntityOf(const VersionRecord& r);

// Calls `each` with every record in file order (views into `bytes`) and with its 1-based
// index and the record count; returns the count (0 for a count of 0 or less). Throws as
// ReadVersionList does.
std::int32_t ForEachVersionRecord(
    std::string_view bytes,
    const std::function<void(const VersionRecord&, std::int32_t index, std::int32_t count)>& each);

// The records in file order, with only the stored fields set. A count of 0 or less is an empty
// list; data that ends inside a record, or a string length that runs past the data or does not
// fit 32 bits, throws reef::Error naming the record and the field; so does a count above
// kMaxVersionRecords.
std::vector<FileEntity> ReadVersionList(std::span<const std::uint8_t> bytes);
std::vector<FileEntity> ReadVersionList(std::string_view bytes);

// The list in the same format.
std::string WriteVersionList(const std::vector<FileEntity>& records);

// The same, a record at a time: Take() returns the list of what was added.
class VersionListWriter {
public:
    VersionListWriter();
    void Add(const VersionRecord& r);
    std::string Take();

private:
    ByteWriter out_;
    std::int32_t count_ = 0;
};

}  // namespace reef
