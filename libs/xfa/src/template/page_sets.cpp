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
constexpr std::int64_t kMaxOccur = 1000;

std::optional<double> measurement_of(XmlNode element, std::string_view name) {
    const auto value = element ? element.attribute(name) : std::nullopt;
    return value ? parse_measurement(*value) : std::nullopt;
}

std::optional<std::int64_t> occur_attribute(XmlNode occur, std::string_view name) {
    const auto value = detail::trimmed_attribute(occur, name);
    return value ? detail::read_signed(*value) : std::nullopt;
}

}  // namespace

namespace detail {

Occurrence read_occurrence(XmlNode element) {
    Occurrence result;
    const XmlNode occur = element.child_element("occur");
    if (!occur) return result;
    const std::optional<std::int64_t> min_read = occur_attribute(occur, "min");
    const std::int64_t min = min_read ? std::clamp<std::int64_t>(*min_read, 0, kMaxOccur) : 1;
    result.min = static_cast<std::uint64_t>(min);
    const std::optional<std::int64_t> max = occur_attribute(occur, "max");
    if (!max)
        result.max = static_cast<std::uint64_t>(min == 0 ? 1 : min);
    else if (*max < 0)
        result.max = std::nullopt;
    else
        result.max = static_cast<std::uint64_t>(std::max(std::min(*max, kMaxOccur), min));
    const std::optional<std::int64_t> initial = occur_attribute(occur, "initial");
    std::int64_t start = initial ? std::max(std::min(std::max<std::int64_t>(*initial, 0), kMaxOccur), min) : min;
    if (result.max && static_cast<std::uint64_t>(start) > *result.max) start = static_cast<std::int64_t>(*result.max);
    result.initial = static_cast<std::uint64_t>(start);
    return result;
}

}  // namespace detail

namespace {

PageArea read_page_area(XmlNode element, Warnings& warnings, std::size_t depth) {
    PageArea area;
    const XmlNode medium = element.child_element("medium");
    area.width = std::clamp(measurement_of(medium, "short").value_or(612), kMinPageSide, kMaxPageSide);
    area.height = std::clamp(measurement_of(medium, "long").value_or(792), kMinPageSide, kMaxPageSide);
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
        area.x = measurement_of(child, "x").value_or(0);
        area.y = measurement_of(child, "y").value_or(0);
        area.w = std::clamp(measurement_of(child, "w").value_or(width), 1.0, std::max(width, 1.0));
        area.h = std::clamp(measurement_of(child, "h").value_or(height), 1.0, std::max(height, 1.0));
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
