// The context menu of the page area: what a secondary click on a page offers for the
// selected added item, the focused form field, the link under the pointer or the
// picture under it. The menu only
// fills request slots; the application carries them out after the frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zantorel/engine/edit.hpp"
#include "zantorel/gui/canvas/tab.hpp"

namespace zantorel::engine {
class OpenDocument;
}

namespace zantorel::gui::canvas {

// What the menu asks of the page view. `CopyImage` copies the picture's pixels,
// `CopyImageAsStored` the picture as the file it is stored as.
struct PageViewRequest {
    // A picture of a page: its position in the page's image list.
    struct PagePicture {
        std::size_t page = 0;
        std::size_t image = 0;
        friend bool operator==(const PagePicture&, const PagePicture&) = default;
    };
    struct CopyImage : PagePicture {};
    struct CopyImageAsStored : PagePicture {};
    std::variant<engine::Edit, CopyImage, CopyImageAsStored> value;
};

// What the form-field items ask for: the focused field's properties, or the duplicate
// dialog for a field.
struct FieldMenuRequest {
    struct OpenProperties {
        friend bool operator==(const OpenProperties&, const OpenProperties&) = default;
    };
    struct Duplicate {
        std::string field;
        friend bool operator==(const Duplicate&, const Duplicate&) = default;
    };
    std::variant<OpenProperties, Duplicate> value;
};

struct ObjectMenuRequests {
    std::optional<PageViewRequest> request;
    std::optional<FieldMenuRequest> field;
    std::optional<PageLink> link_properties;  // the link section's "Properties…"
};

// The one section the menu shows, tested in this order.
enum class ObjectMenuSection : std::uint8_t { Arrange, FormField, Link, ImageAndComments };

// The added item the content-editing mode has selected and is not dragging: its page and
// its index among that page's added items. The arrange items move it.
struct ArrangeTarget {
    std::uint64_t page = 0;
    std::uint64_t item = 0;
    friend bool operator==(const ArrangeTarget&, const ArrangeTarget&) = default;
};

struct ObjectMenuFacts {
    bool form_preparation = false;
    bool can_modify = false;
    bool comment_selected = false;
    bool content_editing = false;
    std::optional<ArrangeTarget> arrange{};
};

ObjectMenuSection object_menu_section(const ObjectMenuFacts& facts, const DocumentTab& tab);

enum class ObjectMenuItem : std::uint8_t {
    SendToBack, BringToFront, FieldProperties, DuplicateField, DeleteFields, LinkProperties, DeleteLink, RemoveAllLinks, CopyImage,
    CopyImageAsStored,
};

// One row of the menu: an item with its English label, or a separator (no item).
struct ObjectMenuRow {
    std::optional<ObjectMenuItem> item;
    std::string_view label;
    bool enabled = true;
};

// The rows of the section; `image` is the picture under the menu's anchor.
std::vector<ObjectMenuRow> object_menu_rows(ObjectMenuSection section, const ObjectMenuFacts& facts,
                                            const DocumentTab& tab, std::optional<std::size_t> image);

// The picture under the menu's anchor, looked up once per anchor: the tools' cache is
// used while the anchor's page and point stay the same. None without an anchor, or with
// a comment selected.
std::optional<std::size_t> image_under_menu(PageToolRecord& tools, const engine::OpenDocument& document,
                                            bool comment_selected);

// What choosing `item` does: a request, an edit for the one-edit slot `edit`, or the
// tools' link slots. The arrange items move `arrange` to the back or the front of its page.
void choose_object_menu_item(ObjectMenuItem item, PageToolRecord& tools, std::optional<engine::Edit>& edit,
                             std::optional<std::size_t> image,
                             ObjectMenuRequests& out, std::optional<ArrangeTarget> arrange = std::nullopt);

}  // namespace zantorel::gui::canvas
