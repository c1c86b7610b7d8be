#include "tavrin/print/job/prepare.hpp"

#include "tavrin/print/sheets/placement.hpp"
#include "tavrin/print/ticket/ticket.hpp"
#include "ticket/schema.hpp"
#include "zantorel/base/utf8.hpp"

namespace tavrin::print {

namespace {

std::unexpected<PrintError> failure(std::string message) { return std::unexpected(PrintError{std::move(message)}); }

std::unexpected<PrintError> failure(const ServiceError& error) { return failure(error.display()); }

ServiceResult<xml::Document> read_capabilities(PrintService& service, const PrinterRecord& printer,
                                               std::optional<std::string_view> ticket) {
    auto text = service.print_capabilities(printer, ticket);
    if (!text) return std::unexpected(text.error());
    auto doc = xml::parse(*text);
    if (!doc) return std::unexpected(ServiceError{"Failed to parse print capabilities", {doc.error()}});
    return std::move(*doc);
}

// The text of the option's DisplayName property, when its value is text.
std::optional<std::string> display_name(xmlNode* option) {
    for (xmlNode* child = xml::first_element_child(option); child; child = xml::next_element_sibling(child)) {
        if (!is_framework(child, "Property") || !has_keyword_name(child, "DisplayName")) continue;
        xmlNode* value = xml::first_element_child(child);
        while (value && !is_framework(value, "Value")) value = xml::next_element_sibling(value);
        if (!value) return std::nullopt;
        if (const auto type = xml::attribute_ns(value, kSchemaInstanceNamespace.data(), "type")) {
            const xml::QName qname = xml::split_qname(*type);
            const auto ns = xml::namespace_of_prefix(value, qname.prefix);
            if (!ns || *ns != kSchemaNamespace || qname.local != "string") return std::nullopt;
        }
        return text_value(child);
    }
    return std::nullopt;
}

std::vector<xmlNode*> options_of(xmlNode* feature) {
    std::vector<xmlNode*> options;
    for (xmlNode* child = xml::first_element_child(feature); child; child = xml::next_element_sibling(child))
        if (is_framework(child, "Option")) options.push_back(child);
    return options;
}

std::vector<MediaSizeOption> media_size_options(const std::vector<xmlNode*>& options) {
    std::vector<MediaSizeOption> records;
    for (xmlNode* option : options) {
        MediaSizeOption record;
        record.display_name = display_name(option);
        record.width = keyword_property_value(option, PropertyKind::ScoredProperty, "MediaSizeWidth").value_or(0);
        record.height = keyword_property_value(option, PropertyKind::ScoredProperty, "MediaSizeHeight").value_or(0);
        record.standard_keyword = name_namespace(option) == kKeywordsNamespace;
        records.push_back(std::move(record));
    }
    return records;
}

// The prefixes that the element's qualified-name values use: its name, its xsi:type,
// and its text when xsi:type says the text is a qualified name.
std::vector<std::string> value_prefixes(xmlNode* element) {
    std::vector<std::string> prefixes;
    const auto add = [&](std::string_view qname) {
        const xml::QName q = xml::split_qname(qname);
        if (q.has_colon && !q.prefix.empty()) prefixes.emplace_back(q.prefix);
    };
    if (const auto name = xml::attribute(element, "name")) add(*name);
    if (const auto type = xml::attribute_ns(element, kSchemaInstanceNamespace.data(), "type")) {
        add(*type);
        const xml::QName q = xml::split_qname(*type);
        if (q.local == "QName" && xml::namespace_of_prefix(element, q.prefix) == kSchemaNamespace) {
            xmlChar* content = xmlNodeGetContent(element);
            add(zantorel::base::trim_white_space(xml::text_of(content)));
            xmlFree(content);
        }
    }
    return prefixes;
}

// Declares on the copied elements every namespace that their qualified-name values use
// and that the ticket does not bind the same way where they now stand; the copy is
// already in place. `source` and `copy` have the same shape.
void bring_value_namespaces(xmlNode* source, xmlNode* copy) {
    xmlNode* s = source;
    xmlNode* c = copy;
    while (s && c) {
        if (s->type == XML_ELEMENT_NODE && c->type == XML_ELEMENT_NODE) {
            for (const std::string& prefix : value_prefixes(s)) {
                const auto wanted = xml::namespace_of_prefix(s, prefix);
                if (!wanted || xml::namespace_of_prefix(c, prefix) == wanted) continue;
                xmlNewNs(c, xml::chars(wanted->c_str()), xml::chars(prefix.c_str()));
            }
        }
        s = xml::next_in_subtree(s, source);
        c = xml::next_in_subtree(c, copy);
    }
}

// A copy of the capabilities' option (name, attributes, children) as the only option
// of a new feature named by the keyword at the end of the ticket.
void add_feature_with_option(xmlDoc* ticket, std::string_view keyword, xmlNode* option) {
    xmlNode* root = xml::root(ticket);
    xmlNs* framework = xmlSearchNsByHref(ticket, root, xml::chars(kFrameworkNamespace.data()));
    xmlNs* keywords = xmlSearchNsByHref(ticket, root, xml::chars(kKeywordsNamespace.data()));
    xmlNode* feature = xmlNewDocNode(ticket, framework, xml::chars("Feature"), nullptr);
    const std::string prefix = keywords && keywords->prefix ? std::string(xml::text_of(keywords->prefix)) : "psk";
    if (!keywords) xmlNewNs(feature, xml::chars(kKeywordsNamespace.data()), xml::chars(prefix.c_str()));
    const std::string name = prefix + ":" + std::string(keyword);
    xmlNewProp(feature, xml::chars("name"), xml::chars(name.c_str()));
    xmlAddChild(root, feature);
    xmlNode* copy = xmlDocCopyNode(option, ticket, 1);
    if (!copy) return;
    xmlAddChild(feature, copy);
    bring_value_namespaces(option, copy);
}

// Drops every PageScaling feature of the ticket.
void remove_page_scaling(xmlDoc* ticket) {
    xmlNode* child = xml::first_element_child(xml::root(ticket));
    while (child) {
        xmlNode* next = xml::next_element_sibling(child);
        if (is_framework(child, "Feature") && has_keyword_name(child, "PageScaling")) {
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        }
        child = next;
    }
}

// The printer's option for no scaling: an option named "None" of one of its
// PageScaling features.
xmlNode* no_scaling_option(xmlDoc* capabilities) {
    for (xmlNode* child = xml::first_element_child(xml::root(capabilities)); child;
         child = xml::next_element_sibling(child)) {
        if (!is_framework(child, "Feature") || !has_keyword_name(child, "PageScaling")) continue;
        for (xmlNode* option : options_of(child))
            if (name_local_part(option) == "None") return option;
    }
    return nullptr;
}

std::string no_paper_message(const PrinterRecord& printer, double width, double height) {
    return printer.name + " has no " + inches(width) + " × " + inches(height) +
           " inch paper; choose a paper size it has, or add this one in its driver";
}

}  // namespace

std::optional<std::size_t> invalid_utf8_at(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const zantorel::base::Utf8Char ch = zantorel::base::decode_utf8(text, i);
        if (!ch.valid) return i;
        i += ch.length;
    }
    return std::nullopt;
}

std::vector<MediaSizeOption> read_media_size_options(std::string_view capabilities) {
    auto doc = xml::parse(capabilities);
    if (!doc) return {};
    return media_size_options(options_of(find_feature(doc->get(), "PageMediaSize")));
}

std::expected<JobTicket, PrintError> prepare_job_ticket(PrintService& service, const PrinterRecord& printer,
                                                        const PrintJobSettings& settings, double sheet_width,
                                                        double sheet_height, bool landscape) {
    auto capabilities = read_capabilities(service, printer, std::nullopt);
    if (!capabilities) return failure(capabilities.error());
    const std::vector<xmlNode*> media = options_of(find_feature(capabilities->get(), "PageMediaSize"));
    const std::vector<MediaSizeOption> records = media_size_options(media);
    const auto chosen = choose_media_size(records, sheet_width, sheet_height);

    ExpectedPaper expected;
    if (chosen) expected = {true, records[*chosen].width, records[*chosen].height};
    else if (!settings.fit_to_paper) return failure(no_paper_message(printer, sheet_width, sheet_height));

    auto ticket = xml::parse(build_print_ticket(settings, landscape));
    if (!ticket) return failure(ticket.error());
    if (chosen) add_feature_with_option(ticket->get(), "PageMediaSize", media[*chosen]);
    if (xmlNode* none = no_scaling_option(capabilities->get())) {
        remove_page_scaling(ticket->get());
        add_feature_with_option(ticket->get(), "PageScaling", none);
    }

    auto merged = service.merge_and_validate(printer, xml::serialize(ticket->get()));
    if (!merged) return failure(merged.error());
    if (const auto at = invalid_utf8_at(*merged))
        return failure("invalid utf-8 sequence at byte " + std::to_string(*at) + " of the merged ticket");
    const auto paper = check_merged_ticket(*merged, expected, landscape);
    if (!paper) return failure(paper.error());
    return JobTicket{std::move(*merged), paper->first, paper->second};
}

double printable_margin(PrintService& service, const PrinterRecord& printer, const JobTicket& ticket) {
    auto text = service.print_capabilities(printer, ticket.ticket_xml);
    if (!text || invalid_utf8_at(*text)) return 0;
    const auto margin = imageable_margin(*text);
    return margin ? micrometres_to_points(*margin) : 0;
}

}  // namespace tavrin::print
