#include "zantorel/gui/commands/availability.hpp"

#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::commands {

using engine::AvailabilityKind;
using i18n::tr;

namespace {

const engine::OpenDocument* active_document(const CommandContext& context) {
    if (!context.engine || !context.active_document) return nullptr;
    return context.engine->document(*context.active_document);
}

std::string_view mark_kind_text(engine::MarkKind kind) {
    switch (kind) {
        case engine::MarkKind::HeaderFooter: return "header or footer";
        case engine::MarkKind::Watermark: return "watermark";
        case engine::MarkKind::Background: return "background";
    }
    return "header or footer";
}

// The refusal of a command whose document is open but does not allow it.
std::string refusal_with_document(const CommandContext& context, const engine::Availability availability) {
    switch (availability.kind) {
        case AvailabilityKind::Assemble:
        case AvailabilityKind::Modify:
        case AvailabilityKind::Annotate:
            return std::string(tr("The document's security settings don't allow this change"));
        case AvailabilityKind::Copy:
            return std::string(tr("The document's security settings don't allow copying text and images"));
        case AvailabilityKind::FillForm: return std::string(tr("This document has no form fields you can fill in"));
        case AvailabilityKind::Comments: return std::string(tr("This document has no comments to flatten"));
        case AvailabilityKind::FormFields: return std::string(tr("This document has no form fields to flatten"));
        case AvailabilityKind::RedactionMarks:
            return std::string(tr("There are no redaction marks (mark text, areas or pages first)"));
        case AvailabilityKind::Mark:
            return i18n::fill_placeholders(tr("This document has no {kind} to change"),
                                           {{"kind", tr(mark_kind_text(availability.mark))}});
        case AvailabilityKind::Protect:
        case AvailabilityKind::Encrypted: {
            const engine::OpenDocument* document = active_document(context);
            if (!document || document->has_full_access()) return std::string(tr("This document isn't password-protected"));
            return i18n::fill_placeholders(tr("{name} is read-only"), {{"name", document->name()}});
        }
        case AvailabilityKind::Restricted: return std::string(tr("This document has no restrictions to lift"));
        case AvailabilityKind::CoverPage:
            return std::string(tr("Switch to two-page view first to show the cover page"));
        default: return std::string(tr("Open a document first"));
    }
}

}  // namespace

bool changes_or_closes_document(const engine::Command& command) {
    switch (command.availability.kind) {
        case AvailabilityKind::Assemble:
        case AvailabilityKind::Modify:
        case AvailabilityKind::Annotate:
        case AvailabilityKind::FillForm:
        case AvailabilityKind::Comments:
        case AvailabilityKind::FormFields:
        case AvailabilityKind::RedactionMarks:
        case AvailabilityKind::Mark:
        case AvailabilityKind::Protect:
        case AvailabilityKind::Encrypted:
        case AvailabilityKind::Restricted:
        case AvailabilityKind::Undo:
        case AvailabilityKind::Redo: return true;
        default: break;
    }
    const std::string_view id = command.id;
    return id == "file.save" || id == "file.save_as" || id == "file.close" || id == "file.close_all" ||
           id == "file.revert";
}

bool command_available(const CommandContext& context, const engine::Command& command) {
    const AvailabilityKind kind = command.availability.kind;
    const bool history = kind == AvailabilityKind::Undo || kind == AvailabilityKind::Redo;
    if (!context.active_document && context.combine_showing && history)
        return kind == AvailabilityKind::Undo ? context.combine_can_undo : context.combine_can_redo;
    const engine::OpenDocument* document = active_document(context);
    if (context.busy && document && changes_or_closes_document(command)) return false;
    if (!engine::is_available(command.availability, document)) return false;
    return kind != AvailabilityKind::CoverPage || context.two_up;
}

std::string refusal_message(const CommandContext& context, const engine::Command& command) {
    switch (command.availability.kind) {
        case AvailabilityKind::Undo: return std::string(tr("Nothing to undo"));
        case AvailabilityKind::Redo: return std::string(tr("Nothing to redo"));
        default: break;
    }
    if (context.busy && active_document(context) && changes_or_closes_document(command)) return *context.busy;
    if (!context.active_document) return std::string(tr("Open a document first"));
    return refusal_with_document(context, command.availability);
}

std::string translated_label(const engine::Shortcut& shortcut, bool mac_style) {
    const std::string_view key = i18n::tr_key(shortcut.key);
    if (mac_style) {
        engine::Shortcut translated = shortcut;
        translated.key = key;
        return translated.label(true);
    }
    std::string text;
    const auto add = [&text](std::string_view part) {
        if (!text.empty()) text += '+';
        text += part;
    };
    if (shortcut.command || shortcut.control) add(i18n::tr_key("Ctrl"));
    if (shortcut.shift) add(i18n::tr_key("Shift"));
    add(key);
    return text;
}

}  // namespace zantorel::gui::commands
