#include "paths/path_file.h"

#include <bit>
#include <cstring>

#include "engine/core/error.h"

namespace reef {

void PathFileReader::Need(std::size_t n, const char* what) {
    if (n <= remaining()) return;
    throw Error("path file ends inside " + (record_.empty() ? std::string("the header") : record_) +
                ": " + what + " needs " + std::to_string(n) + " bytes at offset " +
                std::to_string(pos_) + ", " + std::to_string(remaining()) + " left");
}

std::uint32_t PathFileReader::U32(const char* what) {
    Need(4, what);
    const std::uint8_t* p = bytes_.data() + pos_;
    pos_ += 4;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

float PathFileReader::F32(const char* what) {
    return std::bit_cast<float>(U32(what));
}

std::size_t PathFileReader::Count(const char* what, std::size_t minBytesEach) {
    const std::int32_t n = I32(what);
    if (n < 0)
        throw Error("path file: " + record_ + " has a negative " + what + " (" + std::to_string(n) +
                    ") at offset " + std::to_string(pos_ - 4));
    // Every entry takes at least minBytesEach bytes: a count the rest cannot hold is refused
    // before anything is allocated for it.
    if (std::uint64_t(n) * minBytesEach > remaining())
        throw Error("path file ends inside " + record_ + ": " + what + " " + std::to_string(n) +
                    " needs at least " + std::to_string(std::uint64_t(n) * minBytesEach) +
                    " bytes at offset " + std::to_string(pos_) + ", " +
                    std::to_string(remaining()) + " left");
    return std::size_t(n);
}

std::string PathFileReader::String(const char* what) {
    std::uint32_t length = 0;
    for (int shift = 0;; shift += 7) {
        if (shift > 28)
            throw Error("path file: " + record_ + " has a malformed length prefix for " + what +
                        " at offset " + std::to_string(pos_));
        Need(1, what);
        const std::uint8_t b = bytes_[pos_++];
        length |= std::uint32_t(b & 0x7F) << shift;
        if (!(b & 0x80)) break;
    }
    Need(length, what);
    std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
    pos_ += length;
    return s;
}

std::uint32_t PathFileReader::ReadSignature() {
    record_.clear();
    return U32("the signature");
}

std::int32_t PathFileReader::ReadPathCount() {
    record_.clear();
    return I32("the path count");
}

std::shared_ptr<PathData> PathFileReader::ReadRecord(int index) {
    record_ = "record " + std::to_string(index);
    auto data = std::make_shared<PathData>();
    data->id = I32("the id");
    record_ += " (id " + std::to_string(data->id) + ")";
    data->pathTime = F32("the path time");

    const std::size_t n = Count("waypoint count", 12);
    data->wayPoints.resize(n);
    for (auto& p : data->wayPoints) {
        p.x = F32("a waypoint");
        p.y = F32("a waypoint");
        p.z = F32("a waypoint");
    }
    const std::size_t e = Count("event count", 1);
    data->pathEvents.resize(e);
    for (auto& ev : data->pathEvents) {
        std::string s = String("an event");
        if (!s.empty()) ev = std::move(s);
    }
    const std::size_t s = Count("animation speed count", 4);
    data->animSpeeds.resize(s);
    for (auto& v : data->animSpeeds) v = F32("an animation speed");
    Need(1, "the 3D flag");
    data->is3D = bytes_[pos_++] != 0;
    record_.clear();
    return data;
}

PathFileContents ReadPathFile(std::span<const std::uint8_t> bytes) {
    PathFileReader reader(bytes);
    PathFileContents out;
    out.signature = reader.ReadSignature();
    out.pathCount = reader.ReadPathCount();
    for (int i = 0; i < out.pathCount; ++i) out.paths.push_back(reader.ReadRecord(i));
    return out;
}

namespace {
void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}
void PutF32(std::string& out, float f) {
    PutU32(out, std::bit_cast<std::uint32_t>(f));
}
void PutString(std::string& out, const std::string& s) {
    std::uint32_t n = std::uint32_t(s.size());
    do {
        std::uint8_t b = n & 0x7F;
        n >>= 7;
        if (n) b |= 0x80;
        out.push_back(char(b));
    } while (n);
    out += s;
}
}  // namespace

std::string EncodePathFile(const std::vector<std::shared_ptr<PathData>>& paths) {
    std::string out;
    PutU32(out, kPathFileSignature);
    PutU32(out, std::uint32_t(paths.size()));
    for (const auto& d : paths) {
        PutU32(out, std::uint32_t(d->id));
        PutF32(out, d->pathTime);
        PutU32(out, std::uint32_t(d->wayPoints.size()));
        for (const auto& p : d->wayPoints) {
            PutF32(out, p.x);
            PutF32(out, p.y);
            PutF32(out, p.z);
        }
        PutU32(out, std::uint32_t(d->pathEvents.size()));
        for (const auto& e : d->pathEvents) PutString(out, e ? *e : std::string());
        PutU32(out, std::uint32_t(d->animSpeeds.size()));
        for (float v : d->animSpeeds) PutF32(out, v);
        out.push_back(d->is3D ? char(1) : char(0));
    }
    return out;
}

}  // namespace reef
