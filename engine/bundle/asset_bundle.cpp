/*
 * Opens a resource bundle from a file or from memory and loads its assets by name. The LoadFrom
 * functions wrap the data in a Source and pass it to Open, which has ReadTable check the table of
 * contents before a caller gets the bundle. A load then runs from Find, which searches two sorted
 * indexes, through ReadEntry to DecodeAsset. Loaded objects are remembered by weak reference, so
 * asking again for a living one returns the same object. Unload drops the source and both caches.
 */
#include "engine/bundle/asset_bundle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <variant>

#include "engine/assets/sprite.h"
#include "engine/core/debug.h"
#include "engine/io/binary_io.h"
#include "engine/io/regular_file.h"

namespace reef {

// Random access to the bundle data, wherever it lives.
class AssetBundle::Source {
public:
    virtual ~Source() = default;
    // Bytes of bundle data.
    virtual std::uint64_t size() const = 0;
    // Reads exactly `n` bytes at `offset` (offset + n <= size()); false with `error` set.
    virtual bool Read(std::uint64_t offset, std::size_t n, char* out, std::string* error) = 0;
};

namespace {

// The bundle data inside a file, from `base` to the end; read with pread.
class FileSource final : public AssetBundle::Source {
public:
    // Takes over fd, which the destructor closes. The size counts from base, not from the start of
    // the file.
    FileSource(int fd, std::uint64_t base, std::uint64_t size)
        : fd_(fd), base_(base), size_(size) {}
    ~FileSource() override { ::close(fd_); }
    std::uint64_t size() const override { return size_; }
    bool Read(std::uint64_t offset, std::size_t n, char* out, std::string* error) override {
        std::size_t done = 0;
        while (done < n) {
            // pread may deliver fewer bytes than asked, so the loop continues from done until all
            // n have arrived.
            ssize_t got = ::pread(fd_, out + done, n - done, off_t(base_ + offset + done));
            // A signal interrupted the call before any data came; the same read is tried again.
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                *error = std::strerror(errno);
                return false;
            }
            if (got == 0) {
                *error = "the file ended early (truncated after it was opened?)";
                return false;
            }
            done += std::size_t(got);
        }
        return true;
    }

private:
    int fd_;
    std::uint64_t base_, size_;
};

// Keeps the bytes in whichever container they arrived in, so either kind can be moved in without a
// copy.
class MemorySource final : public AssetBundle::Source {
public:
    explicit MemorySource(std::vector<std::uint8_t> b) : buf_(std::move(b)) {}
    explicit MemorySource(std::string b) : buf_(std::move(b)) {}
    std::uint64_t size() const override {
        return std::visit([](auto& b) { return std::uint64_t(b.size()); }, buf_);
    }
    bool Read(std::uint64_t offset, std::size_t n, char* out, std::string*) override {
        if (n == 0) return true;  // `out` may be null then
        // There is no range check here: callers must keep offset + n within size(). ReadTable
        // ensures this for entries by checking each range when the bundle is opened.
        std::visit([&](auto& b) { std::memcpy(out, b.data() + offset, n); }, buf_);
        return true;
    }

private:
    std::variant<std::vector<std::uint8_t>, std::string> buf_;
};

std::string Num(std::uint64_t n) {
    return std::to_string(n);
}

}  // namespace

AssetBundle::AssetBundle(std::string name, std::unique_ptr<Source> source)
    : name_(std::move(name)), source_(std::move(source)) {}

// Defined here because destroying source_ needs the complete Source type.
AssetBundle::~AssetBundle() = default;

// The bundle data starts `offset` bytes into the file, and entry offsets count from there: with
// offset 100, an entry at 64 is read from file byte 164.
std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path,
                                                       std::uint64_t offset) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<AssetBundle> {
        Debug::LogError("AssetBundle: cannot open '" + path + "': " + why);
        return nullptr;
    };
    int fd = -1;
    try {
        fd = OpenRegularFile(path);  // a folder or a FIFO is refused, never waited on
    } catch (const std::exception& ex) {
        return fail(ex.what());
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Saved first, since close may overwrite errno.
        const int err = errno;
        ::close(fd);
        return fail(std::strerror(err));
    }
    const std::uint64_t fileSize = std::uint64_t(st.st_size);
    if (fileSize < offset) {
        ::close(fd);
        return fail("the file is " + Num(fileSize) + " bytes, shorter than its " + Num(offset) +
                    "-byte header");
    }
    // From here the source owns fd, so a later failure closes it without an explicit call.
    auto source = std::make_unique<FileSource>(fd, offset, fileSize - offset);
    return Open(std::filesystem::path(path).filename().string(), path, std::move(source));
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::vector<std::uint8_t> bytes,
                                                         std::string name) {
    // The label is copied before name is moved away. It serves only the error message; an unnamed
    // bundle keeps its empty name.
    std::string where = name.empty() ? "<memory>" : name;
    return Open(std::move(name), std::move(where),
                std::make_unique<MemorySource>(std::move(bytes)));
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::string bytes, std::string name) {
    std::string where = name.empty() ? "<memory>" : name;
    return Open(std::move(name), std::move(where),
                std::make_unique<MemorySource>(std::move(bytes)));
}

// On a fault the bundle is destroyed together with its source, so the caller gets either null or a
// bundle whose table passed all the checks.
std::shared_ptr<AssetBundle> AssetBundle::Open(std::string name, std::string where,
                                               std::unique_ptr<Source> source) {
    std::shared_ptr<AssetBundle> bundle(new AssetBundle(std::move(name), std::move(source)));
    if (auto fault = bundle->ReadTable()) {
        Debug::LogError("AssetBundle: cannot open '" + where + "': " + *fault);
        return nullptr;
    }
    return bundle;
}

// Reads the preamble, the entries, the name index and the short-name index, in that order. Returns
// the first fault found, or nullopt on success. A fault can leave the members partly filled, so
// the bundle must then be dropped, as Open does.
std::optional<std::string> AssetBundle::ReadTable() {
    const std::uint64_t total = source_->size();
    if (total < kPreambleSize)
        return "the bundle data is " + Num(total) + " bytes, shorter than its " +
               Num(kPreambleSize) + "-byte preamble";
    std::uint8_t pre[kPreambleSize];
    std::string error;
    if (!source_->Read(0, kPreambleSize, reinterpret_cast<char*>(pre), &error)) return error;
    ByteReader preamble(std::span<const std::uint8_t>(pre, kPreambleSize));
    if (preamble.Bytes(4, "the mark") != std::string_view(kMagic, 4))
        return std::string("not a resource bundle (no RBDL mark)");
    if (std::uint32_t v = preamble.U32("the format version"); v != kFormatVersion)
        return "bundle format version " + Num(v) + " is not supported (this build reads " +
               Num(kFormatVersion) + ")";
    const std::uint32_t count = preamble.U32("the asset count");
    // Read only to move on to the table size; its value is ignored.
    preamble.U32("the reserved word");
    const std::uint64_t tableSize = preamble.U64("the table size");
    // The subtraction cannot wrap, because total was found to be at least kPreambleSize above.
    if (tableSize > total - kPreambleSize)
        return "the table of contents (" + Num(tableSize) + " bytes) runs past the end of the " +
               Num(total) + "-byte bundle";
    // Bounds the count by the table's real size before reserve uses it, so a false count cannot
    // ask for huge storage. The + 1 stands for the shortest name allowed, one byte.
    if (count > tableSize / (kEntryFixedSize + 1))
        return "the asset count " + Num(count) + " cannot fit in a " + Num(tableSize) +
               "-byte table of contents";

    std::vector<std::uint8_t> table(tableSize);
    if (!source_->Read(kPreambleSize, tableSize, reinterpret_cast<char*>(table.data()), &error))
        return error;
    const std::uint64_t dataStart = kPreambleSize + tableSize;
    // Every read below is checked against what is left first, so the reader never throws.
    ByteReader in{std::span<const std::uint8_t>(table)};
    auto left = [&] { return in.remaining(); };
    entries_.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (left() < 2) return "the table of contents ends inside asset #" + Num(i);
        const std::size_t nameLen = in.U16("a name length");
        // After the name come 17 bytes: 1 for the type, 8 for the offset and 8 for the size. A
        // 5-byte name therefore needs 22 more bytes.
        if (left() < nameLen + 17) return "the table of contents ends inside asset #" + Num(i);
        if (nameLen == 0) return "asset #" + Num(i) + " has an empty name";
        AssetInfo e;
        e.name = in.Bytes(nameLen, "a name");
        const std::uint8_t type = in.U8("a type");
        if (!IsStoredAssetType(type))
            return "asset '" + e.name + "' has the unknown type " + Num(type);
        e.type = AssetType(type);
        e.offset = in.U64("an offset");
        e.size = in.U64("a size");
        // The size is compared with what remains after the offset, as offset + size could
        // overflow. With a total of 1000 and an offset of 900, a size of 100 passes and 101 fails.
        if (e.offset < dataStart || e.offset > total || e.size > total - e.offset)
            return "asset '" + e.name + "' (offset " + Num(e.offset) + ", " + Num(e.size) +
                   " bytes) lies outside the " + Num(total) + "-byte bundle data";
        entries_.push_back(std::move(e));
    }
    // Two indexes of one 4-byte slot per asset make 8 bytes each: 3 assets need exactly 24, with
    // nothing left over.
    if (left() != std::uint64_t(count) * 8)
        return "the name indexes do not match the table of contents (" + Num(left()) +
               " bytes for " + Num(count) + " assets)";

    // Each slot must be below count and strictly after the one before it. That rules out repeated
    // slots, so an accepted index lists every asset once, in the order that the binary searches in
    // Find depend on. Two assets with the same full name are refused too.
    auto readIndex = [&](std::vector<std::uint32_t>& index, auto less) -> bool {
        index.resize(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            index[i] = in.U32("an index slot");
            if (index[i] >= count) return false;
            if (i > 0 && !less(entries_[index[i - 1]], entries_[index[i]])) return false;
        }
        return true;
    };
    if (!readIndex(byName_, [](const AssetInfo& a, const AssetInfo& b) { return a.name < b.name; }))
        return std::string("the name index is out of order or out of range");
    if (!readIndex(byStem_, [](const AssetInfo& a, const AssetInfo& b) {
            auto sa = AssetStem(a.name), sb = AssetStem(b.name);
            // Equal stems are ordered by full name, which gives assets sharing a stem one fixed
            // order.
            return sa != sb ? sa < sb : a.name < b.name;
        }))
        return std::string("the short-name index is out of order or out of range");
    loaded_.resize(count);
    return std::nullopt;
}

// Tries the full name first, then the stem. A full-name match settles the answer: if its type is
// not accepted, the result is nullopt and stems are not tried. Among assets sharing a stem, the
// first accepted one in full-name order wins.
std::optional<std::uint32_t> AssetBundle::Find(std::string_view name,
                                               bool (*accepts)(AssetType)) const {
    auto exact = std::lower_bound(byName_.begin(), byName_.end(), name,
                                  [&](std::uint32_t i, std::string_view n) {
                                      return std::string_view(entries_[i].name) < n;
                                  });
    if (exact != byName_.end() && entries_[*exact].name == name) {
        if (accepts(entries_[*exact].type)) return *exact;
        return std::nullopt;
    }
    auto it = std::lower_bound(
        byStem_.begin(), byStem_.end(), name,
        [&](std::uint32_t i, std::string_view n) { return AssetStem(entries_[i].name) < n; });
    for (; it != byStem_.end() && AssetStem(entries_[*it].name) == name; ++it)
        if (accepts(entries_[*it].type)) return *it;
    return std::nullopt;
}

bool AssetBundle::Contains(std::string_view name) const {
    return isOpen() && Find(name, &Asset::Accepts).has_value();
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> out;
    if (!isOpen()) return out;
    out.reserve(byName_.size());
    // Going through byName_ returns the names sorted rather than in table order.
    for (auto i : byName_) out.push_back(entries_[i].name);
    return out;
}

bool AssetBundle::CheckOpen(std::string_view assetName) const {
    if (isOpen()) return true;
    Debug::LogError("AssetBundle '" + name_ + "' is unloaded: cannot load '" +
                    std::string(assetName) + "'");
    return false;
}

// Reads a new copy of the stored bytes on each call and logs a failure. Needs source_, so callers
// check that the bundle is open first.
std::optional<std::string> AssetBundle::ReadEntry(std::uint32_t index) {
    const AssetInfo& e = entries_[index];
    std::string bytes(e.size, '\0');
    std::string error;
    if (!source_->Read(e.offset, e.size, bytes.data(), &error)) {
        Debug::LogError("AssetBundle '" + name_ + "': cannot read asset '" + e.name +
                        "': " + error);
        return std::nullopt;
    }
    return bytes;
}

std::shared_ptr<Asset> AssetBundle::LoadEntry(std::uint32_t index) {
    // An object that was destroyed while someone still holds a pointer to it is not handed out
    // again; the asset is decoded anew.
    if (auto held = loaded_[index].lock(); held && held->alive()) return held;
    const AssetInfo& e = entries_[index];
    auto bytes = ReadEntry(index);
    if (!bytes) return nullptr;
    std::string error;
    auto asset = DecodeAsset(e.type, std::string(AssetStem(e.name)), std::move(*bytes), &error);
    if (!asset) {
        Debug::LogError("AssetBundle '" + name_ + "': asset '" + e.name + "' is not a valid " +
                        AssetTypeName(e.type) + ": " + error);
        return nullptr;
    }
    // Only a weak reference is kept, so the bundle does not keep the asset alive. Failures are not
    // remembered, and the next load tries again.
    loaded_[index] = asset;
    return asset;
}

// A name that is not found gives null without a log line, while a closed bundle, a failed read or
// a failed decode is logged.
std::shared_ptr<Asset> AssetBundle::Load(std::string_view name, bool (*accepts)(AssetType)) {
    if (!CheckOpen(name)) return nullptr;
    auto index = Find(name, accepts);
    return index ? LoadEntry(*index) : nullptr;
}

std::shared_ptr<Asset> AssetBundle::LoadAsset(std::string_view name) {
    return Load(name, &Asset::Accepts);
}

// Sprites have their own cache, indexed like loaded_, because one entry can have both a texture
// and a sprite made from it. A living sprite is returned without touching the texture.
std::shared_ptr<Sprite> AssetBundle::LoadSprite(std::string_view name) {
    if (!CheckOpen(name)) return nullptr;
    auto index = Find(name, &Sprite::Accepts);
    if (!index) return nullptr;
    // Sized at the first sprite load, so a bundle used without sprites never allocates it.
    if (sprites_.size() <= *index) sprites_.resize(entries_.size());
    if (auto held = sprites_[*index].lock(); held && held->alive()) return held;
    auto sprite = Sprite::FromTexture(std::dynamic_pointer_cast<Texture2D>(LoadEntry(*index)));
    if (sprite) sprites_[*index] = sprite;
    return sprite;
}

// Returns the stored bytes undecoded and bypasses the caches. A closed bundle gives nullopt
// without the log line that Load writes.
std::optional<std::string> AssetBundle::ReadBytes(std::string_view name) {
    if (!isOpen()) return std::nullopt;
    auto index = Find(name, &Asset::Accepts);
    return index ? ReadEntry(*index) : std::nullopt;
}

// The first call decides: after Unload(false), a later Unload(true) returns at once and destroys
// nothing, since the caches are already empty. Without the flag, loaded objects live on with their
// holders.
void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    if (!source_) return;
    source_.reset();
    if (unloadAllLoadedObjects) {
        // Sprites are destroyed before the textures they were made from. Entries whose objects are
        // already gone fail to lock and are skipped.
        for (auto& w : sprites_)
            if (auto s = w.lock()) s->Destroy();
        for (auto& w : loaded_)
            if (auto a = w.lock()) a->Destroy();
    }
    sprites_.clear();
    loaded_.clear();
}

}  // namespace reef
