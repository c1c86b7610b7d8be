// Field event scripts (the JavaScript actions of a field's AA and the mouse-up
// action of its widgets) and the document-level scripts of the JavaScript name
// tree: reading, listing and editing them. Nothing here runs a script.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/forms/error.hpp"

namespace zantorel::forms {

// The four field events, in the order the script host numbers them.
enum class FieldScriptKind : std::uint8_t { Keystroke, Validate, Calculate, Format };

// "Keystroke", "Validate", "Calculate", "Format".
std::string_view field_script_label(FieldScriptKind kind) noexcept;

// Sets the script of one event of the field (none removes it): the words
// "keystroke", "format", "validate" and "calculate" edit the field's AA (a
// calculate script also moves the field to the end of the calculation order, or
// takes it out of it), "mouse_up" the action of every widget.
FormResult<void> set_field_script(cos::Document& document, std::string_view field_name, std::string_view event,
                                  const std::optional<std::string>& script);

// One entry of the document's JavaScript name tree.
struct DocumentScript {
    std::string name;
    std::string script;
    friend bool operator==(const DocumentScript&, const DocumentScript&) = default;
};

// Most name-tree nodes one read visits.
inline constexpr std::size_t kMaxScriptTreeNodes = 10'000;

// Adds, replaces (a script given) or removes (none) the named document script; the
// tree is written flat and sorted by name. A tree with Kids is refused.
FormResult<void> set_document_script(cos::Document& document, std::string_view name,
                                     const std::optional<std::string>& script);
// Sorted by name, then by script. Never fails.
std::vector<DocumentScript> read_document_scripts(const cos::Document& document);
// The scripts of read_document_scripts, in the same order.
std::vector<std::string> list_document_scripts(const cos::Document& document);

// A new JavaScript action object << /S /JavaScript /JS (script) >>; the reference to it.
FormResult<cos::Object> new_javascript_action(cos::Document& document, std::string_view script);

}  // namespace zantorel::forms
