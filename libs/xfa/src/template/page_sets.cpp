// Page sets: the master pages of a template, with their sizes, content areas, own content
// and repeat limits.
#include <algorithm>

#include "template/reading.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/xfa/template_readers.hpp"

namespace zantorel::xfa {

namespace {

constexpr double kMinPageSide = 1;
constexpr double kMaxPageSide = 14'400;

PageArea read_page_area(XmlNode element, Warnings& warnings, std::size_t depth) {
    PageArea area;
    const XmlNode medium = element.child_element("medium");
    area.width = std::clamp(detail::measurement_attribute(medium, "short").value_or(612), kMinPageSide, kMaxPageSide);
    area.height = std::clamp(detail::measurement_attribute(medium, "long").value_or(792), kMinPageSide, kMaxPageSide);
    if (medium && medium.attribute("orientation") == "landscape") std::swap(area.width, area.height);
    area.content_areas = read_content_areas(element, area.width, area.height);
    if (area.content_areas.empty()) area.content_areas.push_back({0, 0, area.width, area.height});
    for (XmlNode child : element.child_elements())
        if (auto node = read_template_node(child, warnings, depth + 1)) area.nodes.push_back(std::move(*node));
    area.occur_max = detail::read_occurrence(element).max;
    if (const auto name = element.attribute("name")) area.name = std::string(*name);
    return area;
}

}  // namespace

std::vector<ContentArea> read_content_areas(XmlNode page_area, double width, double height) {
    std::vector<ContentArea> areas;
    for (XmlNode child : page_area.child_elements()) {
        if (child.local_name() != "contentArea") continue;
        ContentArea area;
        area.x = detail::measurement_attribute(child, "x").value_or(0);
        area.y = detail::measurement_attribute(child, "y").value_or(0);
        area.w = std::clamp(detail::measurement_attribute(child, "w").value_or(width), 1.0, std::max(width, 1.0));
        area.h = std::clamp(detail::measurement_attribute(child, "h").value_or(height), 1.0, std::max(height, 1.0));
        areas.push_back(area);
    }
    return areas;
}

std::vector<PageArea> parse_page_set(XmlNode element, Warnings& warnings, std::size_t depth) {
    std::vector<PageArea> areas;
    for (XmlNode child : element.child_elements())
        if (child.local_name() == "pageArea") areas.push_back(read_page_area(child, warnings, depth));
    if (depth < kMaxTemplateDepth)
        for (XmlNode child : element.child_elements())
            if (child.local_name() == "pageSet") {
                std::vector<PageArea> nested = parse_page_set(child, warnings, depth + 1);
                std::move(nested.begin(), nested.end(), std::back_inserter(areas));
            }
    return areas;
}

}  // namespace zantorel::xfa
