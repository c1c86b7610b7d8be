// ztocr: text recognition of scanned PDF pages the way the program does it: the pages
// are drawn, recognised with the shared Tesseract engine, and the words they did not
// hold already become an invisible text layer, saved as a new file.
//
//   ztocr recognize IN OUT [--pages A-B] [--dpi N] [--also-text] [--password P]
//   ztocr models
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "args.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/engine/ocr.hpp"
#include "zantorel/engine/ocr_notes.hpp"
#include "zantorel/ocr/engine.hpp"
#include "zantorel/ocr/models.hpp"

namespace {

namespace base = zantorel::base;
namespace engine = zantorel::engine;
namespace ocr = zantorel::ocr;

constexpr int kFailed = 1;
constexpr int kUsage = 2;

int usage() {
    std::fputs(
        "usage: ztocr recognize IN OUT [--pages A-B] [--dpi N] [--also-text] [--password P]\n"
        "           each page's words (or why it has none), then OUT with the invisible text\n"
        "           --pages: pages A to B, counted from 1 (default: every page)\n"
        "           --dpi: the drawing resolution, 72 to 600 (default 300)\n"
        "           --also-text: read pages that already hold text too\n"
        "       ztocr models\n"
        "           the folders searched for the model, and the model found\n",
        stderr);
    return kUsage;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "ztocr: %s\n", message.c_str());
    return kFailed;
}

// "A-B" or "A", counted from 1, as 0-based indices.
std::optional<engine::PageList> parse_pages(std::string_view text) {
    const std::optional<zantorel::tools::PageSpan> span = zantorel::tools::parse_page_span(text);
    if (!span || span->last - span->first > 1'000'000) return std::nullopt;
    engine::PageList pages;
    for (std::uint64_t p = span->first; p <= span->last; ++p) pages.push_back(p);
    return pages;
}

struct RecognizeArgs {
    std::string in, out;
    engine::PageList pages;
    engine::OcrOptions options;
    std::optional<std::string> password;
};

std::optional<RecognizeArgs> parse_recognize(const std::vector<std::string_view>& args) {
    RecognizeArgs parsed;
    std::vector<std::string_view> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        const bool has_value = i + 1 < args.size();
        if (a == "--also-text") {
            parsed.options.skip_pages_with_text = false;
        } else if (a == "--pages" && has_value) {
            auto pages = parse_pages(args[++i]);
            if (!pages) return std::nullopt;
            parsed.pages = std::move(*pages);
        } else if (a == "--dpi" && has_value) {
            const auto dpi = zantorel::tools::parse_bounded<unsigned>(args[++i], 72, 600);
            if (!dpi) return std::nullopt;
            parsed.options.dpi = static_cast<float>(*dpi);
        } else if (a == "--password" && has_value) {
            parsed.password = std::string(args[++i]);
        } else if (a.starts_with("--")) {
            return std::nullopt;
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) return std::nullopt;
    parsed.in = files[0];
    parsed.out = files[1];
    return parsed;
}

void report_page(const engine::OcrPageResult& page) {
    std::printf("page %llu: ", static_cast<unsigned long long>(page.page + 1));
    if (page.note) {
        std::printf("%s\n", page.note->c_str());
        return;
    }
    std::printf("%zu word%s", page.words.size(), page.words.size() == 1 ? "" : "s");
    if (page.left_out > 0)
        std::printf(" (%llu more already in the page's text)", static_cast<unsigned long long>(page.left_out));
    std::printf("\n");
    for (const zantorel::ocr::OcrTextWord& w : page.words) std::printf("  %s\n", w.text.c_str());
}

int recognize(const std::vector<std::string_view>& args) {
    const std::optional<RecognizeArgs> parsed = parse_recognize(args);
    if (!parsed) return usage();
    engine::Engine zt;
    auto opened = zt.open(engine::OpenRequest::file(parsed->in, parsed->password));
    if (!opened) return fail(parsed->in + ": " + opened.error().message());
    const engine::OpenDocument& doc = *zt.document(*opened);
    if (!doc.is_editable()) return fail(parsed->in + ": " + doc.not_editable_reason().value_or("it can't be edited"));
    // A damaged file opens repaired, and what the repair lost is not on its pages.
    for (const std::string& warning : doc.warnings()) std::printf("warning: %s\n", warning.c_str());
    std::optional<engine::OcrJob> job = zt.ocr_job(*opened, parsed->pages, parsed->options);
    if (!job) return fail(parsed->in + ": the document could not be read");
    auto recogniser = ocr::shared_ocr_engine();
    if (!recogniser) return fail(recogniser.error());
    const std::vector<engine::OcrPageResult> results = engine::run_ocr_job(*job, **recogniser);
    for (const engine::OcrPageResult& page : results) report_page(page);
    if (engine::no_page_read(results))
        return fail(parsed->in + ": no page could be read (" + engine::unread_pages_text(results) + ")");
    auto words = zt.apply_recognized_text(*opened, job->revision, results);
    if (!words) return fail(words.error().message());
    auto bytes = zt.save_bytes(*opened, engine::SaveMode::FullIfNeeded);
    if (!bytes) return fail(bytes.error().message());
    if (auto written = base::write_file_atomic(parsed->out, bytes->view()); !written)
        return fail(parsed->out + ": " + written.error());
    std::printf("%llu word%s on %zu page%s\n", static_cast<unsigned long long>(*words), *words == 1 ? "" : "s",
                results.size(), results.size() == 1 ? "" : "s");
    return 0;
}

int models() {
    for (const auto& folder : ocr::model_search_dirs()) std::printf("searched: %s\n", folder.c_str());
    const std::optional<ocr::ModelFiles> found = ocr::find_models();
    if (!found) return fail(ocr::OcrError::not_installed().message());
    std::printf("model: %s\n", found->model.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string_view command = argv[1];
    std::vector<std::string_view> args(argv + 2, argv + argc);
    if (command == "recognize") return recognize(args);
    if (command == "models" && args.empty()) return models();
    return usage();
}
