#include "zantorel/gui/comments_panel/properties.hpp"

#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::comments_panel {

CommentPropertiesState properties_state_of(const annot::Comment& comment, const CommentRef& ref) {
    CommentPropertiesState s;
    s.page = ref.page;
    s.comment = ref.annot;
    s.appearance_editable = comment.can_restyle;
    s.takes_fill = comment.fillable;
    CommentProperties p;
    p.colour = comment.colour;
    p.width = comment.width;
    p.fill = comment.fill;
    p.author = comment.author;
    p.subject = comment.subject;
    p.line_endings = comment.line_endings;
    p.opacity = comment.opacity;
    p.icon = comment.icon;
    p.locked = comment.locked;
    s.read = p;
    s.working = std::move(p);
    return s;
}

std::vector<std::string> review_history_lines(std::span<const engine::CommentEntry> comments,
                                              const engine::CommentEntry& comment) {
    std::vector<std::string> lines;
    if (!comment.name) return lines;
    for (const engine::CommentEntry& c : comments) {
        if (c.in_reply_to != comment.name || !c.state) continue;
        lines.push_back(std::string(i18n::tr(std::string_view(*c.state))) + " \xE2\x80\x94 " + c.author.value_or(std::string()) + "  " +
                        c.modified.value_or(std::string()));
    }
    return lines;
}

std::string_view line_ending_label(std::uint8_t value) {
    static constexpr std::string_view kLabels[] = {"None",        "Square", "Circle",             "Diamond",
                                                   "Open arrow",  "Closed arrow", "Butt", "Reverse open arrow",
                                                   "Reverse closed arrow", "Slash"};
    return value < std::size(kLabels) ? kLabels[value] : "None";
}

}  // namespace zantorel::gui::comments_panel
