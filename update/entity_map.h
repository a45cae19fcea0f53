// Package records by name, enumerated in the order their names were first stored (the order
// of the version list, which keeps packages that follow each other in the merged file next to
// each other for the downloader).
#pragma once
#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "update/file_entity.h"

namespace reef {

class EntityMap {
public:
    using Entry = std::pair<std::string, FileEntity>;

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    // Null when absent.
    const FileEntity* Find(const std::string& name) const {
        auto it = index_.find(name);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    FileEntity* Find(const std::string& name) {
        auto it = index_.find(name);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    bool Contains(const std::string& name) const { return index_.count(name) != 0; }
    // The place of the name in enumeration order; size() when absent.
    std::size_t PositionOf(const std::string& name) const {
        auto it = index_.find(name);
        return it == index_.end() ? entries_.size() : it->second;
    }
    const Entry& At(std::size_t position) const { return entries_[position]; }

    // Stores the record under the name; a record already stored there is replaced in its
    // place. Returns true when it replaced one.
    bool Set(const std::string& name, FileEntity entity) {
        auto [it, added] = index_.try_emplace(name, entries_.size());
        if (added) {
            entries_.emplace_back(name, std::move(entity));
        } else {
            entries_[it->second].second = std::move(entity);
        }
        return !added;
    }

    // Removes every entry whose name the predicate accepts, in one pass; returns how many.
    template <class Pred>
    std::size_t EraseIf(Pred pred) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (!pred(entries_[i].first)) {
                if (kept != i) entries_[kept] = std::move(entries_[i]);
                ++kept;
            }
        const std::size_t removed = entries_.size() - kept;
        if (removed) {
            entries_.resize(kept);
            index_.clear();
            for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
        }
        return removed;
    }
    bool Erase(const std::string& name) {
        return Contains(name) && EraseIf([&](const std::string& n) { return n == name; }) != 0;
    }
    void Clear() {
        entries_.clear();
        index_.clear();
    }

private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace reef
