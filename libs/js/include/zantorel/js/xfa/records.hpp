// The records an XFA script run works with: the form tree a request carries, what
// scripts see of the document, and the effects a run asks the engine to carry out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zantorel::js {

// The kind of an XFA node. In an input node `None` (255) stands for a node without a
// kind, which the node table takes as a subform.
enum class XfaNodeKind : std::uint8_t { Form = 0, Subform = 1, Field = 2, ExclGroup = 3, Draw = 4, Area = 5, None = 255 };

// "form", "subform", "field", "exclGroup", "draw", "area"; `None` reads as "subform".
std::string_view xfa_class_name(XfaNodeKind kind);

// One node of the form tree of a request, as the engine builds it from the form.
struct XfaInputNode {
    std::optional<std::uint64_t> max_occurrence;  // absent: unlimited
    std::string name;                             // may be empty
    std::string som;                              // the full SOM expression, such as form1[0].page1[0].total[0]
    std::string value;                            // of a field or exclGroup; empty when there is none
    std::string presence;                         // empty means "visible"
    std::string access;                           // empty means "open"
    std::vector<XfaInputNode> children;           // in document order
    std::uint64_t min_occurrence = 0;
    std::uint64_t instance_index = 0;  // among its same-named siblings, from 0
    bool numeric = false;              // the value may be read as a number
    bool repeatable = false;           // an instance of a subform an instance manager may add or remove
    XfaNodeKind kind = XfaNodeKind::None;
    friend bool operator==(const XfaInputNode&, const XfaInputNode&) = default;
};

// What scripts see of the document.
struct XfaDocumentInfo {
    std::string title;
    std::uint64_t current_page = 0;  // 0-based
    std::uint64_t page_count = 0;
    friend bool operator==(const XfaDocumentInfo&, const XfaDocumentInfo&) = default;
};

enum class XfaEffectKind : std::uint8_t {
    ValueChange,      // target, new value
    PresenceChange,   // target, new presence
    AccessChange,     // target, new access
    InstanceAdded,    // target: the new instance
    InstanceRemoved,  // target: the removed instance
    Message,          // text
    ResetData,        // targets; none means the whole form
    Print,
    Save,
    OpenUrl,  // text: the address, only recorded; applying it must go through the link prompt
    Focus,    // text: the target
    Beep,
    Recalculate,
    Relayout,
};

// One change or request of an XFA script run; the engine applies them after the run,
// in list order.
struct XfaEffect {
    XfaEffectKind kind = XfaEffectKind::Beep;
    std::string target;                // the SOM expression of the node changed, added or removed
    std::string text;                  // the value, presence, access, message, address or focus target
    std::vector<std::string> targets;  // the SOM expressions of a data reset

    static XfaEffect value_change(std::string som, std::string value);
    static XfaEffect presence_change(std::string som, std::string presence);
    static XfaEffect access_change(std::string som, std::string access);
    static XfaEffect instance_added(std::string som);
    static XfaEffect instance_removed(std::string som);
    static XfaEffect message(std::string text);
    static XfaEffect reset_data(std::vector<std::string> soms);
    static XfaEffect open_url(std::string address);
    static XfaEffect focus(std::string target);
    static XfaEffect plain(XfaEffectKind kind);  // Print, Save, Beep, Recalculate, Relayout

    friend bool operator==(const XfaEffect&, const XfaEffect&) = default;
};

// "ValueChange", "PresenceChange", ... as the developer tools print them.
std::string_view xfa_effect_kind_name(XfaEffectKind kind);

// The text unchanged when it has at most 4,096 characters (Unicode scalar values);
// otherwise its first 4,096 characters followed by "…". Never splits a character.
std::string cut_script_text(std::string_view text);

// A count or an index from a script's number: used only when finite and not negative
// (negative zero is zero), cut toward zero and saturated at the largest count.
std::optional<std::uint64_t> script_count(double number);

// The number of characters (Unicode scalar values) of UTF-8 text; an invalid byte
// sequence counts as the one U+FFFD it reads as.
std::uint64_t count_characters(std::string_view text);
// The first `count` characters of the text (all of it when it has fewer).
std::string_view first_characters(std::string_view text, std::uint64_t count);

}  // namespace zantorel::js
