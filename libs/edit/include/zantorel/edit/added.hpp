// Added items: the text boxes and pictures a user places on pages. Each is drawn
// by a content stream of its own (marked ZTMark /Added) whose dictionary holds,
// under ZTAdded, the item's parameter dictionary: a file format that documents
// written earlier carry, written in a fixed key order and read back leniently.
// Items are addressed by their page and their position among that page's items.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/edit/error.hpp"
#include "zantorel/edit/marked.hpp"
#include "zantorel/edit/script_faces.hpp"
#include "zantorel/fonts/substitution.hpp"
#include "zantorel/geom/matrix.hpp"

namespace zantorel::edit {

inline constexpr std::string_view kAddedKey = "ZTAdded";
inline constexpr std::string_view kBehindKey = "ZTBehind";

enum class StandardFamily : std::uint8_t { Helvetica, Times, Courier };
// "Helvetica", "Times", "Courier".
std::string_view family_name(StandardFamily family) noexcept;

enum class TextAlign : std::uint8_t { Left = 0, Centre = 1, Right = 2, Justify = 3 };

struct AddedText {
    std::string text;  // a line feed starts a new line
    geom::Rect rect;   // upright page space, either corner order
    double size = 12;
    std::array<double, 3> color{0, 0, 0};
    bool bold = false;
    bool italic = false;
    StandardFamily family = StandardFamily::Helvetica;
    std::uint8_t align = 0;  // a TextAlign value

    // The standard face the text is set in: 4 × family + bold + 2 × italic.
    fonts::StandardFont standard_font() const noexcept;
    friend bool operator==(const AddedText&, const AddedText&) = default;
};

struct AddedImage {
    geom::Rect rect;
    std::array<double, 4> crop{0, 0, 0, 0};  // left, bottom, right, top insets as fractions
    cos::ObjectId image;
    std::uint8_t quarter_turns = 0;  // counter-clockwise, 0 to 3
    bool flip_h = false;
    bool flip_v = false;

    // No crop, no turns, no flips.
    static AddedImage make(geom::Rect rect, cos::ObjectId image) { return AddedImage{rect, {}, image}; }
    friend bool operator==(const AddedImage&, const AddedImage&) = default;
};

class AddedItem {
public:
    // An empty text item.
    AddedItem() : value_(AddedText{}) {}
    AddedItem(AddedText text) : value_(std::move(text)) {}     // NOLINT: an item is either record
    AddedItem(AddedImage image) : value_(std::move(image)) {}  // NOLINT

    const AddedText* text() const noexcept { return std::get_if<AddedText>(&value_); }
    const AddedImage* image() const noexcept { return std::get_if<AddedImage>(&value_); }
    AddedText* text() noexcept { return std::get_if<AddedText>(&value_); }
    AddedImage* image() noexcept { return std::get_if<AddedImage>(&value_); }
    bool is_text() const noexcept { return text() != nullptr; }

    geom::Rect rect() const noexcept;
    // A copy with the rectangle replaced and everything else kept.
    AddedItem with_rect(geom::Rect rect) const;

    friend bool operator==(const AddedItem&, const AddedItem&) = default;

private:
    std::variant<AddedText, AddedImage> value_;
};

// The standard-14 face of a family with bold and italic ("Times-BoldItalic").
std::string_view standard_font_name(StandardFamily family, bool bold, bool italic) noexcept;
struct StandardFace {
    StandardFamily family = StandardFamily::Helvetica;
    bool bold = false;
    bool italic = false;
    friend bool operator==(const StandardFace&, const StandardFace&) = default;
};
// Family from the name's start (Times, Courier, else Helvetica), bold and italic
// from "Bold", "Italic" or "Oblique" anywhere; case-sensitive.
StandardFace parse_standard_font_name(std::string_view name);

// The item a parameter dictionary describes; none when it describes none. Never fails.
std::optional<AddedItem> read_added_item(const cos::Document& document, const cos::Dictionary& params);

// ---------------------------------------------------------------------------
// Items as found on pages

struct ListedAddedItem {
    AddedItem item;       // geometry rescaled for the page's UserUnit
    std::uint64_t page = 0;
    cos::ObjectId stream;  // the content stream that draws the item
    bool behind = false;   // ZTBehind is the boolean true
    friend bool operator==(const ListedAddedItem&, const ListedAddedItem&) = default;
};

struct PageAdditions {
    std::vector<DecorationKind> decorations;  // each kind once, in the order first met
    std::vector<ListedAddedItem> items;       // page order, then Contents order
};

// Appends what one page holds: its decoration kinds and its items.
void scan_page_additions(const cos::Document& document, const content::PageRef& page, std::uint64_t index,
                         PageAdditions& additions);
// Every page's decorations and items. Never fails: what is not an item is passed over.
PageAdditions collect_added_items(const cos::Document& document);
std::vector<ListedAddedItem> list_added_items(const cos::Document& document);
// The records of one page, in their order.
std::vector<ListedAddedItem> items_on_page(std::span<const ListedAddedItem> items, std::uint64_t page);

// The item at (page, index), reading only that page; "page {page} has no added item
// {index}" (both from 1) when there is none.
EditResult<ListedAddedItem> find_added_item(const cos::Document& document, std::uint64_t page, std::uint64_t index);

// Writes a new item on top of the page; its index among the page's items.
EditResult<std::uint64_t> add_added_item(cos::Document& document, std::uint64_t page, const AddedItem& item,
                                         const ScriptFaces& faces = builtin_script_faces());
// Rewrites an item in its own stream (same kind only), keeping its place and ZTBehind.
EditResult<void> update_added_item(cos::Document& document, std::uint64_t page, std::uint64_t index,
                                   const AddedItem& item, const ScriptFaces& faces = builtin_script_faces());
// Moves an item's stream to the back (behind) or the front of its page's content.
EditResult<void> set_added_item_behind(cos::Document& document, std::uint64_t page, std::uint64_t index, bool behind);
// Removes an item from its page, with the shaped-text fonts only it used.
EditResult<void> delete_added_item(cos::Document& document, std::uint64_t page, std::uint64_t index);

// ---------------------------------------------------------------------------
// Writing

// Writes the item's content stream, merges its resources into the page and stores
// its parameter dictionary; with an earlier stream the item replaces that version
// in place. The id of the item's stream.
EditResult<cos::ObjectId> write_added_item(cos::Document& document, std::uint64_t page, const AddedItem& item,
                                           std::optional<cos::ObjectId> earlier,
                                           const ScriptFaces& faces = builtin_script_faces());

// The shaped-text font names (ZTAr...) an item's content stream uses; none for a
// missing stream, a non-stream or data that does not decode.
std::vector<std::string> shaped_font_names_in(const cos::Document& document, cos::ObjectId stream);
// Removes the named entries from the Font dictionary of a resource dictionary,
// which is then always direct.
void prune_font_resources(const cos::Document& document, cos::Dictionary& resources,
                          std::span<const std::string> names);

}  // namespace zantorel::edit
