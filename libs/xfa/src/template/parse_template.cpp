// The template tree: the node dispatch by element name, subforms and areas, the search for
// the template and its root subform, the form packet's saved state, and page-number fields.
#include <unordered_map>

#include "template/reading.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/xfa/template_readers.hpp"

namespace zantorel::xfa {

namespace {

constexpr std::size_t kMaxColumnWidths = 256;

bool is_ascii_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '\v'; }

std::vector<double> read_column_widths(std::optional<std::string_view> text) {
    std::vector<double> widths;
    if (!text) return widths;
    std::size_t at = 0;
    while (at < text->size() && widths.size() < kMaxColumnWidths) {
        while (at < text->size() && is_ascii_blank((*text)[at])) ++at;
        std::size_t end = at;
        while (end < text->size() && !is_ascii_blank((*text)[end])) ++end;
        if (end > at)
            if (const auto width = parse_measurement(text->substr(at, end - at))) widths.push_back(*width);
        at = end;
    }
    return widths;
}

bool is_page_target(std::optional<std::string_view> target) {
    return !target || *target == "pageArea" || *target == "contentArea";
}

bool has_break_child(XmlNode element, std::string_view name) {
    for (XmlNode child : element.child_elements())
        if (child.local_name() == name && is_page_target(child.attribute("targetType"))) return true;
    return false;
}

bool breaks_before(XmlNode element) {
    if (has_break_child(element, "breakBefore")) return true;
    const XmlNode old_break = element.child_element("break");
    return old_break && detail::attribute_is(old_break, "before", "contentArea", "pageArea");
}

// The first element in document order, from the document node down, that `accept` takes.
template <class Accept>
XmlNode find_element(const XmlDocument& document, Accept&& accept) {
    const XmlNode top = document.root();
    for (XmlNode at = top.first_child(); at; at = at.next_in(top))
        if (at.is_element() && accept(at)) return at;
    return {};
}

bool is_template_element(XmlNode element) {
    return element.local_name() == "template" &&
           (element.namespace_name().find("xfa-template") != std::string_view::npos ||
            element.child_element("subform"));
}

// A form packet's presence keyword; any other text is visible.
Presence form_presence(std::string_view value) { return detail::read_presence(base::trim_white_space(value)); }

bool is_form_container(std::string_view name) {
    return name == "subform" || name == "subformSet" || name == "area" || name == "field" || name == "draw" ||
           name == "exclGroup";
}

std::vector<TemplateNode>* children_of(TemplateNode& node) {
    if (SubformNode* subform = node.as_subform()) return &subform->children;
    if (AreaNode* area = node.as_area()) return &area->children;
    return nullptr;
}

// The saved caption text of a form packet's field: caption/value/text, its first child.
std::optional<std::string_view> saved_caption(XmlNode form_field) {
    const XmlNode caption = form_field.child_element("caption");
    const XmlNode value = caption ? caption.child_element("value") : XmlNode();
    const XmlNode text = value ? value.child_element("text") : XmlNode();
    const XmlNode first = text ? text.first_child() : XmlNode();
    if (!first || !first.is_text()) return std::nullopt;
    return first.text();
}

void apply_saved_field(FieldNode& field, XmlNode form_field) {
    const auto access = form_field.attribute("access");
    if (access == "open") field.access = Access::Open;
    else if (access == "readOnly") field.access = Access::ReadOnly;
    else if (access == "protected") field.access = Access::Protected;
    else if (access == "nonInteractive") field.access = Access::NonInteractive;
    if (const auto caption = saved_caption(form_field); caption && field.caption)
        field.caption->value = XfaValue{std::string(*caption)};
}

// The form packet keeps a form's state as it was last saved, in elements that mirror the
// template's containers by name and occurrence.
void apply_form_state(std::vector<TemplateNode>& nodes, XmlNode form, std::size_t depth) {
    if (depth > kMaxTemplateDepth) return;
    std::unordered_map<std::string_view, std::vector<std::size_t>> by_name;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (const auto& name = nodes[i].common().name) by_name[*name].push_back(i);
    std::unordered_map<std::string_view, std::size_t> seen;
    for (XmlNode child : form.child_elements()) {
        if (!is_form_container(child.local_name())) continue;
        const auto name = child.attribute("name");
        if (!name || name->empty()) continue;
        const std::size_t k = seen[*name]++;
        const auto found = by_name.find(*name);
        if (found == by_name.end() || found->second.size() <= k) continue;
        TemplateNode& match = nodes[found->second[k]];
        if (const auto presence = child.attribute("presence")) match.common().presence = form_presence(*presence);
        if (std::vector<TemplateNode>* children = children_of(match))
            apply_form_state(*children, child, depth + 1);
        else if (FieldNode* field = match.as_field())
            apply_saved_field(*field, child);
    }
}

std::optional<PageNumberKind> page_number_kind(const FieldNode& field) {
    for (const XfaScript& script : field.events) {
        if (script.trigger != "ready" && script.trigger != "layoutReady") continue;
        if (script.source.find("pageCount") != std::string::npos) return PageNumberKind::PageCount;
        if (script.source.find("layout.page(") != std::string::npos ||
            script.source.find("layout.absPage(") != std::string::npos)
            return PageNumberKind::PageNumber;
        return std::nullopt;
    }
    return std::nullopt;
}

void collect_page_number_fields(const std::vector<TemplateNode>& nodes, std::vector<PageNumberField>& list,
                                std::size_t depth);

void collect_from_subform(const SubformNode& subform, std::vector<PageNumberField>& list, std::size_t depth) {
    collect_page_number_fields(subform.children, list, depth + 1);
    if (subform.page_areas)
        for (const PageArea& area : *subform.page_areas) collect_page_number_fields(area.nodes, list, depth + 1);
}

void collect_page_number_fields(const std::vector<TemplateNode>& nodes, std::vector<PageNumberField>& list,
                                std::size_t depth) {
    if (depth > kMaxTemplateDepth) return;
    for (const TemplateNode& node : nodes) {
        if (const SubformNode* subform = node.as_subform()) {
            collect_from_subform(*subform, list, depth);
        } else if (const AreaNode* area = node.as_area()) {
            collect_page_number_fields(area->children, list, depth + 1);
        } else if (const FieldNode* field = node.as_field()) {
            const auto kind = page_number_kind(*field);
            if (kind && field->common.id) list.push_back({*field->common.id, *kind});
        }
    }
}

}  // namespace

const TemplateCommon& TemplateNode::common() const noexcept {
    return std::visit([](const auto& record) -> const TemplateCommon& { return record.common; }, node);
}

TemplateCommon& TemplateNode::common() noexcept {
    return std::visit([](auto& record) -> TemplateCommon& { return record.common; }, node);
}

std::optional<TemplateNode> read_template_node(XmlNode element, Warnings& warnings, std::size_t depth) {
    if (depth > kMaxTemplateDepth) return std::nullopt;
    const std::string_view name = element.local_name();
    if (name == "subform" || name == "subformSet") return TemplateNode{parse_subform(element, warnings, depth)};
    if (name == "area") {
        AreaNode area;
        area.common = read_common(element);
        for (XmlNode child : element.child_elements())
            if (auto node = read_template_node(child, warnings, depth + 1)) area.children.push_back(std::move(*node));
        return TemplateNode{std::move(area)};
    }
    if (name == "field") return TemplateNode{read_field(element, warnings)};
    if (name == "draw") return TemplateNode{read_draw(element, warnings)};
    if (name == "exclGroup") return TemplateNode{read_excl_group(element, warnings)};
    return std::nullopt;
}

SubformNode parse_subform(XmlNode element, Warnings& warnings, std::size_t depth) {
    SubformNode subform;
    subform.common = read_common(element);
    for (XmlNode child : element.child_elements()) {
        if (child.local_name() == "pageSet")
            subform.page_areas = parse_page_set(child, warnings, depth + 1);
        else if (auto node = read_template_node(child, warnings, depth + 1))
            subform.children.push_back(std::move(*node));
    }
    subform.column_widths = read_column_widths(element.attribute("columnWidths"));
    subform.layout = read_layout_kind(element.attribute("layout"));
    subform.events = read_events(element);
    const detail::Occurrence occurrence = detail::read_occurrence(element);
    subform.occur_min = occurrence.min;
    subform.occur_max = occurrence.max;
    subform.occur_initial = occurrence.initial;
    subform.break_before = breaks_before(element);
    subform.break_after = has_break_child(element, "breakAfter");
    if (const XmlNode overflow = element.child_element("overflow"))
        if (const auto leader = overflow.attribute("leader"); leader && !leader->empty())
            subform.overflow_leader = std::string(*leader);
    return subform;
}

XfaError detail::template_xml_error(const XmlError& error) {
    if (error.kind == XmlError::Kind::TooDeep)
        return XfaError::template_error("the template nests XML elements " + std::to_string(error.depth) + " deep, past the " +
                                        std::to_string(kMaxXmlDepth) + " the reader accepts");
    return XfaError::template_error("template XML: " + error.text);
}

XfaResult<XmlDocument> read_template_xml(std::string_view text) {
    auto document = read_xml(text, XmlReadLimits{kMaxXmlDepth, kTemplateNodeLimit});
    if (document) return std::move(*document);
    return std::unexpected(detail::template_xml_error(document.error()));
}

XfaResult<XfaTemplate> parse_template(std::string_view text) {
    auto document = read_template_xml(text);
    if (!document) return std::unexpected(document.error());
    return parse_template(*document);
}

XfaResult<XfaTemplate> parse_template(const XmlDocument& document) {
    XmlNode template_element = document.root_element();
    if (!is_template_element(template_element)) template_element = find_element(document, is_template_element);
    if (!template_element) return std::unexpected(XfaError::template_error("no <template> element"));
    XmlNode root_subform;
    for (XmlNode child : template_element.child_elements())
        if (child.local_name() == "subform") {
            root_subform = child;
            break;
        }
    if (!root_subform) return std::unexpected(XfaError::template_error("the template has no root subform"));

    XfaTemplate result;
    result.root = parse_subform(root_subform, result.warnings, 0);
    if (!result.root.page_areas)
        if (const XmlNode page_set = template_element.child_element("pageSet"))
            result.root.page_areas = parse_page_set(page_set, result.warnings, 0);

    const XmlNode form = find_element(document, [](XmlNode e) {
        return e.local_name() == "form" && e.namespace_name().find("xfa-form") != std::string_view::npos;
    });
    if (const XmlNode form_subform = form ? form.child_element("subform") : XmlNode()) {
        if (const auto presence = form_subform.attribute("presence"))
            result.root.common.presence = form_presence(*presence);
        apply_form_state(result.root.children, form_subform, 0);
    }
    collect_from_subform(result.root, result.page_number_fields, 0);
    return result;
}

}  // namespace zantorel::xfa
