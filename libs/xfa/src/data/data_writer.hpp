// Imported data elements as data text: the start tags every writer of them shares, and
// a writer that takes the elements one event at a time as a data file is read, so that
// no tree of them is built.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/xfa/data_edits.hpp"
#include "zantorel/xfa/xml.hpp"

namespace zantorel::xfa {

// An attribute of an element to be written; no namespace is not the same as an empty one.
struct DataAttributeView {
    std::string_view name;
    std::optional<std::string_view> namespace_name;
    std::string_view value;
};

// Whether the attribute declares a namespace (the reader gives none such; a data file's
// elements never take one as an attribute).
bool is_namespace_declaration(const XmlAttribute& attribute);

// Writes "<" and the element's qualified name, the declarations of the namespaces it
// needs and its attributes (no ">"), and gives the qualified name. `prefix` is written
// for the XFA data namespace; the offset of each is added to `prefix_at` when given.
std::string write_data_start_tag(std::string& out, std::optional<std::string_view> namespace_name, std::string_view name,
                                 std::span<const DataAttributeView> attributes, std::string_view prefix,
                                 std::vector<std::size_t>* prefix_at);

// The elements imported from a data file, in document order: each opened, given its
// content in pieces and closed. An element's text is the content of its own text nodes,
// comments included, dropped when it has child elements and is only white space.
class ImportedElements {
public:
    virtual ~ImportedElements() = default;
    virtual void open(std::string_view name, std::string_view namespace_name, std::span<const XmlAttribute> attributes) = 0;
    virtual void text(std::string_view piece) = 0;
    virtual void close() = 0;
};

// Writes what write_data_elements writes for the same elements, as they come.
class DataTextWriter final : public ImportedElements {
public:
    explicit DataTextWriter(std::string prefix);
    void open(std::string_view name, std::string_view namespace_name, std::span<const XmlAttribute> attributes) override;
    void text(std::string_view piece) override;
    void close() override;
    // The text written; every element must have been closed.
    XfaDataEdit::ReplaceDataText take();

private:
    // An element still open. Its text goes straight after its start tag until a child
    // comes; white space held back then is written only if later text makes it more.
    struct Open {
        std::string name;
        std::size_t content_at = 0;  // after ">" once written
        std::size_t text_end = 0;    // where its text ends once a child came
        bool tag_closed = false;     // ">" written
        bool had_child = false;
        bool data_prefixed = false;  // its name has the XFA data prefix
        bool blank = true;           // its text so far is only white space
        std::string held;            // white space before the first child, not written
        std::string after;           // text after the first child
    };
    void close_start_tag(Open& element);
    void first_child_of(Open& element);

    XfaDataEdit::ReplaceDataText out_;
    std::vector<Open> open_;
    std::vector<DataAttributeView> attributes_;
};

}  // namespace zantorel::xfa
