// One resource package of a version list.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace reef {

class WebRequest;

struct FileEntity {
    std::string fileName;             // relative package name, the key of every list
    std::string filePath;             // DataZipPath joined with fileName
    std::string savePath;             // the folder it is unpacked into: DataPath
    std::string fileUrl;              // hot-resource base address + "/" + fileName
    std::shared_ptr<WebRequest> www;  // not used by the update flow
    std::int64_t size = 0;
    std::string error;           // for scripts; the update flow leaves it empty
    std::string md5;             // 32 lower-case hex digits
    std::int32_t module = 0;     // module bit set; 0 = base content
    std::string check;           // change marker: equal check, same content
    std::uint32_t startPos = 0;  // first byte inside the merged file (inclusive)
    std::uint32_t endPos = 0;    // last byte inside the merged file (inclusive)
};

}  // namespace reef
