// The previews of paragraph editing: the page without a paragraph's text, and the
// area a rewrite would draw.
#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <tuple>

#include "reading.hpp"
#include "zantorel/edit/paragraph_rewrite.hpp"

namespace zantorel::edit {

namespace {

using content::Operation;
using cos::Object;

// What tells two runs apart for the preview: everything compared exactly.
using RunKey = std::tuple<std::string, std::string, double, double, double, double, double, double, double, double>;

RunKey run_key(const TextRun& run) {
    return {run.text,     run.resource,   run.bbox.x0,  run.bbox.y0,  run.bbox.x1,
            run.bbox.y1,  run.size,       run.color[0], run.color[1], run.color[2]};
}

// Ordered by their bits, so that equal numbers (and equal NaNs) meet.
struct RunKeyLess {
    bool operator()(const RunKey& a, const RunKey& b) const {
        const auto bits = [](const RunKey& k) {
            return std::make_tuple(std::get<0>(k), std::get<1>(k), std::bit_cast<std::uint64_t>(std::get<2>(k)),
                                   std::bit_cast<std::uint64_t>(std::get<3>(k)), std::bit_cast<std::uint64_t>(std::get<4>(k)),
                                   std::bit_cast<std::uint64_t>(std::get<5>(k)), std::bit_cast<std::uint64_t>(std::get<6>(k)),
                                   std::bit_cast<std::uint64_t>(std::get<7>(k)), std::bit_cast<std::uint64_t>(std::get<8>(k)),
                                   std::bit_cast<std::uint64_t>(std::get<9>(k)));
        };
        return bits(a) < bits(b);
    }
};

// The runs' texts joined with one space.
std::string run_text(const Paragraph& paragraph, std::span<const TextRun> runs) {
    std::string out;
    for (std::size_t index : paragraph.runs) {
        if (index >= runs.size()) continue;
        if (!out.empty()) out += ' ';
        out += runs[index].text;
    }
    return out;
}

double keep_number(double current, double candidate, bool low) {
    if (std::isnan(candidate)) return current;
    return low ? std::min(current, candidate) : std::max(current, candidate);
}

}  // namespace

EditResult<std::map<std::size_t, OperationList>> blank_text_operations(const cos::Document& document,
                                                                       std::span<const Operation> operations,
                                                                       const cos::Dictionary& font_dictionary,
                                                                       const std::unordered_set<std::size_t>& hidden) {
    FontCache cache;
    TextWalkRecord record;
    const std::vector<TextOperation> shown =
        walk_text_operations(document, operations, font_dictionary, cache, record, nullptr, false);
    std::map<std::size_t, OperationList> out;
    for (const TextOperation& text : shown) {
        if (!hidden.contains(text.operation)) continue;
        const TextWalkState& s = text.state;
        if (s.render_mode > 3) return edit_failure("text used as a clipping path cannot be previewed for editing");
        const double k = s.font_size * s.horizontal_scaling;
        const double n = k != 0 ? -1000 * text.advance / k : 0;
        if (!std::isfinite(n) || (k == 0 && text.advance != 0))
            return edit_failure("the paragraph's text advance cannot be previewed");
        const Operation& op = operations[text.operation];
        OperationList list;
        if (op.is("\"")) {
            list.push_back(Operation("Tw", {!op.operands.empty() ? op.operands[0] : Object::from_i64(0)}));
            list.push_back(Operation("Tc", {op.operands.size() >= 2 ? op.operands[1] : Object::from_i64(0)}));
        }
        if (op.is("'") || op.is("\"")) list.emplace_back("T*");
        list.push_back(Operation("TJ", {Object::array({content::number_object(n)})}));
        out[text.operation] = std::move(list);
    }
    return out;
}

EditResult<void> hide_paragraph_text(cos::Document& document, std::uint64_t page, std::uint64_t paragraph) {
    auto reading = detail::read_page(document, page);
    if (!reading) return std::unexpected(reading.error());
    const std::vector<TextRun> runs = detail::runs_of(document, *reading);
    const std::vector<Paragraph> paragraphs = detect_paragraphs(runs, true);
    if (paragraph >= paragraphs.size()) return edit_failure("the paragraph no longer exists");
    const std::vector<std::size_t>& chosen = paragraphs[static_cast<std::size_t>(paragraph)].runs;
    if (detail::drawn_by_form(runs, chosen)) return edit_failure(std::string(detail::kFormTextReason));
    if (detail::shared_operations(runs, chosen) == detail::SharedOperations::Outside)
        return edit_failure(detail::shared_operation_reason(runs, chosen));
    std::vector<TextRun> selected;
    for (std::size_t index : paragraphs[static_cast<std::size_t>(paragraph)].runs)
        if (index < runs.size()) selected.push_back(runs[index]);
    std::unordered_set<std::size_t> hidden = overlapping_run_operations(runs, selected);
    for (const TextRun& run : selected) hidden.insert(run.ops.begin(), run.ops.end());
    auto replacements = blank_text_operations(document, reading->operations, reading->fonts, hidden);
    if (!replacements) return std::unexpected(replacements.error());
    const std::vector<base::ByteVec> data =
        splice_content_edits(reading->content, reading->operations, std::move(*replacements));
    auto contents = rebuild_page_contents(document, reading->pieces, data);
    if (!contents) return std::unexpected(contents.error());
    return store_page_contents(document, reading->page.id, std::move(*contents), nullptr);
}

EditResult<RewritePreview> preview_paragraph_rewrite(const cos::Document& document, std::uint64_t page,
                                                     std::uint64_t paragraph, std::optional<std::string_view> text,
                                                     const ParagraphStyle& style, const FallbackFaces& faces) {
    auto runs = read_text_runs(document, page);
    if (!runs) return std::unexpected(runs.error());
    const std::vector<Paragraph> paragraphs = detect_paragraphs(*runs, true);
    if (paragraph >= paragraphs.size()) return edit_failure("text block does not exist");
    const Paragraph& old = paragraphs[static_cast<std::size_t>(paragraph)];
    RewritePreview out;
    out.old_box = old.bbox;
    if ((!text || *text == run_text(old, *runs)) && style.empty()) {
        out.found = true;
        out.box = old.bbox;
        return out;
    }
    std::map<RunKey, std::size_t, RunKeyLess> others;
    for (std::size_t i = 0; i < runs->size(); ++i)
        if (std::ranges::find(old.runs, i) == old.runs.end()) ++others[run_key((*runs)[i])];
    cos::Document scratch = document;
    if (auto rewritten = rewrite_paragraph(scratch, page, paragraph, text, style, faces); !rewritten)
        return std::unexpected(rewritten.error());
    auto after = read_text_runs(scratch, page);
    if (!after) return std::unexpected(after.error());
    for (const TextRun& run : *after) {
        auto it = others.find(run_key(run));
        if (it != others.end() && it->second > 0) {
            --it->second;
            continue;
        }
        if (!out.found) {
            out.found = true;
            out.box = run.bbox;
            continue;
        }
        out.box = {keep_number(out.box.x0, run.bbox.x0, true), keep_number(out.box.y0, run.bbox.y0, true),
                   keep_number(out.box.x1, run.bbox.x1, false), keep_number(out.box.y1, run.bbox.y1, false)};
    }
    const geom::Rect& o = out.old_box;
    out.grows = out.found && (out.box.x0 < o.x0 - 0.5 || out.box.y0 < o.y0 - 0.5 || out.box.x1 > o.x1 + 0.5 ||
                              out.box.y1 > o.y1 + 0.5);
    return out;
}

}  // namespace zantorel::edit
