#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/io/binary_io.h"
#include "paths/path_data.h"

namespace reef {

// The path file: little-endian, no padding.
//   header  u32 signature "_pat" (0x7461705F), i32 pathCount (zero or less: none)
//   record  i32 id, f32 pathTime, i32 N, N x (f32 x, y, z), i32 E, E strings, i32 S,
//           S x f32 animSpeed, u8 is3D (non-zero: true)
//   string  length in 7-bit groups, least significant first, top bit set while more follow;
//           then that many bytes of UTF-8; length 0 means no event
// Bytes after the last record are ignored.
inline constexpr std::uint32_t kPathFileSignature = 0x7461705F;

// Reads the path file layout without ever reading past the end. Every read that runs out of
// data, a negative count inside a record, and a count that the remaining bytes cannot hold
// (checked before anything is allocated) throw reef::Error naming the record and the field.
class PathFileReader : private ByteReader {
public:
    explicit PathFileReader(std::span<const std::uint8_t> bytes) : ByteReader(bytes) {}

    std::uint32_t ReadSignature();
    std::int32_t ReadPathCount();
    // The next record; `index` (0-based) only names it in errors.
    std::shared_ptr<PathData> ReadRecord(int index);

    using ByteReader::offset;
    using ByteReader::remaining;

private:
    [[noreturn]] void Short(const char* what, std::size_t needed) override;
    [[noreturn]] void Malformed(const char* what) override;
    std::size_t Count(const char* what, std::size_t minBytesEach);

    std::string record_;  // "record 3 (id 12)" while a record is read
};

// The whole file as the tools see it: the records in file order, duplicates and all.
struct PathFileContents {
    std::uint32_t signature = 0;
    std::int32_t pathCount = 0;
    std::vector<std::shared_ptr<PathData>> paths;
};
// Throws reef::Error as PathFileReader does.
PathFileContents ReadPathFile(std::span<const std::uint8_t> bytes);

// The path file of these records, in order. Events are written when a path has any (an absent
// entry as length 0), else the event count is 0.
std::string EncodePathFile(const std::vector<std::shared_ptr<PathData>>& paths);

}  // namespace reef
