// Page edits on real files of different makers, saved both ways: a save must pass
// qpdf --check without a warning whenever the original file did, and keep the
// pages the edits left.
#include <gtest/gtest.h>

#include "engine_fixture.hpp"

namespace zantorel::engine {
namespace {

using namespace testing;

// qpdf --check without a warning.
bool checks_clean(const CommandResult& check) {
    return check.status == 0 && check.output.find("WARNING") == std::string::npos;
}

std::uint64_t qpdf_page_count(const TempDir& dir, const base::SharedBytes& bytes) {
    const auto path = dir.file("count.pdf");
    write_file(path, bytes);
    auto r = run_command("{ qpdf --show-npages '" + path.string() + "' 2>/dev/null; }");
    return r.output.empty() ? 0 : std::stoull(r.output);
}

TEST(SaveCheckCorpusTest, PageEditsSavedBothWaysCheckCleanWhereTheOriginalDid) {
    if (!have_tool("qpdf")) GTEST_SKIP() << "qpdf missing";
    const std::vector<std::string> files = {
        pgf_manual(),                                                         // pdfTeX, object streams, named destinations
        "/usr/share/doc/texlive-doc/latex/pgfplots/pgfplotstodo.pdf",         // LuaTeX
        "/usr/share/doc/texlive-doc/latex/tikzpfeile/tikzpfeile.pdf",         // xdvipdfmx
        "/usr/share/doc/texlive-doc/latex/lineno/ulineno.pdf",                // Ghostscript
        "/usr/share/doc/texlive-doc/latex/mdwtools/mdwlist.pdf",              // Distiller; qpdf warns on the original
    };
    TempDir dir;
    std::size_t checked = 0;
    for (const std::string& path : files) {
        if (!std::filesystem::exists(path)) continue;
        SCOPED_TRACE(path);
        const base::SharedBytes original = read_bytes(path);
        const bool original_clean = checks_clean(qpdf_check(dir, original));
        const std::uint64_t pages = qpdf_page_count(dir, original);
        ASSERT_GE(pages, 3u);
        Engine engine;
        auto id = engine.open(OpenRequest::file(path));
        ASSERT_TRUE(id) << id.error().message();
        ASSERT_TRUE(engine.apply_edit(*id, edits::Batch{"reorder",
                                                        {edits::DeletePages{{0}}, edits::RotatePages{{0}, 90},
                                                         edits::MovePages{{0}, pages - 1}}}));
        auto incremental = engine.save_bytes(*id, SaveMode::Incremental);
        ASSERT_TRUE(incremental) << incremental.error().message();
        EXPECT_TRUE(base::as_chars(incremental->view()).starts_with(base::as_chars(original.view())));
        auto full = engine.full_save_bytes(*id);
        ASSERT_TRUE(full) << full.error().message();
        for (const auto& [kind, saved] : {std::pair{"incremental", *incremental}, std::pair{"full", *full}}) {
            SCOPED_TRACE(kind);
            if (original_clean) {
                auto check = qpdf_check(dir, saved);
                EXPECT_TRUE(checks_clean(check)) << check.output;
            }
            EXPECT_EQ(qpdf_page_count(dir, saved), pages - 1);
        }
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "texlive documents missing";
}

}  // namespace
}  // namespace zantorel::engine
