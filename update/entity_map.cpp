#include "update/entity_map.h"

#include <functional>

#include "engine/core/error.h"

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

std::uint16_t EntityMap::BaseFor(std::string_view value, std::string_view suffix) {
    if (value.size() < suffix.size() || value.substr(value.size() - suffix.size()) != suffix)
        return kOwnText;
    const std::string_view head = value.substr(0, value.size() - suffix.size());
    for (std::size_t i = 0; i < bases_.size(); ++i)
        if (bases_[i] == head) return std::uint16_t(i);
    if (bases_.size() >= kMaxBases) return kOwnText;
    bases_.emplace_back(head);
    return std::uint16_t(bases_.size() - 1);
}

EntityMap::Derived EntityMap::StoreDerived(std::string_view value, std::string_view suffix) {
    Derived d;
    d.base = BaseFor(value, suffix);
    if (d.base == kOwnText) d.own = Store(value);
    return d;
}

std::string EntityMap::Expand(const Derived& d, std::string_view suffix) const {
    if (d.base == kOwnText) return std::string(Text(d.own));
    std::string out = bases_[d.base];
    out += suffix;
    return out;
}

EntityMap::Row EntityMap::MakeRow(std::string_view name, const FileEntity& e) {
    Row r;
    r.name = Store(name);
    // A record's fileName normally is its key; one that differs is kept as it is.
    r.fileName = e.fileName == name ? r.name : Store(e.fileName);
    const std::string_view own = e.fileName;
    r.md5 = Store(e.md5);
    r.check = Store(e.check);
    r.error = Store(e.error);
    r.filePath = StoreDerived(e.filePath, own);
    r.fileUrl = StoreDerived(e.fileUrl, own);
    r.savePath = StoreDerived(e.savePath, {});
    r.size = e.size;
    r.module = e.module;
    r.startPos = e.startPos;
    r.endPos = e.endPos;
    r.hasWww = e.www != nullptr;
    return r;
}

FileEntity EntityMap::At(std::size_t row) const {
    const Row& r = rows_[row];
    FileEntity e;
    e.fileName = Text(r.fileName);
    e.filePath = Expand(r.filePath, e.fileName);
    e.savePath = Expand(r.savePath, {});
    e.fileUrl = Expand(r.fileUrl, e.fileName);
    if (r.hasWww)
        if (auto it = www_.find(std::uint32_t(row)); it != www_.end()) e.www = it->second;
    e.size = r.size;
    e.error = Text(r.error);
    e.md5 = Text(r.md5);
    e.module = r.module;
    e.check = Text(r.check);
    e.startPos = r.startPos;
    e.endPos = r.endPos;
    return e;
}

VersionRecord EntityMap::StoredAt(std::size_t row) const {
    const Row& r = rows_[row];
    return {Text(r.fileName), Text(r.md5), Text(r.check), r.size, r.module, r.startPos, r.endPos};
}

std::optional<FileEntity> EntityMap::Find(std::string_view name) const {
    const std::uint32_t row = Lookup(name);
    if (row == kNone) return std::nullopt;
    return At(row);
}

std::uint32_t EntityMap::Lookup(std::string_view name) const {
    if (slots_.empty()) return kNone;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = HashName(name) & mask;; i = (i + 1) & mask) {
        const std::uint32_t row = slots_[i];
        if (row == kNone) return kNone;
        if (NameAt(row) == name) return row;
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
    const std::uint32_t found = Lookup(key);
    Row row = MakeRow(key, entity);
    if (found != kNone) {
        // The old texts stay in the arena until the next Rebuild.
        rows_[found] = row;
        if (entity.www)
            www_[found] = entity.www;
        else
            www_.erase(found);
        return true;
    }
    if (rows_.size() >= kNone - 1) throw Error("package records: too many records");
    rows_.push_back(row);
    const auto index = std::uint32_t(rows_.size() - 1);
    if (entity.www) www_[index] = entity.www;
    if (2 * rows_.size() > slots_.size())
        Reindex(rows_.size());
    else
        Index(index);
    return false;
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
                        slots_.capacity() * sizeof(std::uint32_t);
    for (const std::string& b : bases_) bytes += b.capacity();
    return bytes;
}

}  // namespace reef
