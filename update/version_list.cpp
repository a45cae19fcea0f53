#include "update/version_list.h"

#include <algorithm>

#include "engine/core/error.h"
#include "engine/io/binary_io.h"

namespace reef {

namespace {

// Errors name the record and the field.
class Reader : public ByteReader {
public:
    using ByteReader::ByteReader;
    void At(std::string where) { where_ = std::move(where); }

private:
    [[noreturn]] void Short(const char* what, std::size_t) override {
        throw Error(where_ + ": the list ends inside " + what + " (offset " +
                    std::to_string(offset()) + " of " + std::to_string(size()) + ")");
    }
    [[noreturn]] void Malformed(const char* what) override {
        throw Error(where_ + ": the length of " + what + " does not fit 32 bits");
    }

    std::string where_ = "version list";
};

}  // namespace

std::vector<FileEntity> ReadVersionList(std::span<const std::uint8_t> bytes) {
    Reader in(bytes);
    const auto count = in.I32("the record count");
    if (count > kMaxVersionRecords)
        throw Error("version list: " + std::to_string(count) + " records, more than the " +
                    std::to_string(kMaxVersionRecords) + " a list may hold");
    // Room for no more records than the bytes can hold (three string lengths and 20 fixed
    // bytes each): a hostile count reserves nothing.
    constexpr std::size_t kMinRecord = 3 + 20;
    std::vector<FileEntity> records;
    if (count > 0) records.reserve(std::min(std::size_t(count), bytes.size() / kMinRecord));
    for (std::int32_t i = 0; i < count; ++i) {
        in.At("version list record " + std::to_string(i + 1) + " of " + std::to_string(count));
        FileEntity e;
        e.fileName = in.String("fileName");
        e.md5 = in.String("md5");
        e.size = in.I64("size");
        e.check = in.String("check");
        e.module = in.I32("module");
        e.startPos = in.U32("startPos");
        e.endPos = in.U32("endPos");
        records.push_back(std::move(e));
    }
    return records;
}

std::vector<FileEntity> ReadVersionList(std::string_view bytes) {
    return ReadVersionList(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string WriteVersionList(const std::vector<FileEntity>& records) {
    ByteWriter out;
    out.I32(std::int32_t(records.size()));
    for (const FileEntity& e : records) {
        out.String(e.fileName);
        out.String(e.md5);
        out.I64(e.size);
        out.String(e.check);
        out.I32(e.module);
        out.U32(e.startPos);
        out.U32(e.endPos);
    }
    return out.Take();
}

}  // namespace reef
