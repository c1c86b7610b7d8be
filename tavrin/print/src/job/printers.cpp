#include "tavrin/print/job/printers.hpp"

#include <algorithm>

#include "ticket/schema.hpp"
#include "zantorel/base/utf8.hpp"

namespace tavrin::print {

namespace {

bool is_blank_name(std::string_view name) { return zantorel::base::trim_white_space(name).empty(); }

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool acceptable_printer_name(std::string_view name) {
    if (name.empty() || name.find('"') != std::string_view::npos) return false;
    bool ok = true;
    zantorel::base::for_each_utf8(name, [&](char32_t c) { ok = ok && !is_control(c); });
    return ok;
}

}  // namespace

std::optional<bool> printer_two_sided(PrintService& service, const PrinterRecord& printer) {
    const auto text = service.print_capabilities(printer, std::nullopt);
    if (!text) return std::nullopt;
    const auto doc = xml::parse(*text);
    if (!doc) return std::nullopt;
    for (xmlNode* feature = xml::first_element_child(xml::root(doc->get())); feature;
         feature = xml::next_element_sibling(feature)) {
        if (!is_framework(feature, "Feature") || !has_keyword_name(feature, "JobDuplexAllDocumentsContiguously"))
            continue;
        for (xmlNode* option = xml::first_element_child(feature); option; option = xml::next_element_sibling(option)) {
            if (!is_framework(option, "Option")) continue;
            const auto name = xml::attribute(option, "name");
            if (name && xml::split_qname(*name).local.starts_with("TwoSided")) return true;
        }
    }
    return false;
}

std::vector<PrinterEntry> list_printers(PrintService& service) {
    const auto printers = service.enumerate_printers();
    if (!printers) return {};
    const auto default_name = service.default_printer();
    std::vector<PrinterEntry> entries;
    for (const PrinterRecord& printer : *printers) {
        PrinterEntry entry{printer.name, false, printer_two_sided(service, printer)};
        if (!is_blank_name(entry.name)) entries.push_back(std::move(entry));
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PrinterEntry& a, const PrinterEntry& b) { return a.name < b.name; });
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const PrinterEntry& a, const PrinterEntry& b) { return a.name == b.name; }),
                  entries.end());
    if (default_name && !default_name->empty())
        for (PrinterEntry& entry : entries) entry.is_default = entry.name == *default_name;
    return entries;
}

std::expected<void, PrintError> open_printer_preferences(PrintService& service, std::string_view printer_name) {
    if (!acceptable_printer_name(printer_name)) return std::unexpected(PrintError{"not a printer name"});
    if (auto opened = service.open_preferences(printer_name); !opened)
        return std::unexpected(PrintError{"the printer's preferences could not be opened: " + opened.error()});
    return {};
}

std::expected<std::vector<DriverOption>, PrintError> printer_driver_options(PrintService& service,
                                                                            std::string_view printer_name) {
    if (!acceptable_printer_name(printer_name)) return std::unexpected(PrintError{"not a printer name"});
    const auto printers = service.enumerate_printers();
    if (!printers) return std::unexpected(PrintError{printers.error().display()});
    const auto printer =
        std::find_if(printers->begin(), printers->end(), [&](const PrinterRecord& p) { return p.name == printer_name; });
    if (printer == printers->end())
        return std::unexpected(PrintError{"the printer is not available: " + std::string(printer_name)});
    auto options = service.driver_options(*printer);
    if (!options) return std::unexpected(PrintError{"the printer's settings could not be read: " + options.error().display()});
    return std::move(*options);
}

}  // namespace tavrin::print
