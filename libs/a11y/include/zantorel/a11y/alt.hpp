// Figures: their alternate text, and turning a figure into decoration.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"

namespace zantorel::a11y {

class AltTextError {
public:
    enum class Kind : std::uint8_t { NoTags, NotFigure, Cos, NoObjectNumber };

    static AltTextError no_tags() { return AltTextError(Kind::NoTags); }
    static AltTextError not_figure(std::uint32_t number) {
        AltTextError e(Kind::NotFigure);
        e.number_ = number;
        return e;
    }
    static AltTextError no_object_number() { return AltTextError(Kind::NoObjectNumber); }
    AltTextError(cos::CosError error) : kind_(Kind::Cos), cos_(std::move(error)) {}  // NOLINT: errors pass through

    Kind kind() const noexcept { return kind_; }
    // "the document has no tags", "object 17 is not a figure", or the object layer's message.
    std::string message() const;
    friend bool operator==(const AltTextError&, const AltTextError&) = default;

private:
    explicit AltTextError(Kind kind) : kind_(kind) {}
    Kind kind_;
    std::uint32_t number_ = 0;
    cos::CosError cos_;
};

// The element with that object number when its type resolves to Figure (it need not
// be reachable from the root); a copy of its dictionary.
std::expected<cos::Dictionary, AltTextError> find_figure(const cos::Document& document, std::uint32_t number);

// Sets the figure's Alt to the text trimmed of white space, or removes it when
// nothing is left.
std::expected<void, AltTextError> set_alt_text(cos::Document& document, cos::ObjectId figure,
                                               const std::optional<std::string>& text);

// Turns the figure into decoration: the marked content of its MCIDs on its page
// becomes Artifact content (each such BDC replaced in its own bytes, every other byte
// and stream kept), its entries in the page's parent tree become null and its parent
// no longer lists it. The steps store one after the other; callers that need the
// edit whole run it on a copy.
std::expected<void, AltTextError> mark_figure_decorative(cos::Document& document, cos::ObjectId figure);

}  // namespace zantorel::a11y
