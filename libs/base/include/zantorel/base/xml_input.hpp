// How the programs' libxml2 parsers read XML that comes from outside: never over the
// network, no entity loaded or substituted, no document type at all (meeting one
// stops the parse before any of its declarations is read), and the first error kept
// as a description. Only for libraries that link libxml2; this header brings in its
// parser declarations.
#pragma once

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <mutex>
#include <string>
#include <string_view>

#include "zantorel/base/text.hpp"

namespace zantorel::base::xml_input {

inline constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;

inline void initialise_library() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

// What a parse met besides its content; the parser context's _private points to one.
struct ParseStops {
    bool document_type = false;
    std::string first_error;
};

inline ParseStops& stops_of(void* context) {
    return *static_cast<ParseStops*>(static_cast<xmlParserCtxt*>(context)->_private);
}

// The internalSubset handler: the parse stops at the document type declaration.
inline void refuse_document_type(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    stops_of(context).document_type = true;
    xmlStopParser(static_cast<xmlParserCtxt*>(context));
}

// The structured error handler: keeps the description of the first error, which names
// the fault; later ones follow from it.
inline void record_first_error(void* context, xmlError* error) {
    ParseStops& stops = stops_of(context);
    if (!stops.first_error.empty() || !error || error->level < XML_ERR_ERROR) return;
    std::string message(trim_ascii(error->message ? std::string_view(error->message) : std::string_view()));
    if (message.empty()) message = "the text is not well-formed XML";
    stops.first_error = error->line > 0 ? "line " + std::to_string(error->line) + ": " + message : message;
}

// Installs both handlers on a parser context whose _private is `stops`.
inline void guard_parser(xmlParserCtxt* context, ParseStops& stops, int options = kParseOptions) {
    xmlCtxtUseOptions(context, options);
    context->_private = &stops;
    context->sax->internalSubset = refuse_document_type;
    context->sax->externalSubset = nullptr;
    context->sax->serror = record_first_error;
}

}  // namespace zantorel::base::xml_input
