// links: zt_edit zt_content zt_cos zt_base
// Paragraph detection and the previews of paragraph editing for bench/paragraphs.sh:
//   bench_paragraphs paragraphs FILE    page_paragraphs on every page; prints the count
//   bench_paragraphs densest FILE       the page (from 1) with the most runs and, on it,
//                                       the paragraph (from 1) with the most runs
//   bench_paragraphs extent FILE PAGE PARA
//                                       where a rewrite of the paragraph with one letter
//                                       typed at its end would draw (one keystroke), in
//                                       Helvetica, which the single-style writer takes
//                                       whatever styles the paragraph mixes
//   bench_paragraphs without FILE PAGE PARA OUT
//                                       the page without the paragraph's text, saved
//                                       into OUT as the editor's background
//   bench_paragraphs grow FILE PAGE PARA OUT
//                                       the paragraph rewritten by the styled writer
//                                       with its own words and three more rows of them,
//                                       so that it is moved in front of the page; saved
//                                       into OUT; prints the rows before and after
//   bench_paragraphs shape FILE FACE TEXT OUT
//                                       the first paragraph of page 1 rewritten by the
//                                       styled writer with the text of the file TEXT,
//                                       shaped with the complete face FACE loaded into
//                                       the page first; saved into OUT
#include <cstdio>
#include <string>

#include "bench_document.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/edit/paragraph_rewrite.hpp"
#include "zantorel/edit/paragraphs.hpp"
#include "zantorel/edit/styled.hpp"
#include "zantorel/edit/text_fonts.hpp"

namespace {

namespace edit = zantorel::edit;

int failed(const std::string& what) {
    std::fprintf(stderr, "bench_paragraphs: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    auto doc = zantorel::bench::open_document(argv[2]);
    if (!doc) return failed(std::string("cannot open ") + argv[2]);
    const std::size_t pages = zantorel::content::list_pages(*doc).size();
    if (mode == "paragraphs") {
        std::size_t total = 0;
        for (std::size_t i = 0; i < pages; ++i) {
            auto paragraphs = edit::page_paragraphs(*doc, i);
            if (!paragraphs) return failed(paragraphs.error().message());
            total += paragraphs->size();
        }
        std::printf("%zu paragraphs on %zu pages\n", total, pages);
        return 0;
    }
    if (mode == "densest") {
        std::size_t most = 0, densest = 0;
        for (std::size_t i = 0; i < pages; ++i) {
            auto runs = edit::read_text_runs(*doc, i);
            if (!runs) return failed(runs.error().message());
            if (runs->size() > most) most = runs->size(), densest = i;
        }
        auto paragraphs = edit::page_paragraphs(*doc, densest);
        if (!paragraphs || paragraphs->empty()) return failed("the densest page has no paragraphs");
        std::size_t longest = 0;
        for (std::size_t i = 0; i < paragraphs->size(); ++i)
            if ((*paragraphs)[i].runs.size() > (*paragraphs)[longest].runs.size()) longest = i;
        std::printf("%zu %zu %zu %zu\n", densest + 1, longest + 1, most, (*paragraphs)[longest].runs.size());
        return 0;
    }
    if ((mode == "extent" && argc == 5) || (mode == "without" && argc == 6)) {
        const std::size_t page = std::stoul(argv[3]) - 1, paragraph = std::stoul(argv[4]) - 1;
        if (mode == "extent") {
            auto paragraphs = edit::page_paragraphs(*doc, page);
            if (!paragraphs || paragraph >= paragraphs->size()) return failed("no such paragraph");
            const std::string typed = (*paragraphs)[paragraph].text + " x";
            edit::ParagraphStyle style;
            style.standard_face = edit::StandardFace{};
            auto preview = edit::preview_paragraph_rewrite(*doc, page, paragraph, typed, style);
            if (!preview) return failed(preview.error().message());
            std::printf("found %d grows %d\n", preview->found ? 1 : 0, preview->grows ? 1 : 0);
            return 0;
        }
        zantorel::cos::Document copy = *doc;
        if (auto hidden = edit::hide_paragraph_text(copy, page, paragraph); !hidden) return failed(hidden.error().message());
        auto bytes = copy.save(zantorel::cos::SaveOptions::defaults());
        if (!bytes) return failed(bytes.error().message());
        return zantorel::base::write_file_atomic(argv[5], *bytes) ? 0 : 1;
    }
    if (mode == "grow" && argc == 6) {
        const std::size_t page = std::stoul(argv[3]) - 1, paragraph = std::stoul(argv[4]) - 1;
        auto runs = edit::read_text_runs(*doc, page);
        if (!runs) return failed(runs.error().message());
        const std::vector<edit::Paragraph> paragraphs = edit::detect_paragraphs(*runs, true);
        if (paragraph >= paragraphs.size()) return failed("no such paragraph");
        const edit::Paragraph& p = paragraphs[paragraph];
        // Each row's length again, three times over, taken from the paragraph's words.
        const std::size_t rows = std::max<std::size_t>(p.rows.size(), 1);
        const std::size_t extra = 3 * (p.text.size() / rows + 1);
        std::string text = p.text;
        while (text.size() < p.text.size() + extra) text += " " + p.text.substr(0, std::min(p.text.size(), extra));
        auto written = edit::write_styled_paragraph(*doc, page, p, *runs, text, {});
        if (!written) return failed(written.error().message());
        auto bytes = doc->save(zantorel::cos::SaveOptions::defaults());
        if (!bytes) return failed(bytes.error().message());
        std::printf("rows %zu\n", rows);
        return zantorel::base::write_file_atomic(argv[5], *bytes) ? 0 : 1;
    }
    if (mode == "shape" && argc == 6) {
        auto face = zantorel::base::read_file(argv[3]);
        auto text = zantorel::base::read_file(argv[4]);
        if (!face || !text) return failed("cannot read the face or the text");
        if (auto loaded = edit::load_document_font(*doc, 0, *face); !loaded) return failed(loaded.error().message());
        auto runs = edit::read_text_runs(*doc, 0);
        if (!runs) return failed(runs.error().message());
        const std::vector<edit::Paragraph> paragraphs = edit::detect_paragraphs(*runs, true);
        if (paragraphs.empty()) return failed("no paragraph on page 1");
        const std::string replacement(text->begin(), text->end());
        auto written = edit::write_styled_paragraph(*doc, 0, paragraphs.front(), *runs, replacement, {});
        if (!written) return failed(written.error().message());
        auto bytes = doc->save(zantorel::cos::SaveOptions::defaults());
        if (!bytes) return failed(bytes.error().message());
        return zantorel::base::write_file_atomic(argv[5], *bytes) ? 0 : 1;
    }
    return 2;
}
