// Writing a laid-out form into its document as static AcroForm pages: one page object per
// laid-out page with its content stream, fonts and pictures, an AcroForm field with a
// widget for every placed field, the standard fonts in the AcroForm's default resources,
// and the summary of the conversion under `ZTXfaLayout`.
//
// Every object written is new; the catalog, the page tree node, the AcroForm and radio
// group parents are stored again as changed copies. Pictures are written once per digest
// of their bytes (a later run reuses those of the pages it replaces), and signed signature
// fields keep their signatures when a field of the same name is written again.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/xfa/error.hpp"
#include "zantorel/xfa/layout.hpp"

namespace zantorel::xfa {

using PictureDigest = std::array<std::uint8_t, 32>;

struct PictureDigestHash {
    std::size_t operator()(const PictureDigest& digest) const noexcept {
        std::size_t h = 0;
        for (std::size_t i = 0; i < sizeof(std::size_t); ++i) h = (h << 8) | digest[i];
        return h;
    }
};

// A radio group's parent field and its widgets in writing order.
struct FieldGroup {
    cos::ObjectId parent;
    std::vector<cos::ObjectId> kids;
};

// A signed signature field of the document before the run: its V and AP as found.
struct SignedField {
    std::optional<cos::Object> appearance;
    cos::Object value;
};

// Picture objects a run writes or reuses, at most this many.
inline constexpr std::size_t kMaxWrittenPictures = 1000;

class PageContents;

// The state one run of the writer shares between its page, picture and widget steps.
struct StaticFormContext {
    std::vector<cos::ObjectId> fields;
    std::vector<std::string> warnings;
    cos::Document& document;
    std::unordered_map<PictureDigest, cos::ObjectId, PictureDigestHash> images;
    std::unordered_map<std::string, FieldGroup> groups;
    std::unordered_map<std::string, std::string> group_values;
    std::unordered_map<std::string, SignedField> signed_fields;
    std::uint64_t field_count = 0;
    // Where the pages' content streams go to be compressed beside the writing; none: each
    // page compresses its own.
    PageContents* page_contents = nullptr;

    explicit StaticFormContext(cos::Document& doc) : document(doc) {}
    // The signed field a widget of that SOM path takes over: the one whose full name is the
    // path, else the one whose name reads as the same data steps (a name as a reader of the
    // file writes it carries "#subform[k]" steps the path leaves out).
    const SignedField* signed_field_for(std::string_view som_path) const;
};

struct StaticFormOutput {
    std::vector<std::string> warnings;
    std::uint64_t pages = 0;
    std::uint64_t fields = 0;
};

// The pages in order in place of the page tree's kids, their fields after the AcroForm's
// own, and the summary of this run.
XfaResult<StaticFormOutput> write_static_form(cos::Document& document, const std::vector<LaidOutPage>& pages);

// One page under the page tree node; the page's id.
XfaResult<cos::ObjectId> write_page(StaticFormContext& context, const LaidOutPage& page, cos::ObjectId parent);

// The image XObject to draw a picture with, or none after a warning.
XfaResult<std::optional<cos::ObjectId>> write_picture(StaticFormContext& context, const PageItem::Image& image);

// A PNG or GIF in 8-bit samples, with its opacity when some pixel is not opaque.
struct DecodedPicture {
    std::vector<std::uint8_t> samples;
    std::optional<std::vector<std::uint8_t>> alpha;
    std::string_view color_space;  // "DeviceGray" or "DeviceRGB"
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
// The decoded picture, or the warning that leaves it out.
std::expected<DecodedPicture, std::string> decode_picture(base::ByteView bytes);

// The widget annotation of one field item (with its field, or its radio group's parent).
XfaResult<cos::ObjectId> write_widget(StaticFormContext& context, const XfaWidget& widget, double page_height,
                                      cos::ObjectId page);

// "/Helv 10 Tf 0 0 0 rg" for the widget's font.
std::string default_appearance_string(const WidgetFont& font);
// A choice value: a text string, or for a multi-select list its non-empty lines (one line
// alone as a text string, else an array).
cos::Object choice_value_object(bool multi_select, std::string_view text);
// The appearance state a check box or radio button's on value is shown under.
std::string on_state_name(std::string_view on_value);
// The JavaScript action of a script.
cos::Dictionary javascript_action(std::string_view script);
// Whether an entry of the AcroForm's Fields is a field an earlier conversion wrote.
bool is_written_field(const cos::Document& document, const cos::Object& entry);

// Sets a group parent's Kids (and V when a state is given) and stores it again.
XfaResult<void> complete_field_group(cos::Document& document, cos::ObjectId parent, const std::vector<cos::ObjectId>& kids,
                                     const std::optional<std::string>& on_state);
// Makes the node a page tree root with these kids and stores it again.
XfaResult<void> replace_page_kids(cos::Document& document, cos::ObjectId node, const std::vector<cos::Object>& kids,
                                  std::uint64_t count);

// A new object of the document, or an error when no object number is left.
XfaResult<cos::ObjectId> add_new_object(cos::Document& document, cos::Object object);

}  // namespace zantorel::xfa
