// What a document says about itself: its PDF/A and PDF/UA identification and the
// output conditions of its output intents. Nothing is judged here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/cos/document.hpp"

namespace zantorel::preflight {

struct PdfaClaim {
    std::uint8_t part = 0;
    std::string conformance;  // upper-cased; empty when not given
    friend bool operator==(const PdfaClaim&, const PdfaClaim&) = default;
};

struct ConformanceClaims {
    std::vector<std::string> output_intents;
    std::optional<PdfaClaim> pdfa;
    std::optional<std::uint8_t> pdfua_part;
    friend bool operator==(const ConformanceClaims&, const ConformanceClaims&) = default;
};

ConformanceClaims read_conformance_claims(const cos::Document& doc);
// An optional "+" and decimal digits worth 0 to 255, nothing else.
std::optional<std::uint8_t> parse_part_number(std::string_view text);

}  // namespace zantorel::preflight
