// The XFA data in the document: the data text edited and stored again in its packet's own
// encoding, the AcroForm fields' values written into it and taken from it, data files
// imported into it and the data exported as XDP or XML.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/xfa/data_edits.hpp"
#include "zantorel/xfa/error.hpp"
#include "zantorel/xfa/template.hpp"

namespace zantorel::xfa {

struct XfaWriteResult {
    std::vector<std::string> warnings;
    std::optional<cos::ObjectId> stored;  // the data stream written
    bool changed = false;
};

// The edits applied to the data packet (or the whole XFA stream) and the text stored again;
// `reuse` is the stream an earlier write of this document stored, overwritten in place.
XfaResult<XfaWriteResult> write_xfa_data(cos::Document& document, const std::vector<XfaDataEdit>& edits,
                                         std::optional<cos::ObjectId> reuse);
// As above, each edit emptied once it has been applied (an import's elements are freed
// before the text is checked, encoded and compressed).
XfaResult<XfaWriteResult> write_xfa_data(cos::Document& document, std::vector<XfaDataEdit>&& edits,
                                         std::optional<cos::ObjectId> reuse);
// The position of the name "datasets" at an even position with a packet after it.
std::optional<std::size_t> find_datasets_packet(const cos::Array& xfa);

// One AcroForm field as the engine sees it.
struct XfaFieldState {
    enum class Kind : std::uint8_t { Text, Check, Choice, Other };
    std::string full_name;
    Kind kind = Kind::Other;
    bool checked = false;
    std::optional<std::string> value;
    cos::ObjectId id;
};

// A value taken from the data for one field.
struct XfaFieldUpdate {
    struct Text {
        std::string text;
        friend bool operator==(const Text&, const Text&) = default;
    };
    struct Check {
        bool checked = false;
        friend bool operator==(const Check&, const Check&) = default;
    };
    struct Choice {
        std::optional<std::string> value;
        friend bool operator==(const Choice&, const Choice&) = default;
    };
    std::string full_name;
    std::variant<Text, Check, Choice> update;
    friend bool operator==(const XfaFieldUpdate&, const XfaFieldUpdate&) = default;
};

// The field's ZTSom, else its full name.
std::string field_som_path(const cos::Document& document, const XfaFieldState& state);
// A check box's (or radio button's) on and off values from its ZTItems: "1" and "".
std::pair<std::string, std::string> check_box_values(const cos::Document& document, const XfaFieldState& state);
std::vector<XfaFieldValue> collect_xfa_field_values(const cos::Document& document, const std::vector<XfaFieldState>& states,
                                                    const XfaTemplate* form_template);
std::vector<XfaFieldUpdate> apply_xfa_data_to_fields(const cos::Document& document, const XfaTemplate* form_template,
                                                     const std::vector<XfaFieldState>& states);

// The template of the document's packets.
XfaResult<XfaTemplate> load_xfa_template(const cos::Document& document);
// apply_xfa_data_to_fields with the given template, else the document's own.
std::vector<XfaFieldUpdate> apply_xfa_data_with_template(const cos::Document& document, const XfaTemplate* form_template,
                                                         const std::vector<XfaFieldState>& states);

// The fields' values written into the data.
XfaResult<XfaWriteResult> write_field_values_to_data(cos::Document& document, const XfaTemplate* form_template,
                                                     const std::vector<XfaFieldState>& states,
                                                     std::optional<cos::ObjectId> reuse);
// The changes scripts made to the data tree written into the data text.
XfaResult<XfaWriteResult> write_data_edits(cos::Document& document, const std::vector<DataEdit>& edits,
                                           std::optional<cos::ObjectId> reuse);
// A picture written into an image field's data node.
XfaResult<XfaWriteResult> write_xfa_picture(cos::Document& document, const DataPath& path, std::string_view content_type,
                                            base::ByteView bytes, std::optional<cos::ObjectId> reuse);

// The elements of a data file (an XDP, a datasets or data element, or a data root).
XfaResult<std::vector<DataElement>> read_xfa_data_file(std::string_view text, const std::optional<std::string>& data_root);
std::uint64_t count_data_elements(const std::vector<DataElement>& elements);
struct XfaImport {
    XfaWriteResult write;
    std::uint64_t elements = 0;
};
XfaResult<XfaImport> import_xfa_data(cos::Document& document, std::string_view text,
                                     const std::optional<std::string>& data_root, std::optional<cos::ObjectId> reuse);
// The form's data root, asked for only when the data file's root is a plain element that
// must bear its name (an XDP, datasets or data element needs none).
using DataRootSource = std::function<std::optional<std::string>()>;
// As above, the data root's name asked for once the file's root element is read.
XfaResult<XfaImport> import_xfa_data(cos::Document& document, std::string_view text, const DataRootSource& data_root,
                                     std::optional<cos::ObjectId> reuse);
// The form's data as the text of an XDP file (with a pdf element referring to `href`) or
// of an XML file.
XfaResult<std::string> export_xfa_data(const cos::Document& document, bool as_xdp, std::string_view href);

}  // namespace zantorel::xfa
