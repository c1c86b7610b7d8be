// links: zt_export
// Builds export pages from arbitrary bytes (paragraphs of any text, size, colour, place
// and stretches of styles of their own; images of any bytes as JPEG or PNG) and writes them as RTF, HTML, Word and
// PowerPoint. Each writer answers a file: RTF opens with "{\rtf", HTML with "<",
// the Office files are ZIP archives.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "byte_reader.hpp"
#include "zantorel/export/writers.hpp"

using namespace zantorel;

namespace {

void expect_start(const base::ByteVec& bytes, std::string_view start, const char* writer) {
    if (bytes.size() >= start.size() && std::memcmp(bytes.data(), start.data(), start.size()) == 0) return;
    std::fprintf(stderr, "%s wrote %zu bytes that do not begin as they should\n", writer, bytes.size());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::ByteReader in(data, size);
    std::vector<exports::ExportPage> pages(in.count(3));
    for (exports::ExportPage& page : pages) {
        page.width = in.number(1000);
        page.height = in.number(1000);
        page.texts.resize(in.count(12));
        for (exports::TextItem& t : page.texts) {
            t.text = in.text(40);
            t.x0 = in.number(800);
            t.y0 = in.number(800);
            t.x1 = t.x0 + in.number(400);
            t.y1 = t.y0 + in.number(60);
            t.size = in.number(40);
            t.color = {in.number(1), in.number(1), in.number(1)};
            t.rotation = in.number(360);
            const std::uint8_t style = in.byte();
            t.bold = style & 1;
            t.italic = style & 2;
            // Stretches in styles of their own, whether or not they cover the text.
            t.runs.resize(in.count(3));
            for (exports::TextRun& run : t.runs) {
                run.begin = in.byte() % 48;
                run.end = run.begin + in.byte() % 24;
                run.size = in.number(40);
                run.color = {in.number(1), 0, in.number(1)};
                run.bold = in.byte() & 1;
            }
        }
        page.images.resize(in.count(2));
        for (exports::ImageItem& image : page.images) {
            const std::string bytes = in.text(64);
            image.data.assign(bytes.begin(), bytes.end());
            image.ext = in.byte() & 1 ? "png" : "jpg";
            image.x0 = in.number(800);
            image.y0 = in.number(800);
            image.x1 = image.x0 + in.number(400);
            image.y1 = image.y0 + in.number(400);
            image.width = in.number(2000);
            image.height = in.number(2000);
            image.rotation = in.number(360);
        }
    }
    const std::string title = in.text(20);
    expect_start(exports::write_rtf(pages), "{\\rtf", "the RTF writer");
    expect_start(exports::write_html(pages, title), "<", "the HTML writer");
    expect_start(exports::write_docx(pages, title), "PK", "the Word writer");
    expect_start(exports::write_pptx(pages, title), "PK", "the PowerPoint writer");
    return 0;
}
