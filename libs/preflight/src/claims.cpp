#include "zantorel/preflight/claims.hpp"

#include "text.hpp"
#include "zantorel/preflight/report.hpp"

namespace zantorel::preflight {

std::optional<std::uint8_t> parse_part_number(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 255) return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

ConformanceClaims read_conformance_claims(const cos::Document& doc) {
    ConformanceClaims claims;
    if (const std::optional<std::string> packet = read_metadata_text(doc)) {
        if (auto part = read_xmp_property(*packet, "pdfaid:part"))
            if (auto number = parse_part_number(*part))
                claims.pdfa = PdfaClaim{*number,
                                        detail::ascii_upper(read_xmp_property(*packet, "pdfaid:conformance").value_or(""))};
        if (auto part = read_xmp_property(*packet, "pdfuaid:part")) claims.pdfua_part = parse_part_number(*part);
    }
    const cos::Dictionary catalog = catalog_dictionary(doc);
    const cos::Object* intents = catalog.get("OutputIntents");
    if (!intents) return claims;
    const cos::ObjectRef list = doc.resolve(*intents);
    if (!list->as_array()) return claims;
    for (const cos::Object& item : *list->as_array()) {
        const cos::ObjectRef intent = doc.resolve(item);
        if (!intent->as_dictionary()) continue;
        std::string identifier;
        if (const cos::Object* value = intent->as_dictionary()->get("OutputConditionIdentifier")) {
            const cos::ObjectRef text = doc.resolve(*value);
            if (const cos::PdfString* string = text->as_string()) identifier = cos::decode_text_string(string->view());
        }
        claims.output_intents.push_back(std::move(identifier));
    }
    return claims;
}

}  // namespace zantorel::preflight
