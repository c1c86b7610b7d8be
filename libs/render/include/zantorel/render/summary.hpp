// What the program knows of a document apart from its drawn pages: version,
// page geometry, size, and the structure sections the document inspector fills.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zantorel/render/geometry.hpp"
#include "zantorel/render/types.hpp"

namespace zantorel::render {

// The view part of a destination.
struct DestinationView {
    struct Xyz {
        std::optional<float> left, top, zoom;
        bool operator==(const Xyz&) const = default;
    };
    struct Fit {
        bool operator==(const Fit&) const = default;
    };
    struct FitH {
        std::optional<float> top;
        bool operator==(const FitH&) const = default;
    };
    struct FitV {
        std::optional<float> left;
        bool operator==(const FitV&) const = default;
    };
    struct FitR {
        float left = 0, bottom = 0, right = 0, top = 0;
        bool operator==(const FitR&) const = default;
    };
    struct PageOnly {
        bool operator==(const PageOnly&) const = default;
    };
    using Value = std::variant<Xyz, Fit, FitH, FitV, FitR, PageOnly>;
    Value value = PageOnly{};

    // The view a fit name and up to four numbers describe.
    static DestinationView from_fit(const std::string* fit, const std::array<std::optional<float>, 4>& numbers);
    bool operator==(const DestinationView&) const = default;
};

struct Destination {
    std::uint64_t page = 0;
    DestinationView view;
    bool operator==(const Destination&) const = default;
};

using Rect4 = std::array<float, 4>;

struct OutlineItem {
    std::optional<std::uint64_t> page;
    std::string title;
    std::vector<OutlineItem> children;
    std::optional<DestinationView> view;
    bool open = false;
};

struct AnnotationInfo {
    std::string subtype;
    std::size_t page = 0;
    std::size_t index = 0;
    // The annotation's object; none for a dictionary stored inside Annots.
    std::optional<ObjectId> id;
    Rect4 rect{};
    std::optional<std::array<float, 3>> color;
    std::vector<std::array<float, 8>> quad_points;
    std::optional<std::string> author;
    std::optional<std::string> contents;
    std::optional<std::string> modified;      // display form of M
    std::optional<std::string> modified_raw;  // M as stored
    std::optional<std::string> name;
    std::optional<std::string> in_reply_to;
    std::optional<std::string> state;
    std::optional<std::string> intent;
    bool locked = false;
    bool fill_sign_item = false;

    // A "Marked" or "Unmarked" state (replies that mark rather than review).
    bool is_marked_state() const;
};

enum class ListedFieldKind : std::uint8_t {
    TextField = 0,
    CheckBox = 1,
    RadioButton = 2,
    Button = 3,
    Dropdown = 4,
    ListBox = 5,
    Signature = 6,
    Other = 7,
};

struct FieldInfo {
    std::string name;
    ListedFieldKind kind = ListedFieldKind::Other;
    std::optional<std::string> value;
    std::optional<std::string> tooltip;
    std::optional<std::uint64_t> page;
    std::optional<Rect4> rect;
    bool has_actions = false;
};

enum class OcgState : std::uint8_t { On, Off, Toggle };

struct RemoteDestination {
    struct None {
        bool operator==(const None&) const = default;
    };
    struct Page {
        std::uint64_t page = 0;
        DestinationView view;
        bool operator==(const Page&) const = default;
    };
    struct Named {
        std::string name;
        bool operator==(const Named&) const = default;
    };
    std::variant<None, Page, Named> value = None{};
    bool operator==(const RemoteDestination&) const = default;
};

struct LinkTarget {
    struct GoTo {
        Destination destination;
    };
    struct Uri {
        std::string uri;
    };
    struct SetOcgState {
        std::vector<std::pair<OcgState, ObjectId>> changes;
        bool preserve_rb = true;
    };
    struct GoToR {
        std::string file;
        RemoteDestination destination;
        std::optional<bool> new_window;
    };
    struct Other {
        std::string action;
        // What a Launch action names: the file as written, and its new-window flag.
        std::optional<std::string> file;
        std::optional<bool> new_window;
    };
    std::variant<GoTo, Uri, SetOcgState, GoToR, Other> value = Other{};
};

struct LinkInfo {
    LinkTarget target;
    std::size_t page = 0;
    std::size_t index = 0;
    std::optional<ObjectId> id;  // none for a link stored inside Annots
    Rect4 rect{};
};

struct LayerInfo {
    std::string name;
    ObjectId id;
    bool visible = true;
};

struct FontInfo {
    std::string name;
    std::string subtype;
    std::optional<std::string> encoding;
    std::optional<std::string> substitute;
    std::optional<std::string> reason;
    bool embedded = false;
    bool subset = false;
};

struct AttachmentSource {
    struct EmbeddedFile {
        std::string key;
        bool operator==(const EmbeddedFile&) const = default;
    };
    struct Annotation {
        std::size_t page = 0;
        std::size_t index = 0;
        bool operator==(const Annotation&) const = default;
    };
    std::variant<EmbeddedFile, Annotation> value = EmbeddedFile{};
    bool operator==(const AttachmentSource&) const = default;
};

struct AttachmentInfo {
    std::optional<std::uint64_t> size;
    std::string name;
    std::optional<std::string> description;
    AttachmentSource source;
};

struct DocumentSummary {
    std::string version;
    std::vector<PageGeometry> pages;
    std::vector<OutlineItem> outline;
    std::vector<AnnotationInfo> annotations;
    std::vector<FieldInfo> fields;
    std::vector<LinkInfo> links;
    std::vector<LayerInfo> layers;
    std::vector<std::vector<ObjectId>> layer_radio_groups;
    std::vector<FontInfo> fonts;
    std::vector<AttachmentInfo> attachments;
    std::vector<std::string> warnings;
    std::optional<std::string> title, author, subject, keywords, creator, producer;
    std::uint64_t file_size = 0;
    bool encrypted = false;
    bool tagged = false;
    bool has_javascript = false;
    bool outline_truncated = false;
    std::optional<bool> xfa_dynamic;

    // Page indices read from destinations and actions are the document's own
    // numbers and are never range-checked on reading: a consumer goes through
    // this before indexing `pages`. Nothing when the index is past the list.
    std::optional<std::size_t> checked_page(std::uint64_t page) const {
        if (page >= pages.size()) return std::nullopt;
        return static_cast<std::size_t>(page);
    }
};

}  // namespace zantorel::render
