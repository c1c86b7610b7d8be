// Damaged copies of real PDF files, made here from files of the texlive
// documentation: each opens with the page count qpdf gives (also where only a rewrite
// of the repaired document can be shown), draws its first page, and an edited copy
// saves in full to a file that passes qpdf --check with the same pages and the same
// first-page text.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "engine_fixture.hpp"
#include "services.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/cos/parser.hpp"
#include "zantorel/cos/writer.hpp"

namespace zantorel::engine {
namespace {

using namespace testing;

// A classic cross-reference table, and a cross-reference stream with object streams.
const char* kClassicFile = "/usr/share/doc/texlive-doc/latex/drs/drsdoc.pdf";
const char* kStreamFile = "/usr/share/doc/texlive-doc/bibtex/base/btxdoc.pdf";

std::string text_of(const base::SharedBytes& bytes) { return std::string(base::as_chars(bytes.view())); }

std::uint64_t startxref_value(const std::string& text) {
    const auto at = text.find_first_of("0123456789", text.rfind("startxref"));
    return std::stoull(text.substr(at));
}

void set_startxref(std::string& text, std::uint64_t value) {
    const auto at = text.find_first_of("0123456789", text.rfind("startxref"));
    const auto end = text.find_first_not_of("0123456789", at);
    text.replace(at, end - at, std::to_string(value));
}

// Bytes inserted after the header line; with `fix`, startxref names the moved section.
std::string insert_after_header(std::string text, bool fix) {
    const std::string inserted = "%inserted by a broken tool\n";
    const auto old = startxref_value(text);
    text.insert(text.find('\n') + 1, inserted);
    if (fix) set_startxref(text, old + inserted.size());
    return text;
}

// The file cut where its last cross-reference section begins.
std::string cut_before_last_section(const std::string& text) { return text.substr(0, startxref_value(text)); }

std::string break_startxref(std::string text) {
    const auto at = text.find_first_of("0123456789", text.rfind("startxref"));
    text[at] = 'x';
    return text;
}

// The cross-reference stream's entry of the object stream that holds the page tree
// points into the middle of another object; the rest of the file is untouched.
std::string misplace_object_stream(const std::string& text) {
    const base::SharedBytes bytes = base::SharedBytes::copy_of(std::string_view(text));
    auto doc = cos::Document::open(bytes, std::nullopt);
    if (!doc) return {};
    auto pages = doc->get_object(doc->catalog_id()->number)->as_dictionary()->get_reference("Pages");
    auto holder = doc->xref_entry(pages->number);
    if (!holder || holder->kind != cos::XrefKind::InStream) return {};
    const std::uint32_t target = holder->stream;
    // Another in-file object: the first one after the target's number.
    std::uint64_t elsewhere = 0;
    for (const auto& [n, e] : doc->xref())
        if (e.kind == cos::XrefKind::InFile && n != target && e.offset > 100) {
            elsewhere = e.offset + 5;
            break;
        }
    const std::uint64_t xref_at = startxref_value(text);
    auto parsed = cos::parse_indirect_object(bytes, xref_at);
    if (!parsed || !parsed->object.as_stream()) return {};
    const cos::Stream& stream = *parsed->object.as_stream();
    auto rows = stream.decoded_data();
    const cos::Array* w = stream.dict.get_array("W");
    if (!rows || !w || w->size() < 3) return {};
    const std::size_t w1 = *(*w)[0].as_integer(), w2 = *(*w)[1].as_integer(), w3 = *(*w)[2].as_integer();
    const std::size_t width = w1 + w2 + w3;
    // One subsection from object 0, as pdfTeX writes it.
    const cos::Array* index = stream.dict.get_array("Index");
    if (index && (index->size() != 2 || (*index)[0].as_integer() != 0)) return {};
    const std::size_t row = std::size_t(target) * width;
    if (row + width > rows->size()) return {};
    for (std::size_t i = 0; i < w2; ++i) (*rows)[row + w1 + i] = std::uint8_t(elsewhere >> (8 * (w2 - 1 - i)));
    cos::Dictionary dict = stream.dict;
    dict.remove("Length");
    const cos::Object rewritten = cos::Object::stream(cos::Stream::new_flate(std::move(dict), base::ByteView(*rows)));
    std::string out = text.substr(0, xref_at);
    out += std::to_string(parsed->id.number) + " 0 obj\n" + cos::serialize_object_text(rewritten) +
           "\nendobj\nstartxref\n" + std::to_string(xref_at) + "\n%%EOF\n";
    return out;
}

// An update that writes the catalog again and whose /Prev names the update itself,
// so that a reader following the chain never reaches the page tree.
std::string looping_update(const std::string& text) {
    auto doc = cos::Document::open(base::SharedBytes::copy_of(std::string_view(text)), std::nullopt);
    if (!doc || !doc->catalog_id()) return {};
    const cos::ObjectId catalog = *doc->catalog_id();
    const std::string number = std::to_string(catalog.number), generation = std::to_string(catalog.generation);
    std::string out = text;
    if (out.back() != '\n') out += '\n';
    const std::size_t catalog_at = out.size();
    out += number + " " + generation + " obj\n" + cos::serialize_object_text(*doc->get_object(catalog.number)) +
           "\nendobj\n";
    const std::size_t own = out.size();
    char line[32];
    std::snprintf(line, sizeof line, "%010zu %05u n \n", catalog_at, unsigned(catalog.generation));
    out += "xref\n0 1\n0000000000 65535 f \n" + number + " 1\n" + line + "trailer\n<< /Size " +
           std::to_string(doc->next_object_number()) + " /Root " + number + " " + generation + " R /Prev " +
           std::to_string(own) + " >>\nstartxref\n" + std::to_string(own) + "\n%%EOF\n";
    return out;
}

std::optional<std::uint64_t> qpdf_pages(const TempDir& dir, const std::string& text) {
    const auto path = dir.file("count.pdf");
    write_file(path, base::SharedBytes::copy_of(std::string_view(text)));
    // Warnings go elsewhere: only the count is on standard output.
    auto r = run_command("{ qpdf --show-npages '" + path.string() + "' 2>/dev/null; }");
    if (r.output.empty() || !std::isdigit(static_cast<unsigned char>(r.output[0]))) return std::nullopt;
    const auto n = std::stoull(r.output);
    return n == 0 ? std::nullopt : std::optional<std::uint64_t>(n);
}

std::string first_page_text(const TempDir& dir, const base::SharedBytes& bytes) {
    const auto path = dir.file("text.pdf");
    write_file(path, bytes);
    return run_command("pdftotext -q -f 1 -l 1 '" + path.string() + "' - 2>/dev/null").output;
}

std::optional<std::string> draw_first_page(const OpenDocument& doc) {
    render::RasterRequest request;
    request.page = 0;
    request.scale = 0.25f;
    doc.render()->submit({request});
    for (int i = 0; i < 6000; ++i) {
        if (auto out = doc.render()->poll()) return out->error;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::string("no result");
}

TEST(DamagedCorpusTest, DamagedCopiesOfRealFilesOpenDrawAndSave) {
    if (!have_tool("qpdf") || !have_tool("pdftotext")) GTEST_SKIP() << "qpdf and pdftotext are needed";
    struct Damage {
        std::string name;
        std::function<std::string(const std::string&)> make;
    };
    const std::vector<Damage> damages = {
        {"bytes inserted after the header", [](const std::string& t) { return insert_after_header(t, false); }},
        {"bytes inserted, startxref set right", [](const std::string& t) { return insert_after_header(t, true); }},
        {"cut before the last cross-reference section", cut_before_last_section},
        {"a broken startxref", break_startxref},
        {"an object stream entry into another object", misplace_object_stream},
        {"an update whose /Prev loops to itself", looping_update},
    };
    TempDir dir;
    for (const auto& [file, kinds] : {std::pair{kClassicFile, 5}, std::pair{kStreamFile, 6}}) {
        if (!std::filesystem::exists(file)) continue;
        int applied = 0;
        const std::string original = text_of(read_bytes(file));
        const auto original_pages = qpdf_pages(dir, original);
        ASSERT_TRUE(original_pages);
        const std::string original_text = first_page_text(dir, base::SharedBytes::copy_of(std::string_view(original)));
        ASSERT_FALSE(original_text.empty());
        for (const Damage& damage : damages) {
            SCOPED_TRACE(std::string(file) + ": " + damage.name);
            const std::string damaged = damage.make(original);
            if (damaged.empty()) continue;  // the damage does not apply to this kind of file
            ++applied;
            // qpdf gives up on some copies (no trailer keyword to recover); the page
            // count to match is then the undamaged file's.
            const std::uint64_t expected = qpdf_pages(dir, damaged).value_or(*original_pages);
            EXPECT_EQ(expected, *original_pages);
            Engine engine;
            auto id = engine.open(OpenRequest::file_bytes(
                "damaged.pdf", std::nullopt, base::SharedBytes::copy_of(std::string_view(damaged)), std::nullopt));
            ASSERT_TRUE(id) << id.error().message();
            const OpenDocument* doc = engine.document(*id);
            EXPECT_EQ(doc->summary().page_count(), expected);
            ASSERT_TRUE(doc->editor()) << doc->not_editable_reason().value_or("");
            EXPECT_EQ(content::list_pages(doc->editor()->document).size(), expected);
            EXPECT_EQ(draw_first_page(*doc), std::nullopt);
            // The page reader alone finds no page behind the loop.
            if (damage.name == "an update whose /Prev loops to itself") { EXPECT_TRUE(doc->reads_rewrite()); }
            // What the page reader is given instead of a file it cannot read passes the check too.
            if (doc->reads_rewrite()) {
                auto rewrite_check = qpdf_check(dir, doc->render_bytes());
                EXPECT_EQ(rewrite_check.status, 0) << rewrite_check.output;
            }

            // Every damaged copy needs a rebuilt index, so its saves are full rewrites.
            EXPECT_TRUE(doc->editor()->document.saves_in_full());
            ASSERT_TRUE(engine.apply_edit(*id, edits::SetDocumentInfo{"Subject", "repaired"}));
            auto saved = save_after_edit(engine, *id);
            ASSERT_TRUE(saved) << saved.error().message();
            auto check = qpdf_check(dir, *saved);
            EXPECT_EQ(check.status, 0) << check.output;
            EXPECT_EQ(qpdf_pages(dir, text_of(*saved)), expected);
            EXPECT_EQ(first_page_text(dir, *saved), original_text);
        }
        EXPECT_EQ(applied, kinds) << file;
    }
}

}  // namespace
}  // namespace zantorel::engine
