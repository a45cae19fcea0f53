#include "update/entity_map.h"

#include <functional>

#include "engine/base/error.h"

namespace reef {

namespace {

std::size_t HashName(std::string_view name) {
    return std::hash<std::string_view>{}(name);
}

}  // namespace

EntityMap::Text_ EntityMap::Store(std::string_view s) {
    if (s.empty()) return {};
    if (arena_.size() + s.size() > 0xFFFFFFFFu)
        throw Error("package records: more than 4 GiB of names and digests");
    Text_ t{std::uint32_t(arena_.size()), std::uint32_t(s.size())};
    arena_ += s;
    return t;
}

std::uint8_t EntityMap::BaseFor(std::string_view value, std::string_view suffix) {
    if (value.size() < suffix.size() || value.substr(value.size() - suffix.size()) != suffix)
        return kOwnText;
    return BaseOf(value.substr(0, value.size() - suffix.size()));
}

std::uint8_t EntityMap::BaseOf(std::string_view head) {
    for (std::size_t i = 0; i < bases_.size(); ++i)
        if (bases_[i] == head) return std::uint8_t(i);
    if (bases_.size() >= kMaxBases) return kOwnText;
    bases_.emplace_back(head);
    return std::uint8_t(bases_.size() - 1);
}

void EntityMap::FillRow(Row& r, std::string_view md5, const Md5Digits* digits,
                        std::string_view check, std::int64_t size, std::int32_t module,
                        std::uint32_t startPos, std::uint32_t endPos) {
    // 32 hex digits in one case are kept as their 16 bytes.
    Md5Digits read;
    if (!digits && read.Read(md5)) digits = &read;
    if (digits && !(digits->lower && digits->upper)) {
        r.md5 = Store(std::string_view(reinterpret_cast<const char*>(digits->bytes.data()), 16));
        r.flags |= kMd5Packed | (digits->upper ? kMd5Upper : 0);
    } else {
        r.md5 = Store(md5);
    }
    r.check = Store(check);
    r.size = size;
    r.module = module;
    r.startPos = startPos;
    r.endPos = endPos;
}

EntityMap::Row EntityMap::MakeRow(std::string_view name, const FileEntity& e, Extra& extra) {
    Row r;
    r.name = Store(name);
    FillRow(r, e.md5, nullptr, e.check, e.size, e.module, e.startPos, e.endPos);

    bool hasExtra = false;
    auto keep = [&](std::optional<std::string>& slot, const std::string& value) {
        slot = value;
        hasExtra = true;
    };
    if (e.fileName != name) keep(extra.fileName, e.fileName);
    if ((r.pathBase = BaseFor(e.filePath, e.fileName)) == kOwnText)
        keep(extra.filePath, e.filePath);
    if ((r.urlBase = BaseFor(e.fileUrl, e.fileName)) == kOwnText) keep(extra.fileUrl, e.fileUrl);
    if ((r.saveBase = BaseFor(e.savePath, {})) == kOwnText) keep(extra.savePath, e.savePath);
    if (!e.error.empty() || e.www) {
        extra.error = e.error;
        extra.www = e.www;
        hasExtra = true;
    }
    if (hasExtra) r.flags |= kHasExtra;
    return r;
}

std::string EntityMap::Md5At(const Row& r) const {
    const std::string_view stored = Text(r.md5);
    if (!(r.flags & kMd5Packed)) return std::string(stored);
    const char* digits = r.flags & kMd5Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out(32, '0');
    for (std::size_t i = 0; i < 16; ++i) {
        const auto b = std::uint8_t(stored[i]);
        out[2 * i] = digits[b >> 4];
        out[2 * i + 1] = digits[b & 15];
    }
    return out;
}

FileEntity EntityMap::At(std::size_t row) const {
    const Row& r = rows_[row];
    const Extra* extra = nullptr;
    if (r.flags & kHasExtra)
        if (auto it = extras_.find(std::uint32_t(row)); it != extras_.end()) extra = &it->second;
    auto field = [&](std::uint8_t base, std::string_view suffix,
                     const std::optional<std::string> Extra::*own) {
        if (base != kOwnText) return bases_[base] + std::string(suffix);
        return extra && (extra->*own) ? *(extra->*own) : std::string();
    };
    FileEntity e;
    e.fileName = extra && extra->fileName ? *extra->fileName : std::string(Text(r.name));
    e.filePath = field(r.pathBase, e.fileName, &Extra::filePath);
    e.savePath = field(r.saveBase, {}, &Extra::savePath);
    e.fileUrl = field(r.urlBase, e.fileName, &Extra::fileUrl);
    if (extra) e.www = extra->www;
    e.size = r.size;
    if (extra) e.error = extra->error;
    e.md5 = Md5At(r);
    e.module = r.module;
    e.check = Text(r.check);
    e.startPos = r.startPos;
    e.endPos = r.endPos;
    return e;
}

VersionRecord EntityMap::StoredAt(std::size_t row, std::string& md5) const {
    const Row& r = rows_[row];
    md5 = Md5At(r);
    VersionRecord out{Text(r.name), md5, Text(r.check), r.size, r.module, r.startPos, r.endPos};
    if (r.flags & kHasExtra)
        if (auto it = extras_.find(std::uint32_t(row)); it != extras_.end() && it->second.fileName)
            out.fileName = *it->second.fileName;
    return out;
}

std::optional<FileEntity> EntityMap::Find(std::string_view name) const {
    const std::uint32_t row = Lookup(name);
    if (row == kNone) return std::nullopt;
    return At(row);
}

std::uint32_t EntityMap::Lookup(std::string_view name) const {
    if (slots_.empty()) return kNone;
    return slots_[SlotOf(name, HashName(name))];
}

std::size_t EntityMap::SlotOf(std::string_view name, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint32_t row = slots_[i];
        if (row == kNone || NameAt(row) == name) return i;
    }
}

void EntityMap::Index(std::uint32_t row) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = HashName(NameAt(row)) & mask;
    while (slots_[i] != kNone) i = (i + 1) & mask;
    slots_[i] = row;
}

void EntityMap::Reindex(std::size_t minRows) {
    // At most half full.
    std::size_t n = 16;
    while (n < 2 * minRows) n *= 2;
    slots_.assign(n, kNone);
    for (std::uint32_t row = 0; row < rows_.size(); ++row) Index(row);
}

void EntityMap::Reserve(std::size_t records, std::size_t textBytes) {
    rows_.reserve(records);
    arena_.reserve(textBytes);
    if (2 * records > slots_.size()) Reindex(records);
}

bool EntityMap::Set(std::string_view name, const FileEntity& entity) {
    // The key must survive the arena growing under it.
    const std::string key(name);
    Extra extra;
    const Row row = MakeRow(key, entity, extra);
    const auto [at, replaced] = Place(key, row);
    if (row.flags & kHasExtra)
        extras_[at] = std::move(extra);
    else if (replaced)
        extras_.erase(at);
    return replaced;
}

std::pair<std::uint32_t, bool> EntityMap::Place(std::string_view key, const Row& row) {
    // The name is hashed once: the slot found is the one a new row takes.
    std::size_t slot = 0;
    if (!slots_.empty()) {
        slot = SlotOf(key, HashName(key));
        if (const std::uint32_t found = slots_[slot]; found != kNone) {
            // The old texts stay in the arena until the next Rebuild.
            rows_[found] = row;
            return {found, true};
        }
    }
    if (rows_.size() >= kNone - 1) throw Error("package records: too many records");
    rows_.push_back(row);
    const auto at = std::uint32_t(rows_.size() - 1);
    if (2 * rows_.size() > slots_.size())
        Reindex(rows_.size());
    else
        slots_[slot] = at;
    return {at, false};
}

bool EntityMap::SetRecord(const VersionRecord& record, std::string_view pathHead,
                          std::string_view urlHead, std::string_view savePath) {
    return SetRecord(record, PathsFor(pathHead, urlHead, savePath));
}

EntityMap::RecordPaths EntityMap::PathsFor(std::string_view pathHead, std::string_view urlHead,
                                           std::string_view savePath) {
    return {pathHead, urlHead, savePath, BaseOf(pathHead), BaseOf(urlHead), BaseOf(savePath)};
}

bool EntityMap::SetRecord(const VersionRecord& record, const RecordPaths& paths,
                          const Md5Digits* md5) {
    Row row;
    row.pathBase = paths.pathBase;
    row.urlBase = paths.urlBase;
    row.saveBase = paths.saveBase;
    if (row.pathBase == kOwnText || row.urlBase == kOwnText || row.saveBase == kOwnText) {
        FileEntity e = EntityOf(record);
        e.filePath = std::string(paths.pathHead) + e.fileName;
        e.fileUrl = std::string(paths.urlHead) + e.fileName;
        e.savePath = paths.savePath;
        return Set(record.fileName, e);
    }
    row.name = Store(record.fileName);
    FillRow(row, record.md5, md5, record.check, record.size, record.module, record.startPos,
            record.endPos);
    const auto [at, replaced] = Place(record.fileName, row);
    if (replaced) extras_.erase(at);
    return replaced;
}

void EntityMap::Rebuild(const std::vector<bool>& drop) {
    EntityMap kept;
    std::size_t count = 0;
    for (bool d : drop) count += !d;
    kept.Reserve(count, 0);
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (!drop[i]) kept.Set(NameAt(i), At(i));
    *this = std::move(kept);
}

bool EntityMap::Erase(std::string_view name) {
    const std::uint32_t row = Lookup(name);
    if (row == kNone) return false;
    std::vector<bool> drop(rows_.size());
    drop[row] = true;
    Rebuild(drop);
    return true;
}

void EntityMap::Clear() {
    *this = EntityMap();
}

std::size_t EntityMap::MemoryBytes() const {
    std::size_t bytes = arena_.capacity() + rows_.capacity() * sizeof(Row) +
                        slots_.capacity() * sizeof(std::uint32_t) +
                        extras_.size() * (sizeof(Extra) + 32);
    for (const std::string& b : bases_) bytes += b.capacity();
    return bytes;
}

}  // namespace reef
