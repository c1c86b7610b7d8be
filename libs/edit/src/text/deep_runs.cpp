// A page's runs read through the Form XObjects it draws, and its paragraphs from
// them for export.
#include <algorithm>
#include <limits>

#include "reading.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/edit/bidi.hpp"
#include "zantorel/edit/indic.hpp"
#include "zantorel/edit/paragraphs.hpp"

namespace zantorel::edit {

namespace {

std::uint64_t saturating_increment(std::uint64_t v) {
    return v == std::numeric_limits<std::uint64_t>::max() ? v : v + 1;
}

bool blank(std::string_view text) {
    bool only_space = true;
    base::for_each_utf8(text, [&](char32_t c) { only_space = only_space && base::is_white_space(c); });
    return only_space;
}

cos::Dictionary font_dictionary_of(const cos::Document& document, const cos::Dictionary& resources) {
    const cos::Object* fonts = resources.get("Font");
    const cos::ObjectRef resolved = fonts ? document.resolve(*fonts) : nullptr;
    const cos::Dictionary* dict = resolved ? resolved->as_dictionary() : nullptr;
    return dict && !resolved->as_stream() ? *dict : cos::Dictionary();
}

}  // namespace

std::shared_ptr<const std::vector<content::Operation>> RunAssembly::form_operations(const cos::ObjectRef& stream,
                                                                                    std::optional<cos::ObjectId> id) {
    if (id)
        if (auto it = forms_.find(*id); it != forms_.end()) return it->second;
    std::vector<content::Operation> operations;
    const cos::Stream* form = stream ? stream->as_stream() : nullptr;
    const std::uint64_t left = kMaxFormContentBytes - std::min(form_bytes_, kMaxFormContentBytes);
    if (form && left > 0)
        if (auto data = form->decoded_data_strict_limited(std::min(document_->decode_limit(), left))) {
            form_bytes_ += data->size();
            operations = content::parse_content_from_vec(*data).operations;
        }
    auto parsed = std::make_shared<const std::vector<content::Operation>>(std::move(operations));
    if (id) forms_.emplace(*id, parsed);
    return parsed;
}

void expand_form_text(RunAssembly& assembly, const cos::Dictionary& resources, std::string_view name,
                      const TextWalkState& state) {
    std::optional<FormXObjectTarget> target = find_form_xobject(assembly.document(), resources, name, state.ctm,
                                                                assembly.form_chain, assembly.forms_entered);
    if (!target || detail::form_in_hidden_layer(assembly.document(), target->stream->as_stream()->dict)) return;
    const std::shared_ptr<const std::vector<content::Operation>> operations =
        assembly.form_operations(target->stream, target->form);
    TextWalkRecord record;
    record.state = state;
    record.state.ctm = target->ctm;
    const std::uint64_t source = assembly.next_source;
    assembly.next_source = saturating_increment(assembly.next_source);
    if (target->form) assembly.form_chain.push_back(*target->form);
    assemble_text_runs(assembly, *operations, target->resources, record, source);
    if (target->form) assembly.form_chain.pop_back();
}

namespace {

// The runs of operations walked in one go, each run numbered by the source its
// first operation lies in; a run never goes on into another source.
template <class SourceOf>
void assemble_runs(RunAssembly& assembly, std::span<const content::Operation> operations,
                   const cos::Dictionary& resources, TextWalkRecord& record, SourceOf source_of) {
    const cos::Dictionary fonts = font_dictionary_of(assembly.document(), resources);
    FontCache cache;
    std::vector<FormInvocation> calls;
    std::vector<TextOperation> pieces =
        walk_text_operations(assembly.document(), operations, fonts, cache, record, &calls, true);
    // Text in a layer that is off is not on the page a reader sees, so it is not read for export.
    const std::vector<bool> hidden = detail::in_hidden_layer(assembly.document(), operations, resources);
    std::erase_if(pieces, [&](const TextOperation& piece) {
        return piece.operation < hidden.size() && hidden[piece.operation];
    });
    std::size_t next_call = 0;
    const TextOperation* prev = nullptr;
    std::uint64_t prev_source = 0;
    const auto expand_calls_before = [&](std::size_t operation) {
        for (; next_call < calls.size() && calls[next_call].operation < operation; ++next_call) {
            if (calls[next_call].operation < hidden.size() && hidden[calls[next_call].operation]) continue;
            expand_form_text(assembly, resources, calls[next_call].name, calls[next_call].state);
            prev = nullptr;
        }
    };
    for (TextOperation& piece : pieces) {
        expand_calls_before(piece.operation);
        const std::uint64_t source = source_of(piece.operation);
        const double gap = prev ? detail::step_along_baseline(*prev, piece).along : 0;
        const bool joined = prev && source == prev_source && !assembly.runs.empty() &&
                            detail::continues_run(assembly.runs.back(), *prev, piece);
        if (joined && detail::take_accent_into_letter(assembly.runs.back(), *prev, piece, nullptr) &&
            assembly.runs.back().text.empty()) {
            const TextRun accent = std::move(assembly.runs.back());
            assembly.runs.back() = detail::run_from_operation(std::move(piece), std::nullopt, source);
            detail::begin_run_with_accent(assembly.runs.back(), accent);
        } else if (joined && detail::take_accent_after_letter(assembly.runs.back(), *prev, piece, nullptr)) {
            // The accent went into the letter drawn before it.
        } else if (joined) {
            detail::join_operation(assembly.runs.back(), piece, gap);
        } else {
            // An accent another font draws over the letter that begins this run, as the
            // page's own reading takes it.
            std::optional<DrawnAccent> drawn;
            if (prev && source == prev_source && !assembly.runs.empty())
                drawn = detail::take_accent_of_other_font(assembly.runs.back(), nullptr, *prev, piece);
            assembly.runs.push_back(detail::run_from_operation(std::move(piece), std::nullopt, source));
            if (drawn) detail::keep_drawn_accent(assembly.runs.back(), *prev, std::move(*drawn));
        }
        prev = &piece;
        prev_source = source;
    }
    expand_calls_before(std::numeric_limits<std::size_t>::max());
}

}  // namespace

void assemble_text_runs(RunAssembly& assembly, std::span<const content::Operation> operations,
                        const cos::Dictionary& resources, TextWalkRecord& record, std::uint64_t source) {
    assemble_runs(assembly, operations, resources, record, [source](std::size_t) { return source; });
}

EditResult<std::vector<Paragraph>> deep_page_paragraphs(const cos::Document& document, std::uint64_t page) {
    auto reading = detail::read_page(document, page);
    if (!reading) return std::unexpected(reading.error());
    // The streams are read as the one content they make: a text object, and even an
    // operation's operands, may go on from one stream into the next. Runs are
    // numbered by their stream among those that hold content.
    std::vector<std::uint64_t> stream_numbers;
    std::uint64_t streams = 0;
    for (const ContentPiece& piece : reading->pieces) {
        stream_numbers.push_back(streams);
        if (!piece.data.empty()) ++streams;
    }
    RunAssembly assembly(document, streams);
    TextWalkRecord record;
    const auto source_of = [&](std::size_t operation) -> std::uint64_t {
        if (operation >= reading->operations.size()) return 0;
        const std::size_t stream = reading->content.stream_span(reading->operations[operation]).first;
        return stream < stream_numbers.size() ? stream_numbers[stream] : 0;
    };
    assemble_runs(assembly, reading->operations, reading->resources, record, source_of);
    std::vector<TextRun> runs = std::move(assembly.runs);
    // In reading order, as the page's own reading puts them: right-to-left words are
    // drawn last letter first.
    for (TextRun& run : runs) {
        if (run.rtl_actual_text) continue;
        if (run.indic && !run.actual_text) run.text = indic_visual_to_logical(run.text);
        run.text = logical_order_from_visual(run.text);
    }
    std::erase_if(runs, [](const TextRun& run) { return blank(run.text); });
    return detect_paragraphs(runs, false);
}

}  // namespace zantorel::edit
