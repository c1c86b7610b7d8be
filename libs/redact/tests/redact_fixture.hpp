// Helpers of the redaction tests: documents from object bodies (the edit library's
// test helpers), one interpreter run over hand-written content, and content text
// in the form the writer gives it.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "edit_fixture.hpp"
#include "zantorel/content/content.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/redact/interp.hpp"
#include "zantorel/redact/pages.hpp"

namespace zantorel::redact::testing {

using edit::testing::assemble_pdf;
using edit::testing::Body;
using edit::testing::open_bytes;
using edit::testing::open_pdf;
using edit::testing::pages_pdf;
using edit::testing::saved;

inline std::string text_of(const base::ByteVec& bytes) { return std::string(base::as_chars(base::ByteView(bytes))); }

// Content as the writer writes it, so that expectations need not match its spacing.
inline std::string normal(std::string_view content) {
    return text_of(content::write_content(content::parse_content(content).operations));
}

inline const std::string kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// One interpreter run over one content piece.
struct Rewritten {
    ContentRewrite result;
    RedactionSummary summary;
    // The new bytes of the piece, or none when it is unchanged.
    std::optional<std::string> text() const {
        if (result.pieces.empty() || !result.pieces.front()) return std::nullopt;
        return text_of(*result.pieces.front());
    }
};

inline Rewritten rewrite_content(cos::Document& doc, const std::vector<std::string>& pieces,
                                 std::vector<geom::Rect> areas, const cos::Dictionary& resources = {},
                                 bool count_only = false, const geom::Matrix& ctm = geom::Matrix::identity()) {
    Rewritten out;
    std::vector<base::ByteVec> bytes;
    for (const std::string& p : pieces) bytes.emplace_back(p.begin(), p.end());
    Interpreter interpreter(std::move(areas), count_only, out.summary);
    out.result = interpreter.rewrite(doc, bytes, resources, ctm);
    return out;
}

// The resources dictionary of the first page.
inline cos::Dictionary first_page_resources(const cos::Document& doc) {
    const auto page = content::page_at(doc, 0);
    const cos::Object* value = page ? page->dict.get("Resources") : nullptr;
    return value ? doc.resolved_dictionary(*value).value_or(cos::Dictionary()) : cos::Dictionary();
}

inline cos::Dictionary object_dict(const cos::Document& doc, std::uint32_t number) {
    const cos::Dictionary* dict = doc.get_object(number)->as_dictionary();
    return dict ? *dict : cos::Dictionary();
}

// The decoded content pieces of a page, each followed by "|".
inline std::string contents_text(const cos::Document& doc, std::uint64_t index) {
    const auto page = content::page_at(doc, index);
    auto pieces = read_page_contents(doc, page->dict, index);
    EXPECT_TRUE(pieces);
    std::string out;
    if (pieces)
        for (const ContentPiece& p : *pieces) out += text_of(p.bytes) + "|";
    return out;
}

}  // namespace zantorel::redact::testing
