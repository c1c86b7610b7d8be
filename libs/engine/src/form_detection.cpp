// Field detection over an open document: the words of each page's text, the ruling
// of its content and the fields already there go to the form library's proposals,
// which are added as one edit.
#include "zantorel/engine/form_detection.hpp"

#include <algorithm>
#include <memory>

#include "zantorel/base/utf8.hpp"
#include "zantorel/engine/comments.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/engine/jobs.hpp"
#include "zantorel/forms/author.hpp"
#include "zantorel/render/text_reader.hpp"

namespace zantorel::engine {

namespace {

// Fields taller than this become multi-line text fields.
constexpr double kMultilineHeight = 30;

bool is_underscore_run(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c == '_'; });
}

Rect pdf_box(const PageRecord& page, const Rect& view) {
    const Point a = view_to_pdf(page, view.x0, view.y0);
    const Point b = view_to_pdf(page, view.x1, view.y1);
    return Rect::from_corners(a.x, a.y, b.x, b.y);
}

std::vector<Rect> widget_rects_on_page(const std::vector<FormField>& fields, std::uint64_t page) {
    std::vector<Rect> rects;
    for (const FormField& field : fields)
        for (const forms::FieldWidget& widget : field.widgets)
            if (widget.page == page) rects.push_back(widget.rect);
    return rects;
}

std::vector<std::uint64_t> pages_to_read(const PageList& pages, std::uint64_t count) {
    if (pages.empty()) {
        std::vector<std::uint64_t> all(count);
        for (std::uint64_t i = 0; i < count; ++i) all[i] = i;
        return all;
    }
    std::vector<std::uint64_t> listed;
    for (std::uint64_t page : pages)
        if (page < count) listed.push_back(page);
    return listed;
}

Edit add_detected_field(const DetectedField& field) {
    const forms::NewFieldKind kind = field.kind == forms::ProposedKind::CheckBox
                                         ? forms::NewFieldKind(forms::NewCheckBox{})
                                         : forms::NewFieldKind(forms::NewTextField{field.rect.height() > kMultilineHeight});
    return Edit(edits::AddField{field.page, field.rect, kind, field.name});
}

// What detection reads of a document besides its object tree; a job holds its own copy.
struct DetectionSource {
    base::SharedBytes bytes;
    std::string password;
    std::shared_ptr<const std::vector<FormField>> fields;
    std::vector<PageRecord> pages;
};

DetectionSource detection_source(const OpenDocument& doc) {
    return {doc.render_bytes(), doc.password().value_or(""), doc.form_fields(), doc.summary().pages};
}

// The proposals of the pages in order, named apart from the form's fields and from
// each other; Cancelled when the job is asked to stop between pages.
std::expected<std::vector<DetectedField>, EngineError> detect_in(const cos::Document& tree,
                                                                 const DetectionSource& source, const PageList& pages,
                                                                 JobControl* control) {
    auto reader = render::TextReader::open(source.bytes, source.password);
    const std::vector<FormField>& fields = *source.fields;
    std::vector<std::string> taken;
    taken.reserve(fields.size());
    for (const FormField& field : fields) taken.push_back(field.name);
    const std::vector<std::uint64_t> listed = pages_to_read(pages, source.pages.size());
    if (control) control->set_total(listed.size());
    std::vector<DetectedField> found;
    for (std::uint64_t page : listed) {
        if (control && control->cancel_requested()) return std::unexpected(EngineError(EngineError::Kind::Cancelled));
        std::vector<DetectedWord> words;
        if (reader) {
            auto text = reader->page_text(page);
            if (text && *text) words = join_text_runs(**text, source.pages[page]);
        }
        const forms::PageRuling ruling = forms::detect_fields(tree, page);
        for (forms::FieldProposal& proposal :
             forms::propose_detected_fields(words, ruling, widget_rects_on_page(fields, page), taken)) {
            taken.push_back(proposal.name);
            found.push_back({page, std::move(proposal.name), proposal.rect, proposal.kind});
        }
        if (control) control->advance();
    }
    return found;
}

// The proposals as one "Detect form fields" edit; the full names added, none and no
// edit when there is nothing to add.
std::expected<std::vector<std::string>, EngineError> add_detected_fields(Engine& engine, DocId id,
                                                                         const std::vector<DetectedField>& found) {
    if (found.empty()) return std::vector<std::string>{};
    std::vector<std::string> names;
    edits::Batch batch{"Detect form fields", {}};
    for (const DetectedField& field : found) {
        names.push_back(field.name);
        batch.edits.push_back(add_detected_field(field));
    }
    if (auto applied = engine.apply_edit(id, Edit(std::move(batch))); !applied) return std::unexpected(applied.error());
    return names;
}

}  // namespace

std::vector<DetectedWord> join_text_runs(const render::PageText& text, const PageRecord& page) {
    std::vector<DetectedWord> words;
    bool dropped = false;
    std::uint32_t previous_line = 0;
    for (std::size_t g = 0; g < text.glyphs.size(); ++g) {
        const render::TextGlyph& glyph = text.glyphs[g];
        if (base::trim_white_space(glyph.text).empty()) {
            dropped = true;
            continue;
        }
        const std::uint32_t line = g < text.lines.size() ? text.lines[g] : 0;
        const bool breaks = g < text.space_before.size() && text.space_before[g];
        const auto [gx0, gy0, gx1, gy1] = glyph.box();
        const Rect box{gx0, gy0, gx1, gy1};
        const bool starts = words.empty() || dropped || line != previous_line || breaks ||
                            is_underscore_run(glyph.text) != is_underscore_run(words.back().text);
        if (starts) {
            words.push_back({glyph.text.str(), box});
        } else {
            DetectedWord& word = words.back();
            word.text += glyph.text;
            word.box = {std::min(word.box.x0, box.x0), std::min(word.box.y0, box.y0), std::max(word.box.x1, box.x1),
                        std::max(word.box.y1, box.y1)};
        }
        dropped = false;
        previous_line = line;
    }
    for (DetectedWord& word : words) word.box = pdf_box(page, word.box);
    return words;
}

std::vector<DetectedField> Engine::detect_page_fields(DocId id, const PageList& pages) const {
    const OpenDocument* doc = document(id);
    if (!doc || !doc->editor()) return {};
    auto found = detect_in(doc->editor()->document, detection_source(*doc), pages, nullptr);
    return found ? std::move(*found) : std::vector<DetectedField>{};
}

std::expected<std::vector<std::string>, EngineError> Engine::detect_form_fields(DocId id, const PageList& pages) {
    return add_detected_fields(*this, id, detect_page_fields(id, pages));
}

std::expected<JobOrder, EngineError> Engine::detect_fields_job(DocId id, PageList pages) const {
    const OpenDocument* doc = document(id);
    if (!doc) return std::unexpected(EngineError::no_such_document());
    if (!doc->editor()) return std::unexpected(EngineError::not_editable(doc->not_editable_reason().value_or("")));
    auto tree = std::make_shared<const cos::Document>(doc->editor()->document);
    JobOrder order{id, doc->revision(), JobKind::DetectFields,
                   job_operation_text("Detecting form fields in", doc->name()), true, {}};
    order.work = [tree = std::move(tree), source = detection_source(*doc), pages = std::move(pages)](
                     JobControl& control) -> std::expected<JobOutput, EngineError> {
        auto found = detect_in(*tree, source, pages, &control);
        if (!found) return std::unexpected(found.error());
        return DetectedFields{std::move(*found)};
    };
    return order;
}

std::expected<std::vector<std::string>, EngineError> Engine::finish_detect_fields(JobResult result) {
    if (!result.outcome) return std::unexpected(result.outcome.error());
    auto* detected = std::get_if<DetectedFields>(&*result.outcome);
    if (!detected) return std::unexpected(EngineError::failed("the job did not detect form fields"));
    const OpenDocument* doc = document(result.doc);
    if (!doc) return std::unexpected(EngineError::no_such_document());
    if (doc->revision() != result.revision)
        return std::unexpected(EngineError::failed("the document changed while its form fields were detected"));
    return add_detected_fields(*this, result.doc, detected->fields);
}

}  // namespace zantorel::engine
