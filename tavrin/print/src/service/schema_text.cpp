#include "service/schema_text.hpp"

#include "tavrin/print/service/cups_print_service.hpp"
#include "tavrin/print/ticket/ticket.hpp"

namespace tavrin::print::schema_text {

std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string document(std::string_view root, std::string_view body) {
    const auto declare = [](std::string_view prefix, std::string_view ns) {
        return " xmlns:" + std::string(prefix) + "=\"" + std::string(ns) + "\"";
    };
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<psf:" + std::string(root) + " version=\"1\"" +
           declare("psf", kFrameworkNamespace) + declare("psk", kKeywordsNamespace) +
           declare("xsi", kSchemaInstanceNamespace) + declare("xsd", kSchemaNamespace) +
           declare("cups", kCupsNamespace) + ">\n" + std::string(body) + "</psf:" + std::string(root) + ">\n";
}

std::string value(std::string_view type, std::string_view text) {
    return "<psf:Value xsi:type=\"xsd:" + std::string(type) + "\">" + escape(text) + "</psf:Value>";
}

std::string element(std::string_view local, std::string_view name, std::string_view inner) {
    const std::string start = "<psf:" + std::string(local) + " name=\"" + escape(name) + "\"";
    if (inner.empty()) return start + "/>";
    return start + ">" + std::string(inner) + "</psf:" + std::string(local) + ">";
}

}  // namespace tavrin::print::schema_text
