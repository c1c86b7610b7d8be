// Interface state kept between frames under widget ids.
//
// An entry is keyed by (widget id, value type): the same id may hold values of
// different types side by side, and a value is found again only with the type it was
// stored with. Entries are temporary (gone at exit) or persisted (written with the
// shell's storage and read back, in serialised form, at the next start). A persisted
// type names itself and its text form through a `PersistCodec` specialisation.
#pragma once

#include <any>
#include <concepts>
#include <cstdint>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>

#include "zantorel/gui/input/types.hpp"

namespace zantorel::gui {

// Specialise for a type kept as a persisted entry:
//   static constexpr std::string_view name = "...";   // stable across builds
//   static std::string encode(const T&);
//   static std::optional<T> decode(std::string_view);
template <class T>
struct PersistCodec;

template <class T>
concept Persistable = requires(const T& value, std::string_view text) {
    { PersistCodec<T>::name } -> std::convertible_to<std::string_view>;
    { PersistCodec<T>::encode(value) } -> std::convertible_to<std::string>;
    { PersistCodec<T>::decode(text) } -> std::same_as<std::optional<T>>;
};

class IdMemory {
public:
    IdMemory() = default;
    // A copy or a moved memory is a memory of its own, with a revision of its own.
    IdMemory(const IdMemory& other) : entries_(other.entries_), dormant_(other.dormant_) {}
    IdMemory(IdMemory&& other) noexcept : entries_(std::move(other.entries_)), dormant_(std::move(other.dormant_)) {
        other.changed();
    }
    IdMemory& operator=(const IdMemory& other) {
        entries_ = other.entries_;
        dormant_ = other.dormant_;
        changed();
        return *this;
    }
    IdMemory& operator=(IdMemory&& other) noexcept {
        entries_ = std::move(other.entries_);
        dormant_ = std::move(other.dormant_);
        changed();
        other.changed();
        return *this;
    }

    // Moves on whenever an entry is added, replaced or removed, and is never the same
    // for two memories: while it stays, a value found under an id is still where it
    // was found, so that state asked for in every frame can be found again without
    // hashing.
    std::uint64_t revision() const noexcept { return revision_; }

    // A copy of the value under (id, T), or none.
    template <class T>
    std::optional<T> get(WidgetId id) {
        if (const T* value = find<T>(id)) return *value;
        return std::nullopt;
    }
    // The value under (id, T) without copying it, or null. Valid until the next change.
    template <class T>
    const T* peek(WidgetId id) {
        return find<T>(id);
    }
    // The value under (id, T), inserting T's empty value first when absent.
    template <class T>
    T& get_or_insert_default(WidgetId id) {
        if (T* value = find<T>(id)) return *value;
        auto& entry = entries_[key<T>(id)];
        entry = make_entry<T>(T{}, false);
        changed();
        return *std::any_cast<T>(&entry.value);
    }
    // Stores a temporary entry, replacing a value of the same type under that id.
    template <class T>
    void insert(WidgetId id, T value) {
        entries_[key<T>(id)] = make_entry<T>(std::move(value), false);
        changed();
    }
    // Stores a persisted entry.
    template <Persistable T>
    void insert_persisted(WidgetId id, T value) {
        dormant_.erase({id, std::string(PersistCodec<T>::name)});
        entries_[key<T>(id)] = make_entry<T>(std::move(value), true);
        changed();
    }
    // Removes the value under (id, T) and returns it, for one-shot requests.
    template <class T>
    std::optional<T> take(WidgetId id) {
        if (!find<T>(id)) return std::nullopt;
        auto it = entries_.find(key<T>(id));
        std::optional<T> out(std::move(*std::any_cast<T>(&it->second.value)));
        entries_.erase(it);
        changed();
        return out;
    }
    template <class T>
    bool remove(WidgetId id) {
        return take<T>(id).has_value();
    }

    std::size_t size() const { return entries_.size() + dormant_.size(); }
    void clear() {
        entries_.clear();
        dormant_.clear();
        changed();
    }

    // The persisted entries as one text (a JSON object), and back. Entries read back
    // stay in text form until first asked for with their type. An unreadable text
    // leaves the memory without persisted entries.
    std::string save_persisted() const;
    void load_persisted(std::string_view text);

private:
    struct Key {
        WidgetId id;
        std::type_index type;
        std::size_t type_hash;  // of `type`, worked out once per type: it hashes the type's name
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept { return k.type_hash * 31u + k.id; }
    };
    template <class T>
    static Key key(WidgetId id) {
        static const std::size_t type_hash = std::type_index(typeid(T)).hash_code();
        return {id, typeid(T), type_hash};
    }
    struct Entry {
        std::any value;
        std::string (*encode)(const std::any&) = nullptr;  // set for persisted entries
        std::string_view codec_name;
    };

    template <class T>
    static Entry make_entry(T value, bool persisted) {
        Entry e{std::any(std::move(value)), nullptr, {}};
        if constexpr (Persistable<T>) {
            if (persisted) {
                e.encode = [](const std::any& v) { return std::string(PersistCodec<T>::encode(*std::any_cast<T>(&v))); };
                e.codec_name = PersistCodec<T>::name;
            }
        }
        return e;
    }

    template <class T>
    T* find(WidgetId id) {
        auto it = entries_.find(key<T>(id));
        if (it != entries_.end()) return std::any_cast<T>(&it->second.value);
        if constexpr (Persistable<T>) {
            auto d = dormant_.find({id, std::string(PersistCodec<T>::name)});
            if (d != dormant_.end()) {
                std::optional<T> decoded = PersistCodec<T>::decode(d->second);
                dormant_.erase(d);
                if (decoded) {
                    auto& entry = entries_[key<T>(id)];
                    entry = make_entry<T>(std::move(*decoded), true);
                    changed();
                    return std::any_cast<T>(&entry.value);
                }
            }
        }
        return nullptr;
    }

    static std::uint64_t next_revision() noexcept;
    void changed() noexcept { revision_ = next_revision(); }

    std::unordered_map<Key, Entry, KeyHash> entries_;
    std::map<std::pair<WidgetId, std::string>, std::string> dormant_;  // (id, codec name) -> text
    std::uint64_t revision_ = next_revision();
};

// Where a lookup in an id memory found its value, kept while the memory's entries stay
// as they are: state asked for in every frame is then found again without hashing.
template <class T>
class KeptLookup {
public:
    // The value `find(memory)` answers (a pointer, null for none), looked up again
    // only when the memory or its entries changed.
    template <class Find>
    T* get(IdMemory& memory, Find&& find) {
        if (memory_ != &memory || revision_ != memory.revision()) {
            found_ = find(memory);
            memory_ = &memory;
            revision_ = memory.revision();  // after the lookup, which may have added the entry
        }
        return found_;
    }

private:
    const IdMemory* memory_ = nullptr;
    std::uint64_t revision_ = 0;
    T* found_ = nullptr;
};

}  // namespace zantorel::gui
