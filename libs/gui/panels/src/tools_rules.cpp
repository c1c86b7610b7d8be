// The Tools panel's rules: what is listed, and the texts of cards, notices and rows.
#include <algorithm>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/pagetools/objects.hpp"
#include "zantorel/gui/panels/tools_panel.hpp"

namespace zantorel::gui::panels {

namespace {

using engine::ToolStatus;

constexpr std::string_view kDash = " \u2014 ";

std::string card_status_text(const engine::ToolPage& page) {
    switch (page.status.kind) {
        case ToolStatus::Kind::Ready: return std::string(i18n::tr("Available"));
        case ToolStatus::Kind::Planned:
            return std::string(i18n::tr("Planned for milestone")) + " " + std::string(page.status.milestone) +
                   std::string(kDash) + std::string(i18n::tr("open to see what it will include"));
        case ToolStatus::Kind::NeedsAiProvider:
            return std::string(i18n::tr("Optional: needs an AI provider you configure"));
    }
    return {};
}

}  // namespace

std::size_t catalogue_pages_shown(std::size_t total, bool show_all) {
    return show_all ? total : std::min(total, kCataloguePagesShown);
}

std::string tool_card_hover_text(const engine::ToolPage& page, bool title_shortened) {
    std::string text;
    if (title_shortened) text = std::string(i18n::tr(page.title)) + std::string(kDash);
    return text + card_status_text(page);
}

std::string planned_label_text(std::string_view milestone) {
    return std::string(i18n::tr("Planned")) + " \u00b7 " + std::string(milestone);
}

std::string planned_notice_text(std::string_view milestone) {
    return std::string(i18n::tr("Coming in milestone")) + " " + std::string(milestone) + ". " +
           std::string(i18n::tr("Items marked Ready work today."));
}

std::optional<std::string> redaction_count_text(std::uint64_t marks) {
    // Two plain entries, not a counted one.
    if (marks == 0) return std::nullopt;
    if (marks == 1) return std::string(i18n::tr("1 mark"));
    return i18n::fill_placeholders(i18n::tr("{n} marks"), {{"n", std::to_string(marks)}});
}

std::string_view preview_switch_label(bool previewing) { return i18n::tr(previewing ? "Edit fields" : "Preview"); }

float item_list_height_limit(float available, bool redaction_page) {
    if (!redaction_page) return available;
    return std::max(available - 52, 80.0f);
}

bool item_listed(std::string_view page_id, const engine::ToolItem& item) {
    return page_id != "fill_sign" || (item.command != "sign.fill.signature" && item.command != "sign.fill.initials");
}

std::string item_badge_text(const engine::ToolStatus& status) {
    switch (status.kind) {
        case ToolStatus::Kind::Ready: return std::string(i18n::tr("Ready"));
        case ToolStatus::Kind::Planned: return std::string(i18n::tr(status.milestone));
        case ToolStatus::Kind::NeedsAiProvider: return std::string(i18n::tr("AI"));
    }
    return {};
}

std::string item_hover_text(const engine::ToolItem& item) {
    std::string text(i18n::tr(item.label));
    switch (item.status.kind) {
        case ToolStatus::Kind::Ready: return text;
        case ToolStatus::Kind::Planned:
            return text + std::string(kDash) +
                   i18n::fill_placeholders(i18n::tr("ships in milestone {m}"), {{"m", std::string(item.status.milestone)}});
        case ToolStatus::Kind::NeedsAiProvider:
            return text + std::string(kDash) + std::string(i18n::tr("needs an AI provider (off by default)"));
    }
    return text;
}

std::vector<std::string> edit_tool_hints(const pagetools::ObjectSelection* selection) {
    return pagetools::selection_panel_text(selection ? *selection : pagetools::ObjectSelection{});
}

}  // namespace zantorel::gui::panels
