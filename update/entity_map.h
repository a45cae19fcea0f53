// Package records by name, enumerated in the order their names were first stored (the order
// of the version list, which keeps packages that follow each other in the merged file next to
// each other for the downloader).
//
// Held compactly: the texts live in one arena (an md5 of 32 hex digits in one case as its 16
// bytes), a record is a fixed-size row of offsets and numbers, and filePath, fileUrl and
// savePath are a shared folder or base address (each kept once) plus the record's name whenever
// they have that form, which is the form ParseVersion gives them. Fields that few records have
// (another fileName than the key, other paths, an error, a request) sit in a side table. The
// index is an open-addressed table of row numbers. A record becomes a FileEntity only when read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "install/file_entity.h"
#include "install/md5_hex.h"
#include "update/version_list.h"

namespace reef {

class EntityMap {
public:
    using Entry = std::pair<std::string, FileEntity>;

    // Yields Entry values (copies), in order.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Entry;

        const_iterator() = default;
        const_iterator(const EntityMap* map, std::size_t row) : map_(map), row_(row) {}
        Entry operator*() const { return {std::string(map_->NameAt(row_)), map_->At(row_)}; }
        const_iterator& operator++() {
            ++row_;
            return *this;
        }
        const_iterator operator++(int) {
            auto old = *this;
            ++row_;
            return old;
        }
        bool operator==(const const_iterator& o) const { return row_ == o.row_; }

    private:
        const EntityMap* map_ = nullptr;
        std::size_t row_ = 0;
    };

    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, rows_.size()}; }

    // The record in row `row` (0 .. size()-1, list order), its name, and its stored fields
    // (views into the map and into `md5`, valid until either changes).
    FileEntity At(std::size_t row) const;
    std::string_view NameAt(std::size_t row) const { return Text(rows_[row].name); }
    VersionRecord StoredAt(std::size_t row, std::string& md5) const;
    std::int32_t ModuleAt(std::size_t row) const { return rows_[row].module; }

    // Nothing when absent.
    std::optional<FileEntity> Find(std::string_view name) const;
    bool Contains(std::string_view name) const { return Lookup(name) != kNone; }
    // The row of the name (list order); size() when absent.
    std::size_t RowOf(std::string_view name) const {
        const std::uint32_t row = Lookup(name);
        return row == kNone ? size() : std::size_t(row);
    }

    // Stores the record under the name; a record already stored there is replaced in its
    // place. Returns true when it replaced one.
    bool Set(std::string_view name, const FileEntity& entity);
    // The same for a record as the list stores it, keyed by its fileName, with filePath
    // pathHead + name, fileUrl urlHead + name and savePath `savePath`, without making a
    // FileEntity on the way (ParseVersion's form).
    bool SetRecord(const VersionRecord& record, std::string_view pathHead, std::string_view urlHead,
                   std::string_view savePath);
    // The same heads resolved once for a run of SetRecord calls; valid while the map only
    // gains or replaces records (Erase, EraseIf and Clear end it).
    struct RecordPaths {
        std::string_view pathHead, urlHead, savePath;
        std::uint8_t pathBase = 0, urlBase = 0, saveBase = 0;
    };
    RecordPaths PathsFor(std::string_view pathHead, std::string_view urlHead,
                         std::string_view savePath);
    // `md5`, when given, holds the record's digest already read.
    bool SetRecord(const VersionRecord& record, const RecordPaths& paths,
                   const Md5Digits* md5 = nullptr);

    // Room for `records` records and `textBytes` bytes of their texts.
    void Reserve(std::size_t records, std::size_t textBytes);

    // Removes every entry whose name the predicate accepts, in one pass; returns how many.
    template <class Pred>
    std::size_t EraseIf(Pred pred) {
        std::vector<bool> drop(rows_.size());
        std::size_t removed = 0;
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (pred(std::string(NameAt(i)))) {
                drop[i] = true;
                ++removed;
            }
        if (removed) Rebuild(drop);
        return removed;
    }
    bool Erase(std::string_view name);
    void Clear();

    // Bytes held (rows, texts, index, shared bases), for measurements.
    std::size_t MemoryBytes() const;

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    static constexpr std::uint8_t kOwnText = 0xFF;  // no shared base: the text is in Extra
    static constexpr std::size_t kMaxBases = 254;
    // Row flags.
    static constexpr std::uint8_t kHasExtra = 1;   // extras_ holds fields of this row
    static constexpr std::uint8_t kMd5Packed = 2;  // md5 is 16 bytes in the arena
    static constexpr std::uint8_t kMd5Upper = 4;   // ... written in upper case

    struct Text_ {
        std::uint32_t off = 0, len = 0;
    };
    // What few records have: a fileName other than the key, paths not of the shared form, an
    // error text, a request.
    struct Extra {
        std::optional<std::string> fileName, filePath, fileUrl, savePath;
        std::string error;
        std::shared_ptr<WebRequest> www;
    };
    // filePath is bases_[pathBase] + fileName, fileUrl bases_[urlBase] + fileName and savePath
    // bases_[saveBase], unless the base is kOwnText.
    struct Row {
        Text_ name, md5, check;
        std::int64_t size = 0;
        std::int32_t module = 0;
        std::uint32_t startPos = 0, endPos = 0;
        std::uint8_t pathBase = kOwnText, urlBase = kOwnText, saveBase = kOwnText, flags = 0;
    };

    std::string_view Text(Text_ t) const { return std::string_view(arena_).substr(t.off, t.len); }
    Text_ Store(std::string_view s);
    std::string Md5At(const Row& r) const;
    // The base whose text followed by `suffix` is `value`, added when new; kOwnText when
    // `value` has no such form or the bases are full.
    std::uint8_t BaseFor(std::string_view value, std::string_view suffix);
    std::uint8_t BaseOf(std::string_view head);
    // The md5 (`digits`, when given, are its digits already read), check and numbers of a row.
    void FillRow(Row& r, std::string_view md5, const Md5Digits* digits, std::string_view check,
                 std::int64_t size, std::int32_t module, std::uint32_t startPos,
                 std::uint32_t endPos);
    Row MakeRow(std::string_view name, const FileEntity& e, Extra& extra);
    // Puts the row under the name (not in the arena); returns its row number, and whether it
    // replaced one.
    std::pair<std::uint32_t, bool> Place(std::string_view key, const Row& row);

    std::uint32_t Lookup(std::string_view name) const;
    // The slot holding the row of the name with that hash, or else the free slot where it goes
    // (slots_ not empty).
    std::size_t SlotOf(std::string_view name, std::size_t hash) const;
    void Index(std::uint32_t row);
    void Reindex(std::size_t minRows);
    void Rebuild(const std::vector<bool>& drop);

    std::string arena_;
    std::vector<Row> rows_;
    std::vector<std::uint32_t> slots_;  // row numbers, kNone when free; size a power of two
    std::vector<std::string> bases_;
    std::unordered_map<std::uint32_t, Extra> extras_;  // by row
};

}  // namespace reef
