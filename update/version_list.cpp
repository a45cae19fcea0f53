#include "update/version_list.h"

#include <algorithm>

#include "engine/base/error.h"
#include "engine/io/binary_io.h"

namespace reef {

namespace {

// Errors name the record and the field; the record's words are made only for an error.
class LineReader : public ByteReader {
public:
    using ByteReader::ByteReader;
    void At(std::int32_t index, std::int32_t count) {
        index_ = index;
        count_ = count;
    }

private:
    std::string Where() const {
        if (index_ == 0) return "version list";
        return "version list record " + std::to_string(index_) + " of " + std::to_string(count_);
    }
    [[noreturn]] void Short(const char* what, std::size_t) override {
        throw Error(Where() + ": the list ends inside " + what + " (offset " +
                    std::to_string(offset()) + " of " + std::to_string(size()) + ")");
    }
    [[noreturn]] void Malformed(const char* what) override {
        throw Error(Where() + ": the length of " + what + " does not fit 32 bits");
    }

    std::int32_t index_ = 0, count_ = 0;  // index 0: before the records
};

}  // namespace

std::int32_t ForEachVersionRecord(
    std::string_view bytes,
    const std::function<void(const VersionRecord&, std::int32_t, std::int32_t)>& each) {
    LineReader in(bytes);
    const auto count = in.I32("the record count");
    if (count > kMaxVersionRecords)
        throw Error("version list: " + std::to_string(count) + " records, more than the " +
                    std::to_string(kMaxVersionRecords) + " a list may hold");
    VersionRecord r;
    for (std::int32_t i = 0; i < count; ++i) {
        in.At(i + 1, count);
        r.fileName = in.Bytes(in.Length("fileName"), "fileName");
        r.md5 = in.Bytes(in.Length("md5"), "md5");
        r.size = in.I64("size");
        r.check = in.Bytes(in.Length("check"), "check");
        r.module = in.I32("module");
        r.startPos = in.U32("startPos");
        r.endPos = in.U32("endPos");
        each(r, i + 1, count);
    }
    return std::max(count, 0);
}

FileEntity EntityOf(const VersionRecord& r) {
    FileEntity e;
    e.fileName = r.fileName;
    e.md5 = r.md5;
    e.size = r.size;
    e.check = r.check;
    e.module = r.module;
    e.startPos = r.startPos;
    e.endPos = r.endPos;
    return e;
}

std::vector<FileEntity> ReadVersionList(std::string_view bytes) {
    std::vector<FileEntity> records;
    ForEachVersionRecord(bytes, [&](const VersionRecord& r, std::int32_t index,
                                    std::int32_t count) {
        if (index == 1)
            records.reserve(std::min(std::size_t(count), bytes.size() / kMinVersionRecordBytes));
        records.push_back(EntityOf(r));
    });
    return records;
}

std::vector<FileEntity> ReadVersionList(std::span<const std::uint8_t> bytes) {
    return ReadVersionList(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

VersionListWriter::VersionListWriter() {
    out_.I32(0);  // the count, filled in by Take
}

void VersionListWriter::Add(const VersionRecord& r) {
    out_.String(r.fileName);
    out_.String(r.md5);
    out_.I64(r.size);
    out_.String(r.check);
    out_.I32(r.module);
    out_.U32(r.startPos);
    out_.U32(r.endPos);
    ++count_;
}

std::string VersionListWriter::Take() {
    std::string bytes = out_.Take();
    StoreLittleEndian(reinterpret_cast<std::uint8_t*>(bytes.data()), count_);
    out_ = ByteWriter();
    out_.I32(0);
    count_ = 0;
    return bytes;
}

std::string WriteVersionList(const std::vector<FileEntity>& records) {
    VersionListWriter out;
    for (const FileEntity& e : records)
        out.Add({e.fileName, e.md5, e.check, e.size, e.module, e.startPos, e.endPos});
    return out.Take();
}

}  // namespace reef
