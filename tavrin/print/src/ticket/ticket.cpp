#include "tavrin/print/ticket/ticket.hpp"

#include <algorithm>

#include "ticket/schema.hpp"

namespace tavrin::print {

namespace {

std::string option_line(std::string_view feature, std::string_view option) {
    return " <psf:Feature name=\"psk:" + std::string(feature) + "\"><psf:Option name=\"psk:" + std::string(option) +
           "\"/></psf:Feature>";
}

std::string_view duplex_keyword(Duplex duplex) {
    switch (duplex) {
        case Duplex::OneSided: return "OneSided";
        case Duplex::TwoSidedLongEdge: return "TwoSidedLongEdge";
        case Duplex::TwoSidedShortEdge: return "TwoSidedShortEdge";
    }
    return "OneSided";
}

std::uint32_t distance(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : b - a; }

bool same_paper(std::uint32_t w, std::uint32_t h, const ExpectedPaper& expected) {
    const bool upright =
        distance(w, expected.width) <= kPaperTolerance && distance(h, expected.height) <= kPaperTolerance;
    const bool turned =
        distance(w, expected.height) <= kPaperTolerance && distance(h, expected.width) <= kPaperTolerance;
    return upright || turned;
}

xmlNode* first_child_property(xmlNode* parent, std::string_view keyword) {
    for (xmlNode* child = xml::first_element_child(parent); child; child = xml::next_element_sibling(child))
        if (is_framework(child, "Property") && has_keyword_name(child, keyword)) return child;
    return nullptr;
}

}  // namespace

std::string build_print_ticket(const PrintJobSettings& settings, bool landscape) {
    const std::uint32_t copies = std::clamp<std::uint32_t>(settings.copies, 1, 999);
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    text += "<psf:PrintTicket version=\"1\" xmlns:psf=\"" + std::string(kFrameworkNamespace) + "\" xmlns:psk=\"" +
            std::string(kKeywordsNamespace) + "\" xmlns:xsi=\"" + std::string(kSchemaInstanceNamespace) +
            "\" xmlns:xsd=\"" + std::string(kSchemaNamespace) + "\">\n";
    text += " <psf:ParameterInit name=\"psk:JobCopiesAllDocuments\"><psf:Value xsi:type=\"xsd:integer\">" +
            std::to_string(copies) + "</psf:Value></psf:ParameterInit>\n";
    text += option_line("DocumentCollate", settings.collate ? "Collated" : "Uncollated") + "\n";
    if (settings.duplex)
        text += option_line("JobDuplexAllDocumentsContiguously", duplex_keyword(*settings.duplex)) + "\n";
    text += option_line("PageOutputColor", settings.monochrome ? "Monochrome" : "Color") + "\n";
    text += option_line("PageScaling", "None") + "\n";
    text += option_line("PageOrientation", landscape ? "Landscape" : "Portrait") + "\n";
    text += "</psf:PrintTicket>";
    return text;
}

std::expected<std::pair<std::uint32_t, std::uint32_t>, std::string> check_merged_ticket(
    std::string_view merged, const ExpectedPaper& expected, bool landscape) {
    auto doc = xml::parse(merged);
    if (!doc) return std::unexpected(doc.error());

    xmlNode* media = find_feature(doc->get(), "PageMediaSize");
    if (!media) return std::unexpected("the printer's driver did not confirm the paper size; nothing was sent");
    const auto w = keyword_property_value(media, PropertyKind::ScoredProperty, "MediaSizeWidth");
    const auto h = keyword_property_value(media, PropertyKind::ScoredProperty, "MediaSizeHeight");
    if (!w || !h || *w == 0 || *h == 0)
        return std::unexpected("the printer's driver gave a paper without a size (a roll?); nothing was sent");
    if (expected.chosen && !same_paper(*w, *h, expected))
        return std::unexpected(
            "the printer's driver changed the paper size; nothing was sent (choose a paper size it has)");

    xmlNode* orientation = find_feature(doc->get(), "PageOrientation");
    xmlNode* option = first_option(orientation);
    if (!option || !has_keyword_name(option, landscape ? "Landscape" : "Portrait"))
        return std::unexpected("the printer's driver changed the orientation; nothing was sent");

    xmlNode* scaling = find_feature(doc->get(), "PageScaling");
    if (scaling && !has_none_option(scaling))
        return std::unexpected("the printer's driver would scale the sheets; nothing was sent");
    return std::pair{*w, *h};
}

std::optional<std::uint32_t> imageable_margin(std::string_view capabilities) {
    auto doc = xml::parse(capabilities);
    if (!doc) return std::nullopt;
    xmlNode* size = first_child_property(xml::root(doc->get()), "PageImageableSize");
    if (!size) return std::nullopt;
    const auto w = keyword_property_value(size, PropertyKind::Property, "ImageableSizeWidth");
    const auto h = keyword_property_value(size, PropertyKind::Property, "ImageableSizeHeight");
    if (!w || !h) return std::nullopt;
    xmlNode* area = first_child_property(size, "ImageableArea");
    if (!area) return std::nullopt;
    const auto ox = keyword_property_value(area, PropertyKind::Property, "OriginWidth");
    const auto oy = keyword_property_value(area, PropertyKind::Property, "OriginHeight");
    const auto ew = keyword_property_value(area, PropertyKind::Property, "ExtentWidth");
    const auto eh = keyword_property_value(area, PropertyKind::Property, "ExtentHeight");
    if (!ox || !oy || !ew || !eh) return std::nullopt;
    if (*w < *ox || *w - *ox < *ew || *h < *oy || *h - *oy < *eh) return std::nullopt;
    const std::uint32_t right = *w - *ox - *ew;
    const std::uint32_t bottom = *h - *oy - *eh;
    return std::max({*ox, *oy, right, bottom});
}

}  // namespace tavrin::print
