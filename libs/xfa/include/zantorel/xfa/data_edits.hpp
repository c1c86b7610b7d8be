// Changes of an XFA form's data made on the XML text that holds it: field values written
// into their data nodes, nodes removed, the data replaced by an imported file's, a
// picture written into an image field's node. Every change replaces byte ranges of the
// text found by one parse; all other bytes stay as they were. Whatever goes wrong is an
// English warning, and the text stays as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zantorel/xfa/data.hpp"

namespace zantorel::xfa {

inline constexpr std::string_view kXfaDataNamespace = "http://www.xfa.org/schema/xfa-data/1.0/";
inline constexpr std::string_view kXdpNamespace = "http://ns.adobe.com/xdp/";
inline constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// A data text is stored only up to this size.
inline constexpr std::size_t kMaxDataTextBytes = 50'331'648;

// One field's value for its data node.
struct XfaFieldValue {
    std::string som_path;  // names the field in warnings
    DataPath data_path;    // from the child of `data` down
    std::string value;     // not escaped
    // A missing node is made even for an empty value, and an existing one is left alone then.
    bool create_empty = false;
    friend bool operator==(const XfaFieldValue&, const XfaFieldValue&) = default;
};

struct DataAttribute {
    std::string name;
    std::optional<std::string> namespace_name;
    std::string value;
    friend bool operator==(const DataAttribute&, const DataAttribute&) = default;
};

// One element of an imported data file.
struct DataElement {
    std::string name;
    std::vector<DataAttribute> attributes;
    std::string text;
    std::vector<DataElement> children;
    std::optional<std::string> namespace_name;
    friend bool operator==(const DataElement&, const DataElement&) = default;
};

struct XfaDataEdit {
    struct WriteValues {
        std::vector<XfaFieldValue> values;
        friend bool operator==(const WriteValues&, const WriteValues&) = default;
    };
    struct RemoveNode {
        DataPath path;
        friend bool operator==(const RemoveNode&, const RemoveNode&) = default;
    };
    struct ReplaceData {
        std::vector<DataElement> elements;
        friend bool operator==(const ReplaceData&, const ReplaceData&) = default;
    };
    // Elements already written as data text, as an import writes a data file while it
    // reads it: `prefix` stands for the XFA data namespace at each offset of `prefix_at`,
    // and another prefix is put there when the data element binds another.
    struct ReplaceDataText {
        std::string text;
        std::string prefix;
        std::vector<std::size_t> prefix_at;
        friend bool operator==(const ReplaceDataText&, const ReplaceDataText&) = default;
    };
    struct WritePicture {
        DataPath path;
        std::string content_type;  // at most 64 characters
        std::string base64;
        friend bool operator==(const WritePicture&, const WritePicture&) = default;
    };
    std::variant<WriteValues, RemoveNode, ReplaceData, WritePicture, ReplaceDataText> change;
    friend bool operator==(const XfaDataEdit&, const XfaDataEdit&) = default;
};

// What one edit did to a text.
struct DataEditOutcome {
    enum class Kind : std::uint8_t { Changed, Unchanged, Failed };
    Kind kind = Kind::Unchanged;
    std::string text;  // Changed only
};

// The edits in order, each on the latest text; the last new text, or none.
// `whole_document`: the text is a whole XDP document rather than a datasets packet.
std::optional<std::string> apply_data_edits(std::string_view text, bool whole_document,
                                            const std::vector<XfaDataEdit>& edits, std::vector<std::string>& warnings);
// As above, each edit emptied once it has been applied, so that what it held is freed
// before the next one and the check of the text.
std::optional<std::string> apply_data_edits(std::string_view text, bool whole_document, std::vector<XfaDataEdit>&& edits,
                                            std::vector<std::string>& warnings);
DataEditOutcome apply_data_edit(std::string_view text, bool whole_document, const XfaDataEdit& edit,
                                std::vector<std::string>& warnings);
// The values as the first content of a new `data` element.
std::string render_field_values(const std::vector<XfaFieldValue>& values, std::vector<std::string>& warnings);
// Whether the text may be stored: within 48 MB and still well-formed.
bool check_data_text(std::string_view text, bool whole_document, std::vector<std::string>& warnings);

struct EscapedText {
    std::string text;
    bool dropped = false;  // characters XML can't hold were left out
};
EscapedText escape_xml_text(std::string_view text);
// A valid XML name: other characters become "_", and "_" goes in front unless it begins
// with a letter or "_".
std::string xml_name(std::string_view text);
// The qualified name of the element written at start..end of the text.
std::optional<std::string> element_tag_name(std::string_view text, std::size_t start, std::size_t end);
// The field added to the line of the message (five fields a line at most), or a new line
// while there are fewer than 20.
void add_field_warning(std::vector<std::string>& warnings, std::string_view message, std::string_view field);
// One imported element and its subtree, with `prefix` for the XFA data namespace.
void write_data_elements(const DataElement& element, std::string_view prefix, std::string& out, std::size_t depth);

}  // namespace zantorel::xfa
