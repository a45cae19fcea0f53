#include "update/version_list.h"

#include <cstring>

#include "engine/core/error.h"

namespace reef {

namespace {

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    void Need(std::size_t n, const char* what) {
        if (bytes_.size() - pos_ < n)
            throw Error(where_ + ": the list ends inside " + what + " (offset " +
                        std::to_string(pos_) + " of " + std::to_string(bytes_.size()) + ")");
    }
    template <class T>
    T Fixed(const char* what) {
        Need(sizeof(T), what);
        T v{};
        for (std::size_t i = 0; i < sizeof(T); ++i)
            v = T(v | (T(bytes_[pos_ + i]) << (8 * i)));
        pos_ += sizeof(T);
        return v;
    }
    std::string String(const char* what) {
        std::uint64_t length = 0;
        for (int shift = 0;; shift += 7) {
            if (shift > 28) throw Error(where_ + ": the length of " + what + " does not fit 32 bits");
            const auto b = Fixed<std::uint8_t>(what);
            length |= std::uint64_t(b & 0x7f) << shift;
            if (!(b & 0x80)) break;
        }
        if (length > 0x7fffffff) throw Error(where_ + ": the length of " + what + " does not fit 32 bits");
        Need(std::size_t(length), what);
        std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), std::size_t(length));
        pos_ += std::size_t(length);
        return s;
    }
    void At(std::string where) { where_ = std::move(where); }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    std::string where_ = "version list";
};

template <class T>
void PutFixed(std::string& out, T v) {
    using U = std::make_unsigned_t<T>;
    const U u = U(v);
    for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(char((u >> (8 * i)) & 0xff));
}

void PutString(std::string& out, const std::string& s) {
    std::uint32_t n = std::uint32_t(s.size());
    do {
        std::uint8_t b = n & 0x7f;
        n >>= 7;
        if (n) b |= 0x80;
        out.push_back(char(b));
    } while (n);
    out += s;
}

}  // namespace

std::vector<FileEntity> ReadVersionList(std::span<const std::uint8_t> bytes) {
    Reader in(bytes);
    const auto count = in.Fixed<std::int32_t>("the record count");
    std::vector<FileEntity> records;
    for (std::int32_t i = 0; i < count; ++i) {
        in.At("version list record " + std::to_string(i + 1) + " of " + std::to_string(count));
        FileEntity e;
        e.fileName = in.String("fileName");
        e.md5 = in.String("md5");
        e.size = in.Fixed<std::int64_t>("size");
        e.check = in.String("check");
        e.module = in.Fixed<std::int32_t>("module");
        e.startPos = in.Fixed<std::uint32_t>("startPos");
        e.endPos = in.Fixed<std::uint32_t>("endPos");
        records.push_back(std::move(e));
    }
    return records;
}

std::vector<FileEntity> ReadVersionList(std::string_view bytes) {
    return ReadVersionList(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string WriteVersionList(const std::vector<FileEntity>& records) {
    std::string out;
    PutFixed(out, std::int32_t(records.size()));
    for (const FileEntity& e : records) {
        PutString(out, e.fileName);
        PutString(out, e.md5);
        PutFixed(out, e.size);
        PutString(out, e.check);
        PutFixed(out, e.module);
        PutFixed(out, e.startPos);
        PutFixed(out, e.endPos);
    }
    return out;
}

}  // namespace reef
