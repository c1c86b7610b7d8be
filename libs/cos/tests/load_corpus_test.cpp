// Real files checked against qpdf: the cross-reference index against
// qpdf --show-xref, sampled objects against qpdf --show-object, decoded streams
// against --filtered-stream-data, on the originals, on qpdf-made variants (object
// streams, linearized, QDF) and on damaged copies (truncated, shifted offsets,
// junk before the header, no startxref, broken cross-reference stream).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "zantorel/base/util.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/parser.hpp"
#include "zantorel/cos/writer.hpp"
#include "zantorel/testing/run_tool.hpp"

using namespace zantorel;
using namespace zantorel::cos;
namespace fs = std::filesystem;

namespace {

const char* const kDocs = "/usr/share/doc/texlive-doc/";
const std::vector<std::string> kFiles = {
    "bibtex/base/btxdoc.pdf",
    "latex/seminar/seminar-doc.pdf",
    "latex/setdeck/setdeck.pdf",
};

std::string run(const std::string& cmd) {
    return zantorel::testing::run_tool(cmd, zantorel::testing::StandardError::Apart).output;
}

bool have_qpdf() { return zantorel::testing::have_tool("qpdf"); }

fs::path temp_dir() {
    auto dir = fs::temp_directory_path() / ("zt-load-corpus-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

Document open_file(const fs::path& path) {
    auto bytes = base::read_file(path);
    EXPECT_TRUE(bytes) << path;
    auto doc = Document::open_without_password(base::SharedBytes(std::move(*bytes)));
    EXPECT_TRUE(doc) << path << ": " << (doc ? "" : doc.error().message());
    return std::move(*doc);
}

// Dictionaries compared without /Length (ours is always the direct data length).
Object without_length(Object o) {
    if (auto* d = o.as_dictionary_mut()) d->remove("Length");
    if (const auto* s = o.as_stream()) {
        Dictionary d = s->dict;
        d.remove("Length");
        return Object::from_dictionary(d);
    }
    return o;
}

// Dictionaries with their keys sorted, in depth (qpdf shows keys sorted).
Object sorted(const Object& o) {
    if (const auto* a = o.as_array()) {
        Array out;
        for (const auto& e : *a) out.push_back(sorted(e));
        return Object::array(std::move(out));
    }
    if (o.kind() == ObjectKind::Dictionary) {
        auto entries = o.as_dictionary()->iter();
        std::sort(entries.begin(), entries.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        for (auto& [k, v] : entries) v = sorted(v);
        return Object::from_dictionary(Dictionary::from_entries(std::move(entries)));
    }
    return o;
}

std::vector<std::uint32_t> sample(const Document& doc, std::size_t count) {
    auto all = doc.object_numbers();
    std::vector<std::uint32_t> out;
    const std::size_t step = std::max<std::size_t>(1, all.size() / count);
    for (std::size_t i = 0; i < all.size(); i += step) out.push_back(all[i]);
    return out;
}

void expect_matches_qpdf(const fs::path& path, std::size_t objects) {
    Document doc = open_file(path);
    // The index against qpdf's view of it.
    std::istringstream xref(run("qpdf --show-xref '" + path.string() + "' 2>/dev/null"));
    std::string line;
    std::size_t checked = 0;
    while (std::getline(xref, line)) {
        unsigned n = 0, g = 0;
        unsigned long long a = 0, b = 0;
        auto entry = doc.xref_entry(0);
        if (std::sscanf(line.c_str(), "%u/%u: uncompressed; offset = %llu", &n, &g, &a) == 3) {
            entry = doc.xref_entry(n);
            ASSERT_TRUE(entry) << line;
            EXPECT_EQ(*entry, XrefEntry::in_file(std::uint16_t(g), a)) << path << ": " << line;
        } else if (std::sscanf(line.c_str(), "%u/%u: compressed; stream = %llu, index = %llu", &n, &g, &a, &b) == 4) {
            entry = doc.xref_entry(n);
            ASSERT_TRUE(entry) << line;
            EXPECT_EQ(*entry, XrefEntry::in_stream(std::uint32_t(a), std::uint32_t(b))) << path << ": " << line;
        } else {
            continue;
        }
        ++checked;
    }
    EXPECT_GT(checked, 0u) << path;
    // Sampled objects and stream data.
    std::size_t streams = 0;
    for (auto n : sample(doc, objects)) {
        auto ours = doc.load_object(n);
        ASSERT_TRUE(ours) << path << " object " << n << ": " << ours.error().message();
        const std::string shown = run("qpdf --show-object=" + std::to_string(n) + " '" + path.string() + "' 2>/dev/null");
        // Streams are shown as "Object is stream.  Dictionary:" and the dictionary.
        const auto dict_at = shown.starts_with("Object is stream") ? shown.find("<<") : 0;
        Lexer lex(std::string_view(shown).substr(dict_at == std::string::npos ? 0 : dict_at));
        auto theirs = parse_object(lex, 0);
        ASSERT_TRUE(theirs) << path << " object " << n << ": " << shown;
        EXPECT_EQ(serialize_object_text(sorted(without_length(**ours))),
                  serialize_object_text(sorted(without_length(*theirs))))
            << path << " object " << n;
        const Stream* s = (*ours)->as_stream();
        if (s && streams < 4) {
            auto data = s->decoded_data();
            if (!data) continue;
            const std::string filtered = run("qpdf --show-object=" + std::to_string(n) + " --filtered-stream-data '" +
                                             path.string() + "' 2>/dev/null");
            EXPECT_EQ(base::as_chars(*data), filtered) << path << " stream " << n;
            ++streams;
        }
    }
}

TEST(Corpus, OriginalsAndQpdfVariantsMatchQpdf) {
    if (!have_qpdf()) GTEST_SKIP() << "qpdf is not installed";
    const auto dir = temp_dir();
    int found = 0;
    for (const auto& name : kFiles) {
        const fs::path src = fs::path(kDocs) / name;
        if (!fs::exists(src)) continue;
        ++found;
        SCOPED_TRACE(name);
        expect_matches_qpdf(src, 25);
        const std::vector<std::pair<std::string, std::string>> variants = {
            {"objstm", "--object-streams=generate"}, {"linear", "--linearize"}, {"qdf", "--qdf --object-streams=disable"}};
        for (const auto& [tag, flags] : variants) {
            const fs::path out = dir / (tag + "-" + src.filename().string());
            ASSERT_EQ(std::system(("qpdf " + flags + " '" + src.string() + "' '" + out.string() + "' 2>/dev/null").c_str()) & 0xff00, 0);
            SCOPED_TRACE(tag);
            expect_matches_qpdf(out, 10);
            Document d = open_file(out);
            EXPECT_TRUE(d.warnings().empty()) << tag << ": " << (d.warnings().empty() ? "" : d.warnings()[0]);
            if (tag == "linear") {
                EXPECT_EQ(d.xref_sections().size(), 2u);
            }
            if (tag == "objstm") {
                EXPECT_TRUE(d.xref_sections().back().is_stream);
            }
        }
    }
    fs::remove_all(dir);
    if (!found) GTEST_SKIP() << "no sample files";
}

void write(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string read(const fs::path& p) {
    auto b = base::read_file(p);
    return b ? std::string(base::as_chars(*b)) : std::string();
}

// Damaged copies open with a warning, and their objects equal the original's.
TEST(Corpus, DamagedCopiesOpenWithWarnings) {
    if (!have_qpdf()) GTEST_SKIP() << "qpdf is not installed";
    const fs::path src = fs::path(kDocs) / kFiles[0];
    if (!fs::exists(src)) GTEST_SKIP() << "no sample file";
    const auto dir = temp_dir();
    // A classic-table version and an object-stream version of the same file.
    const fs::path classic = dir / "classic.pdf", streams = dir / "streams.pdf";
    std::system(("qpdf --object-streams=disable '" + src.string() + "' '" + classic.string() + "'").c_str());
    std::system(("qpdf --object-streams=generate '" + src.string() + "' '" + streams.string() + "'").c_str());
    for (const auto& base_file : {classic, streams}) {
        SCOPED_TRACE(base_file.filename().string());
        const std::string good = read(base_file);
        ASSERT_FALSE(good.empty());
        Document original = open_file(base_file);
        const auto startxref = good.rfind("startxref");
        const auto header_end = good.find('\n') + 1;
        struct Damage {
            std::string name;
            std::string bytes;
            std::string warning_prefix;
            bool all_objects;  // every object of the original survives
        };
        std::string broken_stream = good;
        const auto xref_at = std::stoull(good.substr(startxref + 10));
        if (base_file == streams) {
            const auto data = good.find("stream", xref_at + 10) + 7;
            for (std::size_t i = 0; i < 16; ++i) broken_stream[data + i] = '\xAA';
        } else {
            broken_stream.replace(xref_at, 4, "xxxx");
        }
        const std::vector<Damage> damages = {
            {"truncated", good.substr(0, good.size() * 2 / 3), "cross-reference data unreadable (", false},
            {"shifted", good.substr(0, header_end) + "%%junk%%\n" + good.substr(header_end), "cross-reference data unreadable (", true},
            {"junk before header", std::string(300, '#') + "\n" + good, "xref at ", true},
            {"no startxref", good.substr(0, startxref), "cross-reference data unreadable (syntax error at byte", true},
            // A stream whose data decodes to nothing lists none of its rows: it is cut short.
            {"broken xref", broken_stream,
             base_file == streams ? "cross-reference data cut short (" : "cross-reference data unreadable (", true},
        };
        for (const auto& d : damages) {
            SCOPED_TRACE(d.name);
            const fs::path p = dir / "damaged.pdf";
            write(p, d.bytes);
            Document doc = open_file(p);
            ASSERT_FALSE(doc.warnings().empty());
            EXPECT_TRUE(doc.warnings()[0].starts_with(d.warning_prefix)) << doc.warnings()[0] << " / " << doc.warnings().back();
            EXPECT_TRUE(doc.warnings().back().starts_with(d.name == "junk before header" ? "xref at " : "rebuilt "))
                << doc.warnings().back();
            std::size_t equal = 0, total = 0;
            for (auto n : original.object_numbers()) {
                // The damaged cross-reference stream itself differs, of course.
                if (d.name == "broken xref" && original.xref_entry(n)->kind == XrefKind::InFile &&
                    original.xref_entry(n)->offset == xref_at)
                    continue;
                auto theirs = original.load_object(n);
                ASSERT_TRUE(theirs);
                auto ours = doc.load_object(n);
                ++total;
                if (ours && **ours == **theirs) ++equal;
                else if (d.all_objects) ADD_FAILURE() << "object " << n << " differs: " << (ours ? serialize_object_text(**ours) : ours.error().message()).substr(0, 200);
            }
            if (d.all_objects) {
                EXPECT_EQ(equal, total);
            } else {
                EXPECT_GT(equal, total / 3);
            }
        }
    }
    fs::remove_all(dir);
}

}  // namespace
