#include "zantorel/gui/links/links.hpp"

#include "zantorel/base/utf8.hpp"

namespace zantorel::gui::links {

namespace {

annot::LinkTarget dialog_target(const LinkDialogState& s) {
    if (s.web_mode) return annot::LinkTarget::Web{std::string(base::trim_white_space(s.web_address))};
    return annot::LinkTarget::Page{static_cast<std::size_t>(s.target_page == 0 ? 0 : s.target_page - 1)};
}

}  // namespace

ClickOutcome link_click(std::optional<LinkClick>& last, std::size_t page, std::optional<std::uint64_t> link,
                        bool double_click, double now) {
    const std::optional<LinkClick> before = last;
    last = LinkClick{page, link, now};
    if (!link) return ClickOutcome::Clear;
    if (double_click) return ClickOutcome::Open;
    if (before && before->link == link && before->page == page && now - before->time < kOpenClickSeconds)
        return ClickOutcome::Open;
    return ClickOutcome::Select;
}

bool makes_link_area(const Rect& screen) { return screen.width() >= 4 && screen.height() >= 4; }

LinkDialogState new_link_dialog(std::uint64_t page, std::optional<engine::Rect> area) {
    LinkDialogState s;
    s.page = page;
    s.rect = area.value_or(engine::Rect{});
    return s;
}

LinkDialogState link_dialog_for(std::span<const engine::LinkRecord> links, std::uint64_t page, std::uint64_t index) {
    for (const engine::LinkRecord& link : links) {
        if (link.page != page || link.index != index) continue;
        LinkDialogState s;
        s.existing = engine::AnnotRef{link.id, link.index, "Link"};
        s.page = page;
        s.rect = link.rect;
        s.style = link.style;
        const annot::LinkTarget target = link.destination.value_or(annot::LinkTarget{});
        if (const auto* web = std::get_if<annot::LinkTarget::Web>(&target.value)) {
            s.web_address = web->address;
        } else if (const auto* to = std::get_if<annot::LinkTarget::Page>(&target.value)) {
            s.web_mode = false;
            s.target_page = to->page + 1;
        } else {
            s.web_mode = false;
            s.keep_action = true;
        }
        return s;
    }
    return new_link_dialog(page, std::nullopt);
}

bool link_dialog_valid(const LinkDialogState& s) {
    if (s.keep_action || !s.web_mode) return true;
    const std::string_view address = base::trim_white_space(s.web_address);
    return address.size() >= 4 && address != "https://";
}

engine::Edit link_edit_from_dialog(const LinkDialogState& s) {
    if (s.existing) {
        engine::edits::SetLinkProperties change;
        change.page = s.page;
        change.link = *s.existing;
        change.rect = s.rect;
        change.style = s.style;
        if (!s.keep_action) change.target = dialog_target(s);
        return engine::Edit(std::move(change));
    }
    return engine::Edit(engine::edits::AddLink{s.page, s.rect, dialog_target(s), s.style});
}

std::string_view thickness_label(double width) {
    if (width <= 1) return "Thin";
    if (width <= 2) return "Medium";
    return "Thick";
}

std::string_view line_style_label(const annot::LinkStyle& style) {
    if (style.dashed) return "Dashed";
    if (style.underline) return "Underline";
    return "Solid";
}

std::string_view created_links_template(std::size_t n) { return n == 1 ? "Created 1 link" : "Created {n} links"; }
std::string_view removed_links_template(std::size_t n) { return n == 1 ? "Removed 1 link" : "Removed {n} links"; }

}  // namespace zantorel::gui::links
