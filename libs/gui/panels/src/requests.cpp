// Panel titles and icons, the counts beside them, and the names requests are carried out with.
#include "zantorel/gui/panels/requests.hpp"

#include <algorithm>

#include "zantorel/gui/open/file_names.hpp"

namespace zantorel::gui::panels {

std::string_view side_panel_title(RightPanel panel) {
    switch (panel) {
        case RightPanel::Comments: return "Comments";
        case RightPanel::Bookmarks: return "Bookmarks";
        case RightPanel::Pages: return "Pages";
        case RightPanel::Fields: return "Fields";
        case RightPanel::Layers: return "Layers";
        case RightPanel::Attachments: return "Attachments";
        case RightPanel::Signatures: return "Signatures";
        case RightPanel::Accessibility: return "Accessibility Checker";
        case RightPanel::Tags: return "Tags";
        case RightPanel::Search: return "Search";
        case RightPanel::Compare: return "Compare";
    }
    return "";
}

std::string_view side_panel_icon(RightPanel panel) {
    switch (panel) {
        case RightPanel::Comments: return "message-square-text";
        case RightPanel::Bookmarks: return "bookmark";
        case RightPanel::Pages: return "files";
        case RightPanel::Fields: return "text-cursor-input";
        case RightPanel::Layers: return "layers";
        case RightPanel::Attachments: return "paperclip";
        case RightPanel::Signatures: return "signature";
        case RightPanel::Accessibility: return "accessibility";
        case RightPanel::Tags: return "tag";
        case RightPanel::Search: return "search";
        case RightPanel::Compare: return "git-compare";
    }
    return "";
}

bool side_panel_built(RightPanel panel) {
    switch (panel) {
        case RightPanel::Bookmarks:
        case RightPanel::Pages:
        case RightPanel::Fields:
        case RightPanel::Layers:
        case RightPanel::Attachments:
        case RightPanel::Accessibility:
        case RightPanel::Tags: return true;
        default: return false;
    }
}

std::string certificate_file_name(std::string_view subject) {
    std::string name = open::safe_file_name(subject);
    // One component inside the chosen folder: no separator and no way up survives.
    std::ranges::replace(name, '/', '_');
    std::ranges::replace(name, '\\', '_');
    if (name.empty() || name == "." || name == "..") name = "certificate";
    return name + ".cer";
}

std::optional<std::size_t> side_panel_count(const InspectorContext& ctx) {
    const render::DocumentSummary* s = ctx.summary;
    switch (ctx.shown_panel) {
        case RightPanel::Comments: {
            if (!ctx.open_document) return std::nullopt;
            const auto& comments = ctx.open_document->summary().comments;
            return static_cast<std::size_t>(
                std::ranges::count_if(comments, [](const engine::CommentEntry& c) { return !c.state.has_value(); }));
        }
        case RightPanel::Pages:
            if (ctx.open_document) return static_cast<std::size_t>(ctx.open_document->summary().page_count());
            return std::nullopt;
        case RightPanel::Fields: return s ? std::optional(s->fields.size()) : std::nullopt;
        case RightPanel::Layers:
            if (ctx.open_document) return ctx.open_document->summary().layers.size();
            return std::nullopt;
        case RightPanel::Attachments: return s ? std::optional(s->attachments.size()) : std::nullopt;
        case RightPanel::Signatures: return ctx.signed_count;
        default: return std::nullopt;
    }
}

std::optional<BookmarkRename> rename_for(const std::optional<BookmarkRename>& state, engine::DocId doc,
                                         std::uint64_t revision) {
    if (!state || state->doc != doc || state->revision != revision) return std::nullopt;
    return state;
}

}  // namespace zantorel::gui::panels
