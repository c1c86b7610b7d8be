// A map that iterates in insertion order. The raster caches evict and retain by
// distance, and where distances tie the result depends on the iteration order, so
// that order must not depend on a hash function.
#pragma once

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zantorel::gui::canvas {

template <class K, class V, class Hash = std::hash<K>>
class LinkedMap {
public:
    struct Entry {
        K key;
        V value;
    };
    using iterator = typename std::vector<Entry>::iterator;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    bool contains(const K& key) const { return index_.contains(key); }
    V* find(const K& key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].value;
    }
    const V* find(const K& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].value;
    }

    // Stores `value` under `key` as the newest entry; an earlier entry of the key is
    // dropped first.
    V& insert_or_assign(K key, V value) {
        erase(key);
        index_.emplace(key, entries_.size());
        entries_.push_back(Entry{std::move(key), std::move(value)});
        return entries_.back().value;
    }
    // Inserts only when the key is absent; the value stays where it is otherwise.
    V& try_emplace(const K& key, V value) {
        if (V* found = find(key)) return *found;
        return insert_or_assign(key, std::move(value));
    }

    bool erase(const K& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return false;
        const std::size_t at = it->second;
        index_.erase(it);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
        for (std::size_t i = at; i < entries_.size(); ++i) index_[entries_[i].key] = i;
        return true;
    }
    // Removes every entry for which `pred(key, value)` holds; returns how many went.
    // One sweep that allocates nothing: the dropped keys leave the index as they are
    // met, the kept ones have their positions renumbered in place.
    template <class Pred>
    std::size_t erase_if(Pred pred) {
        const std::size_t before = entries_.size();
        std::erase_if(entries_, [&](Entry& e) {
            if (!pred(e.key, e.value)) return false;
            index_.erase(e.key);
            return true;
        });
        if (entries_.size() != before)
            for (std::size_t i = 0; i < entries_.size(); ++i) index_.find(entries_[i].key)->second = i;
        return before - entries_.size();
    }
    void clear() {
        entries_.clear();
        index_.clear();
    }

private:
    std::vector<Entry> entries_;
    std::unordered_map<K, std::size_t, Hash> index_;
};

}  // namespace zantorel::gui::canvas
