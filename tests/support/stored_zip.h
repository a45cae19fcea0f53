#pragma once
#include <string>
#include <utility>
#include <vector>

namespace reef::test {

// A zip archive of stored (uncompressed) entries, name -> bytes, in the given order: local
// headers with sizes and CRC-32, then the central directory. Names are marked UTF-8.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace reef::test
