// The command catalog: every action the user can start from a menu, the command
// palette, a keyboard shortcut, a tool card or the control channel, as one constant
// table of 197 commands in a fixed order; when each may run for the current
// document; the labels shown for undo and redo; and the text of shortcuts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zantorel/engine/document.hpp"

namespace zantorel::engine {

class Engine;

// A key with its modifiers. "command" is the primary modifier (Ctrl on Linux and
// Windows, the command key on a Mac); "control" is the Ctrl key itself everywhere.
struct Shortcut {
    std::string_view key;  // a capital letter, a digit, "Tab" or ","
    bool command = false;
    bool shift = false;
    bool control = false;

    // The number of modifier flags set, 0 to 3. Shortcuts are matched from the most
    // modifiers down, so that command + shift + S is tried before command + S.
    int modifier_count() const noexcept { return int(command) + int(shift) + int(control); }
    // "Ctrl+Shift+S" (Ctrl once, for the command or the control flag), or in Mac style
    // the symbols ⌃ ⇧ ⌘ for the flags set, in that order, followed by the key: "⇧⌘S".
    std::string label(bool mac_style = false) const;
    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

// "Ctrl", or "⌘" in Mac style: the name of the primary modifier in hint texts.
std::string_view primary_modifier_name(bool mac_style = false) noexcept;

// The three kinds of page marks the program adds and can later update or remove;
// `mark_name` is the name their content streams are marked with.
enum class MarkKind : std::uint8_t { HeaderFooter, Watermark, Background };
std::string_view mark_name(MarkKind kind) noexcept;

// The condition under which a command is enabled, in table order of the kinds.
enum class AvailabilityKind : std::uint8_t {
    Always,
    AnyDocument,
    Assemble,
    Modify,
    Annotate,
    Copy,
    FillForm,
    Comments,
    FormFields,
    RedactionMarks,
    Mark,
    Protect,
    Encrypted,
    Restricted,
    Undo,
    Redo,
    CoverPage,
};

struct Availability {
    AvailabilityKind kind = AvailabilityKind::Always;
    MarkKind mark = MarkKind::HeaderFooter;  // only for AvailabilityKind::Mark

    static constexpr Availability mark_of(MarkKind kind) noexcept { return {AvailabilityKind::Mark, kind}; }
    // Whether a command of this kind can only run on an open document. Always, Undo
    // and Redo count as not needing one: Undo and Redo also act on the combine list.
    constexpr bool needs_document() const noexcept {
        return kind != AvailabilityKind::Always && kind != AvailabilityKind::Undo && kind != AvailabilityKind::Redo;
    }
    friend bool operator==(const Availability&, const Availability&) = default;
};

// One row of the command table. All texts are constant and live for the process.
struct Command {
    std::optional<std::string_view> menu;  // "File", "Edit", "View", "Pages" or "Help"
    std::string_view id;                   // area.action, e.g. "view.layout.two_up"
    std::string_view label;                // English; "…" ends the label of a command that asks first
    std::string_view icon;                 // Lucide icon name
    std::optional<Shortcut> shortcut;
    Availability availability;
    // Whether the shortcut also fires while a widget (a text field) holds the keyboard
    // focus; false only for edit.undo and edit.redo, whose keys then go to the field.
    bool in_text_fields = true;

    // Whether the command may run now. The current document is looked up in the
    // engine; an absent or unregistered id counts as no document.
    bool is_enabled(const Engine& engine, std::optional<DocId> current) const;
    // The text shown for the command: "Undo {}" / "Redo {}" filled with the label of
    // the top undo or redo entry of the current document, else the label.
    std::string menu_label(const Engine& engine, std::optional<DocId> current) const;
};

// The whole table, 197 rows in their fixed order.
std::span<const Command> commands() noexcept;
// The row with exactly this id (case-sensitive), or none.
const Command* find_command(std::string_view id) noexcept;
// The rows listed in a menu, in table order.
std::vector<const Command*> commands_in_menu(std::string_view menu);

// The availability test of a kind for an optional open document.
bool is_available(Availability availability, const OpenDocument* document);

}  // namespace zantorel::engine
