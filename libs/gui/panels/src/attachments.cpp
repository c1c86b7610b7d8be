// The texts of an attachment row.
#include "zantorel/gui/panels/attachments.hpp"

#include "zantorel/base/text.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"

namespace zantorel::gui::panels {

std::optional<std::size_t> attachment_page(const render::AttachmentInfo& attachment) {
    if (const auto* on = std::get_if<render::AttachmentSource::Annotation>(&attachment.source.value)) return on->page;
    return std::nullopt;
}

std::string attachment_detail_line(const render::AttachmentInfo& attachment, std::span<const render::PageGeometry> pages) {
    std::string line;
    const auto add = [&](std::string_view piece) {
        if (!line.empty()) line += "  \u00B7  ";
        line += piece;
    };
    if (attachment.size) add(format_byte_size(*attachment.size));
    if (const std::optional<std::size_t> page = attachment_page(attachment)) {
        const std::string label = *page < pages.size() ? pages[*page].label : std::string("?");
        add(i18n::fill_placeholders(i18n::tr("on page {label}"), {{"label", label}}));
    }
    if (attachment.description) add(*attachment.description);
    return line;
}

bool opens_as_document(std::string_view name) { return base::ascii_lower(name).ends_with(".pdf"); }

}  // namespace zantorel::gui::panels
