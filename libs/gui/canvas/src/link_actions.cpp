#include "zantorel/gui/canvas/link_actions.hpp"

#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::canvas {

namespace {

// The descriptions the link reader gives to links that do nothing the view could follow.
bool does_nothing(std::string_view description) { return description == "no action" || description.empty(); }

}  // namespace

std::optional<LinkAction> link_action(const engine::LinkRecord& link) {
    const engine::LinkTarget& target = link.target;
    if (target.page)
        return LinkAction{LinkAction::GoTo{static_cast<std::size_t>(*target.page),
                                           target.view.value_or(render::DestinationView{})}};
    if (target.uri) return LinkAction{LinkAction::Uri{*target.uri}};
    if (target.file)
        return LinkAction{
            LinkAction::LinkedPdf{target.file->file, target.file->destination, target.file->new_window.value_or(false)}};
    if (target.layers) return LinkAction{LinkAction::Layers{target.layers->changes, target.layers->preserve_radio_groups}};
    if (!link.destination) return std::nullopt;
    const annot::LinkTarget listed = *link.destination;
    if (const auto* other = std::get_if<annot::LinkTarget::Other>(&listed.value);
        other && !does_nothing(other->description))
        return LinkAction{LinkAction::Unsupported{other->description}};
    return std::nullopt;
}

std::string link_hover_note(const LinkAction& action, std::span<const render::PageGeometry> pages) {
    using i18n::fill_placeholders;
    using i18n::tr;
    if (const auto* go = std::get_if<LinkAction::GoTo>(&action.value)) {
        const std::string label = go->page < pages.size() ? pages[go->page].label : std::string("?");
        return fill_placeholders(tr("Go to page {p}"), {{"p", label}});
    }
    if (const auto* uri = std::get_if<LinkAction::Uri>(&action.value)) return uri->address;
    if (const auto* file = std::get_if<LinkAction::LinkedPdf>(&action.value)) return file->file;
    if (std::holds_alternative<LinkAction::Layers>(action.value)) return std::string(tr("Set layer visibility"));
    const auto& other = std::get<LinkAction::Unsupported>(action.value);
    return fill_placeholders(tr("{s} actions"), {{"s", other.kind}});
}

}  // namespace zantorel::gui::canvas
