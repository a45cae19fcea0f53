/*
 * Converts between path files and PathData records in both directions. Reading runs strictly front
 * to back: signature, path count, then one record per call, each field starting where the previous
 * one ended. The reader keeps the name of the record in hand, and its error messages are built
 * from it. Encoding writes the same fields in the same order, so the two sides have to change
 * together.
 */
#include "paths/path_file.h"

#include "engine/base/error.h"

namespace reef {

// An empty record_ means that the signature or the path count is being read, so the message names
// the header.
void PathFileReader::Short(const char* what, std::size_t needed) {
    throw Error("path file ends inside " + (record_.empty() ? std::string("the header") : record_) +
                ": " + what + " needs " + std::to_string(needed) + " bytes at offset " +
                std::to_string(offset()) + ", " + std::to_string(remaining()) + " left");
}

void PathFileReader::Malformed(const char* what) {
    throw Error("path file: " + record_ + " has a malformed length prefix for " + what +
                " at offset " + std::to_string(offset()));
}

// A waypoint count of 100 at 12 bytes each needs 1200 bytes left; with 1199 it throws. The product
// is taken in 64 bits, so a large count cannot wrap round and pass.
std::size_t PathFileReader::Count(const char* what, std::size_t minBytesEach) {
    const std::int32_t n = I32(what);
    // I32 has already stepped past the count, so offset() - 4 in the message points back at it.
    if (n < 0)
        throw Error("path file: " + record_ + " has a negative " + what + " (" + std::to_string(n) +
                    ") at offset " + std::to_string(offset() - 4));
    // Every entry takes at least minBytesEach bytes: a count the rest cannot hold is refused
    // before anything is allocated for it.
    if (std::uint64_t(n) * minBytesEach > remaining())
        throw Error("path file ends inside " + record_ + ": " + what + " " + std::to_string(n) +
                    " needs at least " + std::to_string(std::uint64_t(n) * minBytesEach) +
                    " bytes at offset " + std::to_string(offset()) + ", " +
                    std::to_string(remaining()) + " left");
    return std::size_t(n);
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
    // From here on errors can name the id as well; before it is read only the index is known.
    record_ += " (id " + std::to_string(data->id) + ")";
    data->pathTime = F32("the path time");

    const std::size_t n = Count("waypoint count", 12);
    data->wayPoints.resize(n);
    for (auto& p : data->wayPoints) {
        p.x = F32("a waypoint");
        p.y = F32("a waypoint");
        p.z = F32("a waypoint");
    }
    // An event takes at least one byte, the length prefix of an empty string.
    const std::size_t e = Count("event count", 1);
    data->pathEvents.resize(e);
    for (auto& ev : data->pathEvents) {
        std::string s = String("an event");
        if (!s.empty()) ev = std::move(s);
    }
    const std::size_t s = Count("animation speed count", 4);
    data->animSpeeds.resize(s);
    for (auto& v : data->animSpeeds) v = F32("an animation speed");
    data->is3D = U8("the 3D flag") != 0;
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

std::string EncodePathFile(const std::vector<std::shared_ptr<PathData>>& paths) {
    ByteWriter out;
    out.U32(kPathFileSignature);
    out.U32(std::uint32_t(paths.size()));
    for (const auto& d : paths) {
        out.I32(d->id);
        out.F32(d->pathTime);
        out.U32(std::uint32_t(d->wayPoints.size()));
        for (const auto& p : d->wayPoints) {
            out.F32(p.x);
            out.F32(p.y);
            out.F32(p.z);
        }
        out.U32(std::uint32_t(d->pathEvents.size()));
        // An absent event goes out as an empty string, which ReadRecord turns back into an absent
        // one, so the indices still match the waypoints.
        for (const auto& e : d->pathEvents) out.String(e ? *e : std::string());
        out.U32(std::uint32_t(d->animSpeeds.size()));
        for (float v : d->animSpeeds) out.F32(v);
        out.U8(d->is3D ? 1 : 0);
    }
    return out.Take();
}

}  // namespace reef
