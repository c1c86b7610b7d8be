// Real files: every object of a few PDFs survives parse -> write -> parse, decoded
// stream data agrees with qpdf, and a file assembled from written objects passes
// qpdf --check.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <unordered_map>

#include "zantorel/base/util.hpp"
#include "zantorel/cos/parser.hpp"
#include "zantorel/cos/writer.hpp"
#include "zantorel/testing/run_tool.hpp"

using namespace zantorel;
using namespace zantorel::cos;
namespace fs = std::filesystem;

namespace {

const char* const kSamples[] = {
    "/usr/share/doc/texlive-doc/bibtex/base/btxdoc.pdf",
    "/usr/share/doc/texlive-doc/latex/float/float.pdf",
    "/usr/share/doc/texlive-doc/latex/tikz-kalender/tikz-kalender-example1.pdf",
};

bool have_qpdf() { return zantorel::testing::have_tool("qpdf"); }

// Runs a shell command and answers its standard output and exit status.
std::pair<std::string, int> run(const std::string& command) {
    zantorel::testing::RunResult r = zantorel::testing::run_tool(command, zantorel::testing::StandardError::Apart);
    return {std::move(r.output), r.status};
}

struct TempDir {
    fs::path path;
    TempDir() {
        std::random_device rd;
        path = fs::temp_directory_path() / ("zt-cos-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

struct ParsedFile {
    base::SharedBytes bytes;
    std::vector<ObjectHeader> headers;
    std::unordered_map<std::uint32_t, std::size_t> last_offset;

    explicit ParsedFile(base::ByteVec data) : bytes(std::move(data)), headers(scan_object_headers(bytes.view())) {
        for (const auto& h : headers) last_offset[h.id.number] = h.offset;
    }

    CosResult<IndirectObject> parse(std::size_t offset) const {
        const LengthResolver resolve = [this](ObjectId id) -> std::optional<std::int64_t> {
            auto it = last_offset.find(id.number);
            if (it == last_offset.end()) return std::nullopt;
            auto r = parse_indirect_object(bytes.view(), it->second, &bytes, {});
            return r ? r->object.as_integer() : std::nullopt;
        };
        return parse_indirect_object(bytes.view(), offset, &bytes, resolve);
    }
};

// Every object found in the file parses, and its written text parses back to an
// equivalent value that writes to the same bytes.
void expect_round_trip(const fs::path& file) {
    auto data = base::read_file(file);
    ASSERT_TRUE(data) << data.error();
    ParsedFile pf(std::move(*data));
    ASSERT_FALSE(pf.headers.empty()) << file;
    for (const auto& h : pf.headers) {
        auto first = pf.parse(h.offset);
        ASSERT_TRUE(first) << file << " " << h.id.to_string() << ": " << first.error().message();
        EXPECT_EQ(first->id, h.id);
        base::ByteVec text = serialize_object(first->object);
        auto second = parse_indirect_object(base::as_bytes("1 0 obj\n" + std::string(text.begin(), text.end())), 0,
                                            nullptr, {});
        ASSERT_TRUE(second) << file << " " << h.id.to_string() << ": " << second.error().message();
        EXPECT_TRUE(equivalent_after_write(first->object, second->object)) << file << " " << h.id.to_string();
        EXPECT_EQ(serialize_object(second->object), text) << file << " " << h.id.to_string();
    }
}

}  // namespace

TEST(ObjectCorpus, EveryObjectSurvivesWriteAndReparse) {
    int found = 0;
    for (const char* sample : kSamples) {
        if (!fs::exists(sample)) continue;
        ++found;
        SCOPED_TRACE(sample);
        expect_round_trip(sample);
    }
    if (found == 0) GTEST_SKIP() << "no sample PDFs installed";
}

TEST(ObjectCorpus, UncompressedQdfVariantsSurviveWriteAndReparse) {
    if (!have_qpdf()) GTEST_SKIP() << "qpdf not installed";
    TempDir tmp;
    int found = 0;
    for (const char* sample : kSamples) {
        if (!fs::exists(sample)) continue;
        ++found;
        const fs::path qdf = tmp.path / ("qdf-" + fs::path(sample).filename().string());
        const fs::path plain = tmp.path / ("plain-" + fs::path(sample).filename().string());
        // qpdf exits 3 for warnings; the file is still written.
        auto [o1, rc1] = run("qpdf --qdf --object-streams=disable '" + std::string(sample) + "' '" + qdf.string() + "'");
        auto [o2, rc2] = run("qpdf --object-streams=disable --compress-streams=y '" + std::string(sample) + "' '" +
                             plain.string() + "'");
        ASSERT_TRUE(rc1 == 0 || rc1 == 3) << rc1;
        ASSERT_TRUE(rc2 == 0 || rc2 == 3) << rc2;
        SCOPED_TRACE(sample);
        expect_round_trip(qdf);
        expect_round_trip(plain);
    }
    if (found == 0) GTEST_SKIP() << "no sample PDFs installed";
}

TEST(ObjectCorpus, DecodedStreamsAgreeWithQpdf) {
    if (!have_qpdf()) GTEST_SKIP() << "qpdf not installed";
    int compared = 0, filtered = 0;
    for (const char* sample : kSamples) {
        if (!fs::exists(sample)) continue;
        auto data = base::read_file(sample);
        ASSERT_TRUE(data);
        ParsedFile pf(std::move(*data));
        int in_file = 0;
        for (const auto& h : pf.headers) {
            if (in_file >= 4) break;
            auto r = pf.parse(h.offset);
            ASSERT_TRUE(r);
            const Stream* s = r->object.as_stream();
            if (!s) continue;
            // Compare streams made only of filters that both sides decode.
            const auto chain = s->filter_chain();
            bool decodable = true;
            for (const auto& step : chain) decodable &= step.kind.is_decodable();
            if (!decodable) continue;
            auto ours = s->decoded_data_strict();
            ASSERT_TRUE(ours) << sample << " " << h.id.to_string() << ": " << ours.error().message();
            auto [theirs, rc] = run("qpdf --show-object=" + std::to_string(h.id.number) + "," +
                                    std::to_string(h.id.generation) + " --filtered-stream-data '" + sample + "'");
            ASSERT_TRUE(rc == 0 || rc == 3) << rc;
            EXPECT_EQ(std::string(ours->begin(), ours->end()), theirs) << sample << " " << h.id.to_string();
            ++in_file;
            ++compared;
            if (!chain.empty()) ++filtered;
        }
    }
    if (compared == 0) GTEST_SKIP() << "no sample streams found";
    EXPECT_GT(filtered, 0) << "no filtered stream was compared";
}

TEST(ObjectCorpus, FileAssembledFromWrittenObjectsPassesQpdfCheck) {
    if (!have_qpdf()) GTEST_SKIP() << "qpdf not installed";
    const std::string content = "BT /F1 24 Tf 72 700 Td (Hello \\(written\\) text) Tj ET\n";
    std::vector<Object> objects;
    {
        Dictionary catalog;
        catalog.set("Type", Object::name("Catalog"));
        catalog.set("Pages", Object::reference(ObjectId{2, 0}));
        catalog.set("Title", Object::string(encode_text_string("Gr\xc3\xbc\xc3\x9f" "e")));
        objects.push_back(Object::from_dictionary(catalog));
        Dictionary pages;
        pages.set("Type", Object::name("Pages"));
        pages.set("Kids", Object::array({Object::reference(ObjectId{3, 0})}));
        pages.set("Count", Object::from_i64(1));
        objects.push_back(Object::from_dictionary(pages));
        Dictionary font;
        font.set("Type", Object::name("Font"));
        font.set("Subtype", Object::name("Type1"));
        font.set("BaseFont", Object::name("Helvetica"));
        Dictionary fonts;
        fonts.set("F#1 x", Object::from_dictionary(font));  // a name that needs escapes
        fonts.set("F1", Object::from_dictionary(font));
        Dictionary resources;
        resources.set("Font", Object::from_dictionary(fonts));
        Dictionary page;
        page.set("Type", Object::name("Page"));
        page.set("Parent", Object::reference(ObjectId{2, 0}));
        page.set("MediaBox", Object::array({Object::from_i64(0), Object::from_i64(0), Object::real(612.5),
                                            Object::real(792.25)}));
        page.set("Resources", Object::from_dictionary(resources));
        page.set("Contents", Object::reference(ObjectId{4, 0}));
        page.set("Junk", Object::string(PdfString(std::string("\x00\xff()\\\r\n", 7), false)));
        objects.push_back(Object::from_dictionary(page));
        objects.push_back(Object::stream(Stream::new_flate({}, base::as_bytes(content))));
    }
    std::string file = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(file.size());
        file += std::to_string(i + 1) + " 0 obj\n" + serialize_object_text(objects[i]) + "\nendobj\n";
    }
    const std::size_t xref = file.size();
    file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (auto off : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        file += line;
    }
    Dictionary trailer;
    trailer.set("Size", Object::from_i64(static_cast<std::int64_t>(objects.size() + 1)));
    trailer.set("Root", Object::reference(ObjectId{1, 0}));
    file += "trailer\n" + serialize_object_text(Object::from_dictionary(trailer)) + "\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";

    TempDir tmp;
    const fs::path path = tmp.path / "written.pdf";
    ASSERT_TRUE(base::write_file_atomic(path, base::as_bytes(file)));
    auto [check, rc] = run("qpdf --check '" + path.string() + "' 2>&1");
    EXPECT_EQ(rc, 0) << check;
    auto [stream, rc2] = run("qpdf --show-object=4 --filtered-stream-data '" + path.string() + "'");
    EXPECT_EQ(rc2, 0);
    EXPECT_EQ(stream, content);
    // qpdf's JSON shows names decoded and binary strings as hex: the escapes read back.
    auto [json, rc3] = run("qpdf --json=2 --json-key=qpdf --json-object=3 '" + path.string() + "' 2>&1");
    EXPECT_EQ(rc3, 0) << json;
    EXPECT_NE(json.find("\"/F#1 x\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"b:00ff28295c0d0a\""), std::string::npos) << json;
    EXPECT_NE(json.find("612.5"), std::string::npos) << json;
}
