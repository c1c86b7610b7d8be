// Text recognition of a document: the job taken from the open document, the page
// routine every recognition runs (the engine's, the interface's workers' and the batch
// step's), and the words applied as one edit.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "zantorel/base/utf8.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/engine/ocr.hpp"
#include "zantorel/engine/ocr_notes.hpp"
#include "zantorel/ocr/recognize.hpp"
#include "zantorel/render/page_renderer.hpp"

namespace zantorel::engine {

namespace {

// The boxes of the page's glyphs that are more than white space, in displayed-page
// units; none when its text can't be read.
std::vector<ocr::OcrBox> existing_text_boxes(render::PageRenderer& renderer, std::uint64_t page) {
    std::vector<ocr::OcrBox> boxes;
    render::RasterRequest request;
    request.page = page;
    request.kind = render::RequestKind::Text;
    const render::RenderOutput text = renderer.render_page(request);
    if (text.error || !text.text) return boxes;
    for (const render::TextGlyph& glyph : text.text->glyphs)
        if (!base::trim_white_space(glyph.text.view()).empty()) boxes.push_back(glyph.box());
    return boxes;
}

// Whether every pixel of the drawing is the same: the page shows nothing at all (a
// damaged scan whose picture could not be read draws so).
bool draws_nothing(const render::RenderOutput& raster) {
    const std::vector<std::uint8_t>& p = raster.pixels;
    if (p.size() < 4) return true;
    for (std::size_t i = 4; i + 3 < p.size(); i += 4)
        if (p[i] != p[0] || p[i + 1] != p[1] || p[i + 2] != p[2] || p[i + 3] != p[3]) return false;
    return true;
}

OcrPageResult noted(std::uint64_t page, std::string note) {
    OcrPageResult result;
    result.page = page;
    result.note = std::move(note);
    return result;
}

OcrPageResult recognize_page(const OcrJob& job, const ocr::OcrEngine& engine, render::PageRenderer& renderer,
                             std::uint64_t page) {
    const std::vector<ocr::OcrBox> existing = existing_text_boxes(renderer, page);
    if (job.options.skip_pages_with_text && !existing.empty()) return noted(page, std::string(kPageHasText));

    render::RasterRequest draw;
    draw.page = page;
    draw.scale = ocr_render_scale(job.options.dpi, job.native_resolution[page]);
    const render::RenderOutput raster = renderer.render_page(draw);
    if (raster.error) return noted(page, *raster.error);
    if (draws_nothing(raster)) return noted(page, std::string(kPageHasNoPicture));

    const render::PageGeometry& geometry = job.geometry[page];
    const float per_point = static_cast<float>(raster.width) / std::max(geometry.size[0], 0.001f);
    auto lines = ocr::recognize_image(engine, raster.pixels, raster.width, raster.height, per_point * 72.0f);
    if (!lines) return noted(page, lines.error().message());

    std::vector<ocr::OcrWord> fresh, present;
    ocr::OcrTextSplit split{per_point, existing, fresh, present};
    for (ocr::OcrLine& line : *lines)
        for (ocr::OcrWord& word : line.words) ocr::split_new_ocr_text(split, std::move(word));

    if (fresh.empty() && present.empty() && !job.native_resolution[page])
        return noted(page, std::string(kPageHasNoPicture));
    OcrPageResult result;
    result.page = page;
    result.left_out = present.size();
    result.words.reserve(fresh.size());
    for (ocr::OcrWord& word : fresh) {
        const ocr::OcrBox& b = word.box;
        const ocr::OcrBox in_view{b[0] / per_point, b[1] / per_point, b[2] / per_point, b[3] / per_point};
        result.words.push_back(place_recognized_word(geometry, in_view, std::move(word.text), word.direction));
    }
    return result;
}

}  // namespace

bool no_page_read(std::span<const OcrPageResult> results) {
    const bool tried = std::ranges::any_of(results, [](const OcrPageResult& r) { return r.note && *r.note != kPageHasText; });
    return tried && std::ranges::all_of(results, [](const OcrPageResult& r) { return r.note.has_value(); });
}

std::string unread_pages_text(std::span<const OcrPageResult> results) {
    std::string out;
    for (const OcrPageResult& r : results) {
        if (!r.note || *r.note == kPageHasText) continue;
        if (!out.empty()) out += "; ";
        out += "page " + std::to_string(r.page + 1) + ": " + *r.note;
    }
    return out;
}

float ocr_render_scale(float dpi, std::optional<float> native) {
    const float chosen = (std::isnan(dpi) ? kMaxOcrDpi : std::clamp(dpi, kMinOcrDpi, kMaxOcrDpi)) / 72.0f;
    if (!native || std::isnan(*native)) return chosen;
    return std::min(chosen, std::max(*native, 1.0f));
}

std::optional<float> native_resolution(std::span<const edit::ImagePlacement> placements) {
    std::optional<float> best;
    for (const edit::ImagePlacement& p : placements) {
        if (p.width < 2 || p.height < 2) continue;
        const geom::Matrix& m = p.placement;
        const double across = p.width / std::max(std::hypot(m.a, m.b), 1e-6);
        const double down = p.height / std::max(std::hypot(m.c, m.d), 1e-6);
        const auto resolution = static_cast<float>(std::max(across, down));
        if (std::isnan(resolution)) continue;
        if (!best || resolution > *best) best = resolution;
    }
    return best;
}

ocr::OcrTextWord place_recognized_word(const render::PageGeometry& geometry, const ocr::OcrBox& box,
                                       std::string text, ocr::OcrTextDirection direction) {
    const auto [l, t, r, b] = box;
    const bool down = direction == ocr::OcrTextDirection::TopToBottom;
    // The start of the text, the far end along it, and the top of the characters above the start.
    const auto [x0, y0] = down ? geometry.view_to_pdf(l, t) : geometry.view_to_pdf(l, b);
    const auto [x1, y1] = down ? geometry.view_to_pdf(l, b) : geometry.view_to_pdf(r, b);
    const auto [x2, y2] = down ? geometry.view_to_pdf(r, t) : geometry.view_to_pdf(l, t);
    const geom::Point origin{x0, y0};
    return ocr::OcrTextWord{std::move(text), origin, {double(x1) - origin.x, double(y1) - origin.y},
                            {double(x2) - origin.x, double(y2) - origin.y}};
}

render::PageGeometry page_geometry(const PageRecord& page, std::uint64_t index) {
    render::PageGeometry g;
    g.label = std::to_string(index + 1);
    g.page_box = {static_cast<float>(page.box.x0), static_cast<float>(page.box.y0), static_cast<float>(page.box.x1),
                  static_cast<float>(page.box.y1)};
    g.size = {static_cast<float>(page.width), static_cast<float>(page.height)};
    g.rotation = static_cast<std::uint16_t>(((page.rotation % 360) + 360) % 360);
    return g;
}

std::uint64_t count_recognized_words(std::span<const OcrPageResult> results) noexcept {
    std::uint64_t total = 0;
    for (const OcrPageResult& r : results) total += r.words.size();
    return total;
}

std::optional<Edit> recognized_text_edit(std::span<const OcrPageResult> results) {
    edits::Batch batch;
    batch.name = "Recognize text";
    for (const OcrPageResult& r : results)
        if (!r.words.empty()) batch.edits.emplace_back(edits::RecognizeText{r.page, r.words});
    if (batch.edits.empty()) return std::nullopt;
    return Edit(std::move(batch));
}

std::vector<OcrPageResult> run_ocr_job(const OcrJob& job, const ocr::OcrEngine& engine, const OcrPageHook& before_page) {
    render::RenderConfig config;
    if (job.password) config.password = std::make_shared<const std::string>(*job.password);
    render::PageRenderer renderer(job.bytes, config);
    std::vector<OcrPageResult> results;
    const std::uint64_t total = job.pages.size();
    for (std::uint64_t handled = 0; handled < total; ++handled) {
        if (before_page && !before_page(handled, total)) break;
        const std::uint64_t page = job.pages[handled];
        if (page >= job.page_count || page >= job.geometry.size() || page >= job.native_resolution.size()) continue;
        results.push_back(recognize_page(job, engine, renderer, page));
    }
    return results;
}

std::optional<OcrJob> Engine::ocr_job(DocId id, const PageList& pages, const OcrOptions& options) const {
    const OpenDocument* doc = document(id);
    if (!doc) return std::nullopt;
    OcrJob job;
    job.doc = id;
    job.revision = doc->revision();
    job.bytes = doc->render_bytes();
    job.password = doc->password();
    job.options = options;
    const std::vector<PageRecord>& records = doc->summary().pages;
    job.page_count = records.size();
    if (pages.empty()) {
        job.pages.resize(job.page_count);
        std::iota(job.pages.begin(), job.pages.end(), std::uint64_t{0});
    } else {
        for (std::uint64_t p : pages)
            if (p < job.page_count) job.pages.push_back(p);
    }
    job.geometry.reserve(records.size());
    for (std::uint64_t i = 0; i < records.size(); ++i) job.geometry.push_back(page_geometry(records[i], i));
    job.native_resolution.assign(records.size(), std::nullopt);
    for (std::uint64_t p : job.pages) job.native_resolution[p] = native_resolution(doc->page_images(p));
    return job;
}

std::expected<std::uint64_t, EngineError> Engine::apply_recognized_text(DocId id, std::uint64_t revision,
                                                                        std::span<const OcrPageResult> results) {
    const std::uint64_t total = count_recognized_words(results);
    if (total == 0) return total;
    const OpenDocument* doc = document(id);
    if (!doc) return std::unexpected(EngineError::no_such_document());
    if (doc->revision() != revision) return std::unexpected(EngineError::message_text(std::string(kDocumentChangedDuringOcr)));
    if (auto applied = apply_edit(id, *recognized_text_edit(results)); !applied) return std::unexpected(applied.error());
    return total;
}

std::expected<std::vector<OcrPageResult>, std::string> Engine::recognize_text(DocId id, const PageList& pages,
                                                                              const OcrOptions& options) {
    std::optional<OcrJob> job = ocr_job(id, pages, options);
    if (!job) return std::unexpected(EngineError::no_such_document().message());
    const OpenDocument* doc = document(id);
    if (!doc->is_editable()) return std::unexpected(doc->not_editable_reason().value_or("the document can't be edited"));
    auto engine = ocr::shared_ocr_engine();
    if (!engine) return std::unexpected(engine.error());
    std::vector<OcrPageResult> results = run_ocr_job(*job, **engine);
    if (auto applied = apply_recognized_text(id, job->revision, results); !applied)
        return std::unexpected(applied.error().message());
    return results;
}

}  // namespace zantorel::engine
