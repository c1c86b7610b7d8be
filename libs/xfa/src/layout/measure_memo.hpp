// What one layout run remembers of its measuring: sizes and broken lines under keys made of
// every value that decides them, written out byte by byte (doubles by their bits), so that
// alike nodes, rows and texts share one entry and nodes that differ in any such value never do.
#pragma once

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "layout/measure.hpp"

namespace zantorel::xfa {

// A memo stops taking entries at this many; texts longer than this are measured afresh.
inline constexpr std::size_t kMaxMemoEntries = 4096;
inline constexpr std::size_t kMaxMemoText = 1024;

class MemoKey {
public:
    void clear() { used_ = 0; }
    std::string_view bytes() const { return {bytes_.data(), used_}; }

    MemoKey& number(double value) { return raw(std::bit_cast<std::uint64_t>(value)); }
    MemoKey& number(const std::optional<double>& value) {
        flag(value.has_value());
        return value ? number(*value) : *this;
    }
    MemoKey& count(std::uint64_t value) { return raw(value); }
    template <class Enum>
    MemoKey& choice(Enum value) {
        *room(1) = static_cast<char>(value);
        return *this;
    }
    MemoKey& flag(bool value) {
        *room(1) = value ? '\1' : '\0';
        return *this;
    }
    MemoKey& flag(const std::optional<bool>& value) {
        flag(value.has_value());
        return value ? flag(*value) : *this;
    }
    MemoKey& text(std::string_view value) {
        count(value.size());
        if (!value.empty()) std::memcpy(room(value.size()), value.data(), value.size());
        return *this;
    }
    MemoKey& maybe_text(const std::optional<std::string>& value) {
        flag(value.has_value());
        return value ? text(*value) : *this;
    }
    MemoKey& color(const XfaColor& value) { return number(value.red).number(value.green).number(value.blue); }
    MemoKey& margin(const XfaMargin& value) {
        return number(value.top).number(value.right).number(value.bottom).number(value.left);
    }
    MemoKey& font(const XfaFont& value) {
        return text(value.typeface).number(value.size).color(value.color).flag(value.bold).flag(value.italic).flag(
            value.underline);
    }
    MemoKey& para(const XfaPara& value) {
        return number(value.line_height)
            .number(value.margin_left)
            .number(value.margin_right)
            .number(value.space_above)
            .number(value.space_below)
            .number(value.text_indent)
            .choice(value.v_align)
            .choice(value.h_align);
    }
    MemoKey& font_settings(const FontSettings& value) {
        number(value.size).maybe_text(value.typeface).flag(value.color.has_value());
        if (value.color) color(*value.color);
        return flag(value.bold).flag(value.italic).flag(value.underline);
    }
    MemoKey& para_settings(const ParaSettings& value) {
        flag(value.h_align.has_value());
        if (value.h_align) choice(*value.h_align);
        flag(value.v_align.has_value());
        if (value.v_align) choice(*value.v_align);
        return number(value.line_height)
            .number(value.margin_left)
            .number(value.margin_right)
            .number(value.space_above)
            .number(value.space_below)
            .number(value.text_indent);
    }

private:
    [[gnu::always_inline]] MemoKey& raw(std::uint64_t value) {
        std::memcpy(room(sizeof value), &value, sizeof value);
        return *this;
    }
    // The next `length` bytes of the key, to be written.
    [[gnu::always_inline]] char* room(std::size_t length) {
        if (used_ + length > bytes_.size()) [[unlikely]]
            grow(length);
        char* at = bytes_.data() + used_;
        used_ += length;
        return at;
    }
    [[gnu::noinline]] void grow(std::size_t length) { bytes_.resize(std::max(2 * bytes_.size(), used_ + length + 256)); }

    std::vector<char> bytes_;
    std::size_t used_ = 0;
};

// Keys are long byte strings (texts, then numbers by their bits): hashed eight bytes at a
// time. Only where an entry is looked for follows from it; keys still compare whole.
struct MemoHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept {
        std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ key.size();
        const char* at = key.data();
        std::size_t left = key.size();
        for (; left >= 8; at += 8, left -= 8) {
            std::uint64_t word;
            std::memcpy(&word, at, 8);
            hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
            hash ^= hash >> 32;
        }
        std::uint64_t tail = 0;
        if (left > 0) std::memcpy(&tail, at, left);
        hash = (hash ^ tail) * 0xC4CEB9FE1A85EC53ull;
        return static_cast<std::size_t>(hash ^ (hash >> 29));
    }
};

template <class Value>
class Memo {
public:
    const Value* find(std::string_view key) const {
        const auto found = entries_.find(key);
        return found == entries_.end() ? nullptr : &found->second;
    }
    // Keeps the value unless the memo is full; what it returns stays valid for the run.
    const Value* keep(std::string_view key, Value value) {
        if (entries_.size() >= kMaxMemoEntries) return nullptr;
        return &entries_.insert_or_assign(std::string(key), std::move(value)).first->second;
    }

private:
    std::unordered_map<std::string, Value, MemoHash, std::equal_to<>> entries_;
};

struct MeasureMemo {
    MemoKey key;  // the key being written, kept to reuse its buffer
    Memo<MeasuredSize> fields;
    Memo<MeasuredSize> containers;
};

// The run's memo, made when first asked for; none when the run measures everything afresh.
MeasureMemo* measure_memo(const LayoutState& state);

}  // namespace zantorel::xfa
