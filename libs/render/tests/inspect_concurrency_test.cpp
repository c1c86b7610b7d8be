// The inspector over a source that allows concurrent reads runs its sections and
// its page-tree reading beside one another: the summary is the one a single walk
// gives, and a section's failure still ends the inspection.
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "inspect_fixture.hpp"

using namespace zt_inspect_test;

namespace {

// Another source read as it is, claiming concurrent reads or not as told, and
// crashing on one object when told.
struct ScriptedSource final : StructureSource {
    StructureSource& inner;
    bool concurrent;
    std::optional<ObjectId> crash_on;

    ScriptedSource(StructureSource& source, bool concurrent_reads, std::optional<ObjectId> crash = std::nullopt)
        : inner(source), concurrent(concurrent_reads), crash_on(crash) {}
    const SDict& trailer() const override { return inner.trailer(); }
    StructureResult<SObjectPtr> get_object(ObjectId id) override {
        if (crash_on == id) throw std::runtime_error("section boom");
        return inner.get_object(id);
    }
    bool is_encrypted() const override { return inner.is_encrypted(); }
    bool concurrent_reads() const override { return concurrent; }
};

void print_outline(std::ostream& out, const std::vector<OutlineItem>& items, int depth) {
    for (const OutlineItem& item : items) {
        out << "outline " << depth << ' ' << item.title << ' ' << item.page.value_or(~0ULL) << ' ' << item.open << '\n';
        print_outline(out, item.children, depth + 1);
    }
}

// Everything the sections write, one line per record.
std::string fingerprint(const DocumentSummary& s) {
    std::ostringstream out;
    out << "title " << s.title.value_or("-") << " tagged " << s.tagged << " js " << s.has_javascript << " truncated "
        << s.outline_truncated << " xfa " << s.xfa_dynamic.value_or(false) << '\n';
    for (const PageGeometry& p : s.pages) out << "label " << p.label << '\n';
    print_outline(out, s.outline, 0);
    for (const AnnotationInfo& a : s.annotations)
        out << "annotation " << a.subtype << ' ' << a.page << ' ' << a.index << ' ' << a.contents.value_or("-") << '\n';
    for (const LinkInfo& l : s.links)
        out << "link " << l.page << ' ' << l.index << ' ' << l.rect[0] << ' ' << l.rect[1] << ' ' << l.rect[2] << ' '
            << l.rect[3] << ' ' << l.target.value.index() << '\n';
    for (const FieldInfo& f : s.fields) out << "field " << f.name << ' ' << f.value.value_or("-") << '\n';
    for (const LayerInfo& l : s.layers) out << "layer " << l.name << ' ' << l.visible << '\n';
    for (const FontInfo& f : s.fonts) out << "font " << f.name << ' ' << f.subtype << ' ' << f.embedded << '\n';
    for (const AttachmentInfo& a : s.attachments) out << "attachment " << a.name << ' ' << a.size.value_or(0) << '\n';
    for (const std::string& w : s.warnings) out << "warning " << w << '\n';
    return out.str();
}

std::string inspected(StructureSource& source, std::size_t pages) {
    InspectContext ctx(source);
    DocumentSummary s;
    s.pages.resize(pages);
    for (std::size_t i = 0; i < pages; ++i) s.pages[i].label = std::to_string(i + 1);
    inspect_document(ctx, s);
    return fingerprint(s);
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(InspectConcurrency, SectionsBesideOneAnotherGiveTheSingleWalksSummary) {
    // Documents with outlines, many links, fields, layers, fonts and attachments.
    const char* files[] = {"/usr/share/doc/texlive-doc/latex/pgfplots/pgfplotstodo.pdf",
                           "/usr/share/doc/texlive-doc/latex/attachfile2/attachfile2.pdf",
                           "/usr/share/doc/texlive-doc/latex/mathspic/mathsPICmanual.pdf",
                           "/usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf"};
    int read = 0;
    for (const char* path : files) {
        if (!std::filesystem::exists(path)) continue;
        ++read;
        const std::string pdf = file_text(path);
        auto single = open_source(SourceKind::Converted, pdf);
        auto beside = open_source(SourceKind::Converted, pdf);
        ASSERT_TRUE(single && beside) << path;
        const std::size_t pages = single->page_ids().size();
        ScriptedSource one_walk(*single, false);
        ScriptedSource concurrent(*beside, true);
        const std::string expected = inspected(one_walk, pages);
        EXPECT_GT(expected.size(), 200u) << path;
        EXPECT_EQ(inspected(concurrent, pages), expected) << path;
        EXPECT_FALSE(beside->failed()) << path;
    }
    if (read == 0) GTEST_SKIP() << "no corpus documents installed";
}

TEST(InspectConcurrency, ASectionsCrashEndsTheInspection) {
    // The font (object 4) is read by the font section only.
    const std::string pdf = make_pdf({"<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                                      "/Resources << /Font << /F1 4 0 R >> >> >>",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                                      "<< /Type /Outlines /Count 0 >>"});
    for (bool concurrent : {false, true}) {
        auto source = open_source(SourceKind::Converted, pdf);
        ASSERT_TRUE(source);
        ScriptedSource crashing(*source, concurrent, ObjectId{4, 0});
        InspectContext ctx(crashing);
        DocumentSummary s;
        s.pages.resize(1);
        EXPECT_THROW(inspect_document(ctx, s), std::runtime_error) << (concurrent ? "beside" : "one walk");
    }
}
