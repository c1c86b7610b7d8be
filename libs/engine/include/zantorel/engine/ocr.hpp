// Text recognition of a document's pages: the job the engine prepares (everything the
// recognition needs, detached from the engine so that it runs on any thread), the one
// page routine that reads the job's pages, and what it gives back per page.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/edit/page_objects.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/ocr/engine.hpp"
#include "zantorel/ocr/text_layer.hpp"
#include "zantorel/render/geometry.hpp"

namespace zantorel::engine {

// The options of a recognition; the defaults are those of the batch step.
struct OcrOptions {
    std::string language = "en";  // carried to the job; English is the one model
    float dpi = 300.0f;           // the drawing resolution, clamped to 72 … 600
    bool skip_pages_with_text = true;
    friend bool operator==(const OcrOptions&, const OcrOptions&) = default;
};

inline constexpr float kMinOcrDpi = 72.0f;
inline constexpr float kMaxOcrDpi = 600.0f;
// The note of a page passed over because it holds text already.
inline constexpr std::string_view kPageHasText = "the page already contains text";

// One recognition of a document, taken from it when it was prepared.
struct OcrJob {
    DocId doc;
    std::uint64_t revision = 0;         // the words are for this revision of the document only
    base::SharedBytes bytes;            // the bytes its pages are drawn from
    std::optional<std::string> password;
    PageList pages;                     // 0-based, in order; each below page_count
    std::uint64_t page_count = 0;
    std::vector<render::PageGeometry> geometry;  // every page of the document
    // Per page of the document: the pixels per point of its pictures, for the chosen
    // pages that have pictures of at least 2 × 2 pixels; none otherwise.
    std::vector<std::optional<float>> native_resolution;
    OcrOptions options;
};

// One page read: the words to add, or a note why the page has none, and how many
// recognised words were left out because the page's own text already holds them.
struct OcrPageResult {
    std::uint64_t page = 0;
    std::vector<ocr::OcrTextWord> words;
    std::optional<std::string> note;
    std::uint64_t left_out = 0;
    friend bool operator==(const OcrPageResult&, const OcrPageResult&) = default;
};

// Asked before each page with the pages handled so far and the job's page count;
// false stops the run (the pages read until then are its result).
using OcrPageHook = std::function<bool(std::uint64_t handled, std::uint64_t total)>;

// Reads the job's pages in order on the calling thread, with one page renderer of its
// own: a page's text is extracted first (its glyphs that are not only white space
// are its text boxes); a page with text is passed over with kPageHasText when the
// options say so; else it is drawn (ocr_render_scale), recognised, and its words
// that the page's text covers by half or more are left out and counted, the others
// placed on the page. A page that can't be drawn or recognised gets the message as
// its note; the run itself never fails.
std::vector<OcrPageResult> run_ocr_job(const OcrJob& job, const ocr::OcrEngine& engine,
                                       const OcrPageHook& before_page = {});

// The scale a page is drawn at: the dpi clamped to 72 … 600, over 72; for a page whose
// pictures have a coarser resolution r, min(that, max(r, 1)).
float ocr_render_scale(float dpi, std::optional<float> native_resolution);
// The largest pixels per point of the placements of at least 2 × 2 pixels, along
// each axis of the placement; none without such a placement.
std::optional<float> native_resolution(std::span<const edit::ImagePlacement> placements);
// A word's box in displayed-page units (x0, y0, x1, y1; y downwards) as a word on the
// page: where its text starts at the foot of its characters, and the box's sides along
// the text and up the characters, mapped through the page's geometry. A word across
// the page starts at the box's lower-left corner; one that runs down the page, at its
// upper-left corner, with the characters' tops to the right.
ocr::OcrTextWord place_recognized_word(const render::PageGeometry& geometry, const ocr::OcrBox& box,
                                       std::string text,
                                       ocr::OcrTextDirection direction = ocr::OcrTextDirection::LeftToRight);
// The geometry of a page of the layout.
render::PageGeometry page_geometry(const PageRecord& page, std::uint64_t index);

// The edit that adds the results' words: a batch "Recognize text" of one RecognizeText
// per page with words, in result order; none when no page has words.
std::optional<Edit> recognized_text_edit(std::span<const OcrPageResult> results);

// The words the results add.
std::uint64_t count_recognized_words(std::span<const OcrPageResult> results) noexcept;

// "the document changed while its text was recognized"
inline constexpr std::string_view kDocumentChangedDuringOcr = "the document changed while its text was recognized";

}  // namespace zantorel::engine
