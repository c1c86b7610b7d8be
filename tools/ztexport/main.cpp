// ztexport: exports the images drawn on a document's pages (each once, small ones
// skipped) or one image by its object number, as the program's image export does:
// the image's own JPEG data when it stands alone, else an RGB or RGBA PNG file; and
// the whole document as a Word, PowerPoint, HTML or RTF file, through the engine; and
// the page model those writers get, a line an item.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "args.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/create/extract.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/engine/office_export.hpp"

namespace {

namespace base = zantorel::base;
namespace cos = zantorel::cos;
namespace create = zantorel::create;
namespace engine = zantorel::engine;

constexpr int kFailed = 1;
constexpr int kUsage = 2;

int usage() {
    std::fputs(
        "usage: ztexport images FILE [--pages LIST] [--min N] DIR   (LIST like 1,3-5; 1-based)\n"
        "       ztexport image FILE OBJ OUT\n"
        "       ztexport docx|pptx|html|rtf FILE OUT\n"
        "       ztexport items FILE   (the paragraphs and pictures the office writers get)\n",
        stderr);
    return kUsage;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "ztexport: %s\n", message.c_str());
    return kFailed;
}

// "1,3-5" as 0-based page indices in the order given; none when malformed.
std::optional<std::vector<std::uint32_t>> parse_pages(std::string_view list) {
    std::vector<std::uint32_t> pages;
    while (!list.empty()) {
        const auto comma = list.find(',');
        const auto part = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        const auto span = zantorel::tools::parse_page_span(part);
        if (!span || span->last >= UINT32_MAX || span->last - span->first > 1'000'000) return std::nullopt;
        for (auto p = static_cast<std::uint32_t>(span->first); p <= span->last; ++p) pages.push_back(p);
    }
    return pages;
}

std::expected<cos::Document, std::string> open(const std::string& path) {
    auto bytes = base::read_file(path);
    if (!bytes) return std::unexpected(bytes.error());
    auto doc = cos::Document::open(base::SharedBytes(std::move(*bytes)), std::nullopt);
    if (!doc) return std::unexpected(path + ": " + doc.error().message());
    return std::move(*doc);
}

int export_images(const std::vector<std::string>& args) {
    std::optional<std::string> file, dir, pages_text;
    std::uint32_t min_side = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--pages" && i + 1 < args.size()) pages_text = args[++i];
        else if (args[i] == "--min" && i + 1 < args.size()) {
            const auto n = zantorel::tools::parse_value<std::uint32_t>(args[++i]);
            if (!n) return usage();
            min_side = *n;
        } else if (!file) file = args[i];
        else if (!dir) dir = args[i];
        else return usage();
    }
    if (!file || !dir) return usage();
    std::optional<std::vector<std::uint32_t>> chosen;
    if (pages_text && !(chosen = parse_pages(*pages_text))) return usage();
    auto doc = open(*file);
    if (!doc) return fail(doc.error());
    std::vector<std::uint32_t> pages;
    if (chosen) {
        pages = std::move(*chosen);
    } else {
        const auto count = zantorel::content::list_pages(*doc).size();
        for (std::uint32_t p = 0; p < count; ++p) pages.push_back(p);
    }
    const auto result = create::extract_page_images(*doc, pages, min_side);
    std::error_code ec;
    std::filesystem::create_directories(*dir, ec);
    std::size_t written = 0;
    for (const auto& image : result.images) {
        // Named by page and object, so that names stay the same from run to run.
        const auto name = "page" + std::to_string(image.page_index + 1) + "-obj" + std::to_string(image.id.number) +
                          "." + image.image.extension;
        auto saved = base::write_file_atomic(std::filesystem::path(*dir) / name, image.image.bytes);
        if (!saved) return fail(saved.error());
        std::printf("%s %u x %u\n", name.c_str(), image.width, image.height);
        ++written;
    }
    for (const auto& failure : result.failures)
        std::fprintf(stderr, "page %u, object %u: %s\n", failure.page_index + 1, failure.id.number,
                     failure.message.c_str());
    std::printf("Exported %zu image%s to %s\n", written, written == 1 ? "" : "s", dir->c_str());
    return result.failures.empty() ? 0 : kFailed;
}

int export_image(const std::vector<std::string>& args) {
    if (args.size() != 3) return usage();
    const auto number = zantorel::tools::parse_value<std::uint32_t>(args[1]);
    if (!number) return usage();
    auto doc = open(args[0]);
    if (!doc) return fail(doc.error());
    auto image = create::decode_image_object(*doc, *number);
    if (!image) return fail("object " + args[1] + ": " + image.error());
    auto saved = base::write_file_atomic(args[2], image->bytes);
    if (!saved) return fail(saved.error());
    std::printf("%s\n", image->extension.c_str());
    return 0;
}

std::optional<engine::ExportFormat> office_format(std::string_view name) {
    for (auto format : {engine::ExportFormat::Docx, engine::ExportFormat::Pptx, engine::ExportFormat::Html,
                        engine::ExportFormat::Rtf})
        if (engine::export_extension(format) == name) return format;
    return std::nullopt;
}

int export_document(engine::ExportFormat format, const std::vector<std::string>& args) {
    if (args.size() != 2) return usage();
    engine::Engine zt;
    auto opened = zt.open(engine::OpenRequest::file(args[0], std::nullopt));
    if (!opened) return fail(args[0] + ": " + opened.error().message());
    const engine::OpenDocument& doc = *zt.document(*opened);
    const auto bytes = engine::export_office(doc, format);
    auto saved = base::write_file_atomic(args[1], bytes);
    if (!saved) return fail(saved.error());
    std::printf("Exported to %s\n", args[1].c_str());
    return 0;
}

// The page model the office writers get: each page's paragraphs with their boxes,
// sizes and styles, and its pictures.
int dump_items(const std::vector<std::string>& args) {
    if (args.empty()) return usage();
    engine::Engine zt;
    auto opened = zt.open(engine::OpenRequest::file(args[0], std::nullopt));
    if (!opened) return fail(args[0] + ": " + opened.error().message());
    const engine::OpenDocument& doc = *zt.document(*opened);
    const cos::Document* tree = doc.editor() ? &doc.editor()->document : nullptr;
    const auto pages = engine::office_export_pages(tree, doc.summary().pages);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        std::printf("page %zu %.1f x %.1f\n", p + 1, pages[p].width, pages[p].height);
        for (const auto& t : pages[p].texts) {
            // Turned text shows its angle, coloured text its colour.
            std::string marks = std::string(t.bold ? "b" : "") + (t.italic ? "i" : "");
            if (zantorel::exports::is_turned(t.rotation)) marks += (marks.empty() ? "r" : " r") + std::to_string(std::lround(t.rotation));
            if (const auto hex = zantorel::exports::hex_color(t.color)) marks += (marks.empty() ? "#" : " #") + *hex;
            std::printf("  [%6.1f %6.1f %6.1f %6.1f] %4.1f %s| %s\n", t.x0, t.y0, t.x1, t.y1, t.size,
                        marks.empty() ? "" : (marks + " ").c_str(), t.text.c_str());
        }
        for (const auto& i : pages[p].images)
            std::printf("  image [%6.1f %6.1f %6.1f %6.1f] %s\n", i.x0, i.y0, i.x1, i.y1, i.ext.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "images") return export_images(args);
    if (command == "image") return export_image(args);
    if (command == "items") return dump_items(args);
    if (const auto format = office_format(command)) return export_document(*format, args);
    return usage();
}
