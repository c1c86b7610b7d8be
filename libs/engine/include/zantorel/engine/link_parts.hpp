// Small stand-ins for the parts of a link record, which a long document keeps tens of
// thousands of: each reads like the plain value it stands for and hands back exactly
// what it was given.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "zantorel/annot/links.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/render/summary.hpp"

namespace zantorel::engine {

// An optional object id in 8 bytes (std::optional takes 12).
class PackedObjectId {
public:
    PackedObjectId() = default;
    PackedObjectId(std::nullopt_t) noexcept {}  // NOLINT: no object, like std::nullopt
    PackedObjectId(cos::ObjectId id) noexcept  // NOLINT: stands for the id
        : number_(id.number), generation_(id.generation), present_(true) {}
    PackedObjectId(const std::optional<cos::ObjectId>& id) noexcept {  // NOLINT: stands for the optional id
        if (id) *this = *id;
    }

    bool has_value() const noexcept { return present_; }
    explicit operator bool() const noexcept { return present_; }
    // The id; only with has_value().
    cos::ObjectId operator*() const noexcept { return cos::ObjectId{number_, generation_}; }
    std::optional<cos::ObjectId> get() const noexcept {
        return present_ ? std::optional<cos::ObjectId>(**this) : std::nullopt;
    }
    operator std::optional<cos::ObjectId>() const noexcept { return get(); }  // NOLINT: reads as the optional id

    friend bool operator==(const PackedObjectId& a, const PackedObjectId& b) noexcept { return a.get() == b.get(); }
    friend bool operator==(const PackedObjectId& a, const std::optional<cos::ObjectId>& b) noexcept {
        return a.get() == b;
    }
    friend bool operator==(const PackedObjectId& a, const cos::ObjectId& b) noexcept { return a.get() == b; }
    friend bool operator==(const PackedObjectId& a, std::nullopt_t) noexcept { return !a; }

private:
    std::uint32_t number_ = 0;
    std::uint16_t generation_ = 0;
    bool present_ = false;
};

// An optional destination view in 20 bytes (std::optional takes 32): up to four
// numbers, which of them are given, and the kind of view.
class PackedView {
public:
    PackedView() = default;
    PackedView(std::nullopt_t) noexcept {}       // NOLINT: no view, like std::nullopt
    PackedView(const render::DestinationView& view) noexcept;  // NOLINT: stands for the view
    PackedView(const std::optional<render::DestinationView>& view) noexcept {  // NOLINT: stands for the optional view
        if (view) *this = *view;
    }

    bool has_value() const noexcept { return kind_ != 0; }
    explicit operator bool() const noexcept { return has_value(); }
    // The view; only with has_value().
    render::DestinationView operator*() const noexcept;
    std::optional<render::DestinationView> get() const noexcept {
        return has_value() ? std::optional<render::DestinationView>(**this) : std::nullopt;
    }
    render::DestinationView value_or(const render::DestinationView& fallback) const noexcept {
        return has_value() ? **this : fallback;
    }

    friend bool operator==(const PackedView& a, const PackedView& b) noexcept { return a.get() == b.get(); }
    friend bool operator==(const PackedView& a, const std::optional<render::DestinationView>& b) noexcept {
        return a.get() == b;
    }
    friend bool operator==(const PackedView& a, const render::DestinationView& b) noexcept { return a.get() == b; }
    friend bool operator==(const PackedView& a, std::nullopt_t) noexcept { return !a; }

private:
    void put(std::size_t slot, const std::optional<float>& number) noexcept;
    std::optional<float> taken(std::size_t slot) const noexcept;

    std::array<float, 4> numbers_{};
    std::uint8_t kind_ = 0;     // 0 for none, else the view's alternative + 1
    std::uint8_t given_ = 0;    // bit n: numbers_[n] is given
};

// A link's look, shared between the records that look alike (nearly all links of a
// document share one or two looks). It reads as the style; the default look takes no
// storage.
class SharedLinkStyle {
public:
    SharedLinkStyle() = default;
    SharedLinkStyle(const annot::LinkStyle& style);  // NOLINT: stands for the style
    SharedLinkStyle(std::shared_ptr<const annot::LinkStyle> style) noexcept;  // NOLINT: shares a style

    const annot::LinkStyle& get() const noexcept;
    operator const annot::LinkStyle&() const noexcept { return get(); }  // NOLINT: reads as the style
    const annot::LinkStyle* operator->() const noexcept { return &get(); }

    friend bool operator==(const SharedLinkStyle& a, const SharedLinkStyle& b) noexcept { return a.get() == b.get(); }
    friend bool operator==(const SharedLinkStyle& a, const annot::LinkStyle& b) noexcept { return a.get() == b; }

private:
    std::shared_ptr<const annot::LinkStyle> style_;  // none for the default look
};

}  // namespace zantorel::engine
