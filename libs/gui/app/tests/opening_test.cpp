// Opening through the App: encrypted documents and their password prompts (fixtures
// made with qpdf from a TeX Live manual, page counts checked with pdfinfo), the order of
// prompts, new tabs with the document's initial view, modes and the recent list.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app_fixture.hpp"
#include "engine_fixture.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/documents/open_documents.hpp"
#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/app/hosts/page_view_host.hpp"
#include "zantorel/gui/open/worker.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/canvas/frame_counters.hpp"
#include "zantorel/gui/canvas/mapping.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/testing/run_tool.hpp"

namespace zantorel::gui::app {

using namespace open;
namespace {

namespace fs = std::filesystem;

engine::LinkDestination on_page(std::uint64_t page) { return {engine::LinkDestination::Page{page, {}}}; }

const std::string kSource = "/usr/share/doc/texlive-doc/latex/adigraph/adigraph_working_test.pdf";

std::string run(const std::string& command) {
    return zantorel::testing::run_tool(command + " 2>/dev/null", zantorel::testing::StandardError::Apart).output;
}

// The page count pdfinfo reads, with the user password.
std::size_t pdfinfo_pages(const std::string& path, const std::string& password) {
    const std::string info = run("pdfinfo -upw '" + password + "' '" + path + "'");
    const auto at = info.find("Pages:");
    return at == std::string::npos ? 0 : std::stoul(info.substr(at + 6));
}

struct Fixtures {
    fs::path root;
    std::string encrypted, restricted, plain;
    Fixtures() {
        root = fs::temp_directory_path() / ("zt-open-app-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root);
        encrypted = (root / "enc.pdf").string();
        restricted = (root / "restricted.pdf").string();
        plain = (root / "plain.pdf").string();
        fs::copy_file(kSource, plain);
        if (std::system(("qpdf --encrypt user owner 256 -- '" + kSource + "' '" + encrypted + "'").c_str()) != 0)
            ADD_FAILURE() << "qpdf could not encrypt " << kSource;
        if (std::system(("qpdf --encrypt '' owner 256 --modify=none -- '" + kSource + "' '" + restricted + "'")
                            .c_str()) != 0)
            ADD_FAILURE() << "qpdf could not restrict " << kSource;
    }
    ~Fixtures() { fs::remove_all(root); }
    static bool available() {
        return fs::exists(kSource) && std::system("command -v qpdf >/dev/null && command -v pdfinfo >/dev/null") == 0;
    }
};

// A headless toolkit and an App whose frames run the frame's logic.
struct OpeningTest : ::testing::Test {
    gui::testing::Harness h;
    App app;
    std::vector<std::string> commands;

    OpeningTest() {
        start_page_view(app, 4096);
        app::testing::record_commands(app, commands);
    }
    void frame() {
        h.frame([&](Context& ctx) { app.app_logic(ctx); });
    }
    // A frame that also draws the window (the cards among it).
    void frame_all() {
        h.frame([&](Context& ctx) {
            app.app_logic(ctx);
            app.app_ui(ctx);
        });
    }
    // Frames until every request sent to the worker is answered.
    void frames_until_answered() {
        for (int i = 0; i < 3000 && !app.pending_opens.empty(); ++i) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(app.pending_opens.empty());
    }
};

TEST_F(OpeningTest, PasswordPromptThenWrongThenRightOpensEveryPage) {
    if (!Fixtures::available()) GTEST_SKIP() << "needs qpdf, pdfinfo and the TeX Live documentation";
    Fixtures f;
    const std::size_t pages = pdfinfo_pages(f.encrypted, "user");
    ASSERT_GT(pages, 0u);

    // Before the first frame the file is read at once.
    open_file(app, f.encrypted, "file.print");
    ASSERT_TRUE(app.password_prompt);
    EXPECT_EQ(app.password_prompt->name, "enc.pdf");
    EXPECT_FALSE(app.password_prompt->message);
    EXPECT_FALSE(app.password_prompt->source.bytes.empty());

    // After it, the retries go through the worker with the kept bytes; the file is gone
    // by then, so nothing is read again.
    frame();
    fs::remove(f.encrypted);
    submit_password(app, "wrong");
    frames_until_answered();
    ASSERT_TRUE(app.password_prompt);
    EXPECT_EQ(app.password_prompt->message, "Incorrect password. Try again.");
    EXPECT_EQ(app.password_prompt->command, "file.print");
    EXPECT_TRUE(app.tabs.empty());

    submit_password(app, "user");
    frames_until_answered();
    EXPECT_FALSE(app.password_prompt);
    ASSERT_EQ(app.tabs.size(), 1u);
    const engine::OpenDocument* doc = app.engine.document(app.tabs[0].doc_id);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->summary().page_count(), pages);
    EXPECT_EQ(commands, std::vector<std::string>{"file.print"});
    ASSERT_FALSE(app.recent.empty());
    EXPECT_EQ(app.recent.front().path, f.encrypted);
}

TEST_F(OpeningTest, CancelDropsThePromptAndOpensNothing) {
    if (!Fixtures::available()) GTEST_SKIP() << "needs qpdf, pdfinfo and the TeX Live documentation";
    Fixtures f;
    frame();
    open_file(app, f.encrypted);
    frames_until_answered();
    ASSERT_TRUE(app.password_prompt);
    submit_password(app, std::nullopt);
    frame();
    EXPECT_FALSE(app.password_prompt);
    EXPECT_TRUE(app.tabs.empty());
}

TEST_F(OpeningTest, PromptsWaitInArrivalOrderAndANewTabDropsNone) {
    if (!Fixtures::available()) GTEST_SKIP() << "needs qpdf, pdfinfo and the TeX Live documentation";
    Fixtures f;
    const std::string second = (f.root / "second.pdf").string();
    fs::copy_file(f.encrypted, second);
    frame();
    open_file(app, f.encrypted);
    open_file(app, second);
    open_file(app, f.plain);
    frames_until_answered();
    ASSERT_EQ(app.tabs.size(), 1u);  // the plain one
    ASSERT_TRUE(app.password_prompt);
    EXPECT_EQ(app.password_prompt->name, "enc.pdf");
    submit_password(app, std::nullopt);
    ASSERT_TRUE(app.password_prompt);
    EXPECT_EQ(app.password_prompt->name, "second.pdf");
    submit_password(app, "user");
    frames_until_answered();
    EXPECT_FALSE(app.password_prompt);
    EXPECT_EQ(app.tabs.size(), 2u);
}

TEST_F(OpeningTest, ReadFailuresBecomeToastsAndLaterOpensStillWork) {
    if (!Fixtures::available()) GTEST_SKIP() << "needs qpdf, pdfinfo and the TeX Live documentation";
    Fixtures f;
    frame();
    open_file(app, f.root.string());
    frames_until_answered();
    ASSERT_TRUE(app.toast);
    EXPECT_EQ(*app.toast, "Couldn't read " + f.root.filename().string() + ": not a regular file");

    const std::string notes = (f.root / "notes.md").string();
    std::ofstream(notes) << "# not a PDF\n";
    open_file(app, notes);
    frames_until_answered();
    ASSERT_TRUE(app.toast);
    EXPECT_TRUE(app.toast->starts_with("Couldn't open notes.md: the file is not a readable PDF: ")) << *app.toast;

    open_file(app, f.plain);
    frames_until_answered();
    EXPECT_EQ(app.tabs.size(), 1u);
}

// A start file opened on its own thread while the window starts ends as the same tab,
// prompt or toast as one read before the first frame; once frames run, it goes through
// the open worker like any other file.
TEST_F(OpeningTest, AStartFileOpenedEarlyEndsAsAFileOpenedBeforeTheFirstFrame) {
    if (!Fixtures::available()) GTEST_SKIP() << "needs qpdf, pdfinfo and the TeX Live documentation";
    Fixtures f;
    open_early_file(app, begin_early_open(f.plain, app.engine.open_context()));
    ASSERT_EQ(app.tabs.size(), 1u);
    EXPECT_EQ(app.active_tab, 0u);
    const engine::OpenDocument* doc = app.engine.document(app.tabs[0].doc_id);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->summary().page_count(), pdfinfo_pages(f.plain, ""));
    EXPECT_TRUE(app.known_file_states.contains(app.tabs[0].doc_id));
    ASSERT_EQ(app.recent.size(), 1u);
    EXPECT_EQ(app.recent[0].path, fs::path(f.plain).lexically_normal().string());

    open_early_file(app, begin_early_open(f.encrypted, app.engine.open_context()));
    ASSERT_TRUE(app.password_prompt);
    EXPECT_EQ(app.password_prompt->source.path, f.encrypted);
    EXPECT_EQ(app.tabs.size(), 1u);
    submit_password(app, std::nullopt);

    open_early_file(app, begin_early_open(f.root.string(), app.engine.open_context()));
    ASSERT_TRUE(app.toast);
    EXPECT_EQ(*app.toast, "Couldn't read " + f.root.filename().string() + ": not a regular file");

    frame();
    open_early_file(app, begin_early_open(f.plain, app.engine.open_context()));
    EXPECT_EQ(app.tabs.size(), 1u);
    frames_until_answered();
    EXPECT_EQ(app.tabs.size(), 2u);
}

TEST_F(OpeningTest, FocusOrOpenKeepsOneTabWhileOpenFileMakesTwo) {
    if (!Fixtures::available()) GTEST_SKIP() << "needs qpdf, pdfinfo and the TeX Live documentation";
    Fixtures f;
    open_file(app, f.plain);
    open_file(app, f.plain);
    EXPECT_EQ(app.tabs.size(), 2u);
    app.active_tab = 1;
    focus_or_open_file(app, f.plain);
    EXPECT_EQ(app.tabs.size(), 2u);
    EXPECT_EQ(app.active_tab, 0u);
    EXPECT_EQ(app.recent.size(), 1u);
}

TEST_F(OpeningTest, ARefusedRequestsNumberIsUsedAgain) {
    struct Refusing final : app::OpenWorkerLink {
        int calls = 0;
        void set_context(std::shared_ptr<Repainter>) override {}
        std::expected<Channel<OpenAnswer>, std::string> submit(std::uint64_t, const std::string&, const OpenSource&,
                                                              const std::optional<std::string>&) override {
            if (++calls == 1) return std::unexpected(std::string(kTooManyWaiting));
            return Channel<OpenAnswer>();
        }
    };
    app.open_worker = std::make_shared<Refusing>();
    auto refused = queue_open(app, "a.pdf", OpenSource{"/x/a.pdf", {}}, std::nullopt, std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "too many documents are waiting to open");
    EXPECT_EQ(queue_open(app, "b.pdf", OpenSource{"/x/b.pdf", {}}, std::nullopt, std::nullopt), 1u);
    EXPECT_EQ(queue_open(app, "c.pdf", OpenSource{"/x/c.pdf", {}}, std::nullopt, std::nullopt), 2u);
}

// --- new tabs ----------------------------------------------------------------------------

base::SharedBytes pdf_with(const std::string& catalog_extra, const std::string& page_extra = {}, int pages = 3) {
    std::string kids;
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>", ""};
    for (int i = 0; i < pages; ++i) {
        kids += std::to_string(i + 3) + " 0 R ";
        bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + page_extra + " >>");
    }
    bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    return engine::testing::make_pdf(bodies);
}

TEST_F(OpeningTest, TheDocumentsInitialViewSetsTheNewTab) {
    struct Case {
        std::string label;
        std::string catalog;
        canvas::PageLayout layout;
        bool continuous, cover;
        canvas::FitMode fit;
        float zoom;
        std::size_t page;
    };
    const canvas::ViewOptions d = app.default_view;
    const std::vector<Case> cases = {
        {"TwoColumnRight at 150 %", "/PageLayout /TwoColumnRight /OpenAction [3 0 R /XYZ null null 1.5]",
         canvas::PageLayout::TwoUp, true, true, canvas::FitMode::None, 1.5f, 0},
        {"TwoPageLeft at 100 %", "/PageLayout /TwoPageLeft /OpenAction [3 0 R /XYZ null null 1]",
         canvas::PageLayout::TwoUp, false, false, canvas::FitMode::None, 1.0f, 0},
        {"SinglePage, fit height, page 2", "/PageLayout /SinglePage /OpenAction [4 0 R /FitV 0]",
         canvas::PageLayout::Single, false, false, canvas::FitMode::Height, d.zoom, 1},
        {"nothing asked", "", d.layout, d.continuous, false, d.fit, d.zoom, 0},
    };
    // Opened here the tab reads the view itself; opened early (before the first frame) or
    // through the worker it comes read already.
    enum class Way { Here, Early, ThroughTheWorker };
    const fs::path folder = fs::path(::testing::TempDir()) / "initial-view";
    fs::create_directories(folder);
    for (const Way way : {Way::Here, Way::Early, Way::ThroughTheWorker}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label + (way == Way::Here    ? ", opened here"
                                    : way == Way::Early ? ", opened early"
                                                        : ", opened through the worker"));
            const std::size_t before = app.tabs.size();
            if (way == Way::Here) {
                ASSERT_TRUE(open_bytes_now(app, "v.pdf", std::nullopt, pdf_with(c.catalog), std::nullopt, true));
            } else if (way == Way::Early) {
                const fs::path file = folder / ("v" + std::to_string(before) + ".pdf");
                const base::SharedBytes bytes = pdf_with(c.catalog);
                std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                            static_cast<std::streamsize>(bytes.size()));
                open_early_file(app, begin_early_open(file.string(), app.engine.open_context()));
            } else {
                if (!app.context) frame();
                ASSERT_TRUE(queue_open(app, "v.pdf", OpenSource{std::nullopt, pdf_with(c.catalog)}, std::nullopt,
                                       std::nullopt));
                frames_until_answered();
            }
            ASSERT_EQ(app.tabs.size(), before + 1);
            const canvas::DocumentTab& tab = app.tabs.back();
            EXPECT_EQ(tab.layout, c.layout);
            EXPECT_EQ(tab.continuous, c.continuous);
            EXPECT_EQ(tab.cover, c.cover);
            EXPECT_EQ(tab.fit, c.fit);
            EXPECT_FLOAT_EQ(tab.zoom, c.zoom);
            EXPECT_EQ(tab.scroll_target ? tab.scroll_target->page : 0u, c.page);
        }
    }
}

TEST_F(OpeningTest, SidePanelFollowsThePageModeAndTheDocumentsContent) {
    const std::string annotated = "/Annots [<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (hi) >>]";
    struct Case {
        std::string label;
        std::string catalog, page;
        settings::Mode default_mode;
        bool right_closed;
        std::optional<settings::RightPanel> want;
    };
    const std::vector<Case> cases = {
        {"comments", "", annotated, settings::Mode::All, false, settings::RightPanel::Comments},
        {"thumbnails win over comments", "/PageMode /UseThumbs", annotated, settings::Mode::All, false,
         settings::RightPanel::Pages},
        {"Read mode shows none", "", annotated, settings::Mode::Read, false, std::nullopt},
        {"closed by the user", "", annotated, settings::Mode::All, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        App fresh;
        start_page_view(fresh, 4096);
        fresh.default_mode = c.default_mode;
        fresh.dock.settings.right_panel_closed = c.right_closed;
        ASSERT_TRUE(open_bytes_now(fresh, "p.pdf", std::nullopt, pdf_with(c.catalog, c.page, 1), std::nullopt, true));
        EXPECT_EQ(fresh.dock.settings.docking_right, c.want);
    }
}

TEST_F(OpeningTest, ModesAndToolPagesFollowTheSettings) {
    app.default_mode = settings::Mode::Convert;
    ASSERT_TRUE(open_bytes_now(app, "m.pdf", std::nullopt, pdf_with(""), std::nullopt, true));
    EXPECT_EQ(app.dock.settings.workspace_mode, settings::Mode::Convert);
    EXPECT_EQ(app.tool_page, "export");

    app.options.forced_mode = settings::Mode::Read;
    ASSERT_TRUE(open_bytes_now(app, "n.pdf", std::nullopt, pdf_with(""), std::nullopt, true));
    EXPECT_EQ(app.dock.settings.workspace_mode, settings::Mode::Read);
}

TEST_F(OpeningTest, RecentListKeepsTwelveNewestFirstWithoutDuplicates) {
    const base::SharedBytes bytes = pdf_with("");
    for (int i = 1; i <= 13; ++i)
        ASSERT_TRUE(open_bytes_now(app, std::to_string(i) + ".pdf", "/d/" + std::to_string(i) + ".pdf", bytes,
                                   std::nullopt, true));
    ASSERT_EQ(app.recent.size(), 12u);
    EXPECT_EQ(app.recent.front().path, "/d/13.pdf");
    EXPECT_EQ(app.recent.back().path, "/d/2.pdf");
    EXPECT_EQ(app.recent.front().pages, 3u);
    EXPECT_EQ(app.recent.front().size, bytes.size());
    ASSERT_TRUE(open_bytes_now(app, "5.pdf", "/d/./x/../5.pdf", bytes, std::nullopt, true));
    EXPECT_EQ(app.recent.size(), 12u);
    EXPECT_EQ(app.recent.front().path, "/d/5.pdf") << "stored normalised, the same file once";
    // A path as typed is kept as the file it named when it was opened.
    ASSERT_TRUE(open_bytes_now(app, "rel.pdf", "files/./rel.pdf", bytes, std::nullopt, true));
    EXPECT_EQ(app.recent.front().path, (std::filesystem::current_path() / "files/rel.pdf").string());
    // Bytes without a path (an attachment) are not remembered.
    ASSERT_TRUE(open_bytes_now(app, "att.pdf", std::nullopt, bytes, std::nullopt, true));
    EXPECT_EQ(app.recent.front().name, "rel.pdf");
}

TEST_F(OpeningTest, LinkedDestinationsGoToTheirPageOrSayWhyNot) {
    ASSERT_TRUE(open_bytes_now(app, "l.pdf", std::nullopt, pdf_with(""), std::nullopt, true));
    apply_linked_destination(app, on_page(2));
    ASSERT_TRUE(app.tabs.back().scroll_target);
    EXPECT_EQ(app.tabs.back().scroll_target->page, 2u);
    apply_linked_destination(app, on_page(3));
    EXPECT_EQ(app.toast, "The linked PDF opened, but its page destination was out of range.");
}

TEST_F(OpeningTest, FileLinksOfAnUnsavedDocumentNeedASourcePath) {
    Prompts prompts;
    ASSERT_TRUE(open_bytes_now(app, "u.pdf", std::nullopt, pdf_with(""), std::nullopt, true));
    follow_pdf_link(app, prompts, app.tabs.back().doc_id, "other.pdf", {});
    EXPECT_EQ(app.toast, "Couldn't follow linked PDF: a relative link needs a source document path");
    follow_pdf_link(app, prompts, app.tabs.back().doc_id, "\\\\server\\share\\x.pdf", {});
    EXPECT_EQ(app.toast, "Couldn't follow linked PDF: only local document paths are supported");
    EXPECT_FALSE(prompts.local_link);
}

TEST_F(OpeningTest, AddressesAreCheckedThenAskedAbout) {
    const std::string refused = " in this document tried to open an address Zantorel won't open: ";
    const std::string only = ". Only web (http, https) and email (mailto) links open from documents.";
    struct Case {
        std::string address;
        LinkSource who;
        std::optional<std::string> toast;  // none: asked about in the link card
    };
    const Case cases[] = {
        {"javascript:alert(1)", LinkSource::Link,
         "A link" + refused + "it is a \u201Cjavascript:\u201D address" + only},
        {"mailto:a@example.org?attach=/etc/passwd", LinkSource::Button,
         "A button" + refused + "it asks your email app to attach or insert a file from your computer."},
        {"https://example.org/" + std::string(2049 - 20, 'a'), LinkSource::Script,
         "A script" + refused + "the address is 2049 characters long" + only},
        {"   ", LinkSource::Link, "A link" + refused + "the address is empty" + only},
        {"HTTPS://example.org/" + std::string(2048 - 20, 'a'), LinkSource::Link, std::nullopt},
        {" MAILTO:someone@example.org ", LinkSource::Button, std::nullopt},
    };
    for (const Case& c : cases) {
        Prompts prompts;
        app.toast.reset();
        follow_uri(app, prompts, c.address, c.who);
        if (c.toast) {
            EXPECT_EQ(app.toast, c.toast) << c.address;
            EXPECT_FALSE(prompts.link) << c.address;
            continue;
        }
        EXPECT_FALSE(app.toast) << c.address;
        ASSERT_TRUE(prompts.link) << c.address;
        EXPECT_EQ(prompts.link->address, base::trim_ascii(c.address)) << "checked, never repaired";
        EXPECT_EQ(prompts.link->source, c.who);
        // A second request while the card is up is dropped without a word.
        follow_uri(app, prompts, "https://example.com/other", LinkSource::Link);
        EXPECT_EQ(prompts.link->address, base::trim_ascii(c.address));
        EXPECT_FALSE(app.toast);
    }
}

TEST_F(OpeningTest, LinkedPdfsBesideTheDocumentOpenAtOnceOthersAskFirst) {
    const fs::path root = fs::temp_directory_path() / ("zt-open-links-" + std::to_string(::getpid()));
    fs::create_directories(root / "near");
    const base::SharedBytes bytes = pdf_with("");
    for (const fs::path& p : {root / "near" / "a.pdf", root / "near" / "b.pdf", root / "c.pdf"}) {
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.view().data()), static_cast<std::streamsize>(bytes.size()));
    }
    Context& ctx = h.ui();
    app.context = &ctx;
    ASSERT_TRUE(open_bytes_now(app, "a.pdf", (root / "near" / "a.pdf").string(), bytes, std::nullopt, true));
    const engine::DocId from = app.tabs.back().doc_id;
    Prompts prompts;

    follow_pdf_link(app, prompts, from, "b.pdf", on_page(2));
    EXPECT_FALSE(prompts.local_link) << "a relative target opens at once";
    frames_until_answered();
    ASSERT_EQ(app.tabs.size(), 2u);
    EXPECT_EQ(app.engine.document(app.tabs.back().doc_id)->name(), "b.pdf");
    ASSERT_TRUE(app.tabs.back().scroll_target);
    EXPECT_EQ(app.tabs.back().scroll_target->page, 2u) << "the link's page is shown";

    // From the root: asked first, by absolute path and by a leading separator alike.
    for (const std::string& target : {(root / "c.pdf").string(), std::string("\\") + (root / "c.pdf").string().substr(1)}) {
        follow_pdf_link(app, prompts, from, target, {});
        ASSERT_TRUE(prompts.local_link) << target;
        EXPECT_EQ(prompts.local_link->path, root / "c.pdf");
        EXPECT_TRUE(app.pending_opens.empty()) << "nothing opens before the answer";
        follow_pdf_link(app, prompts, from, "b.pdf", {});
        EXPECT_TRUE(app.pending_opens.empty()) << "a link while the card is up does nothing";
        PendingLocalLink record = std::move(*prompts.local_link);
        prompts.local_link.reset();
        answer_remote_link_prompt(app, record, false);
        EXPECT_TRUE(app.pending_opens.empty()) << "Cancel opens nothing";
    }
    follow_pdf_link(app, prompts, from, (root / "c.pdf").string(), {});
    PendingLocalLink record = std::move(*prompts.local_link);
    prompts.local_link.reset();
    answer_remote_link_prompt(app, record, true);
    frames_until_answered();
    ASSERT_EQ(app.tabs.size(), 3u);
    EXPECT_EQ(app.engine.document(app.tabs.back().doc_id)->name(), "c.pdf");
    app.context = nullptr;
    fs::remove_all(root);
}

// Two files side by side: a.pdf links to b.pdf by a named destination, a name b.pdf
// does not know, a page with its view, and a launch; b.pdf keeps "intro" in its Names
// tree (page 3 at 200 %), which the link does not apply: the file keeps its own first view.
struct LinkedPair {
    fs::path root;
    std::string a, b;
    static constexpr std::array<std::array<float, 4>, 4> kRects{{{0, 0, 100, 100}, {100, 0, 200, 100},
                                                                 {200, 0, 300, 100}, {300, 0, 400, 100}}};
    LinkedPair() {
        root = fs::temp_directory_path() / ("zt-open-pair-" + std::to_string(::getpid()));
        fs::create_directories(root);
        a = (root / "a.pdf").string();
        b = (root / "b.pdf").string();
        std::string annots = "/Annots [";
        const std::string actions[] = {"/S /GoToR /F (b.pdf) /D (intro)", "/S /GoToR /F (b.pdf) /D (nowhere)",
                                       "/S /GoToR /F (b.pdf) /D [1 /FitH 300]", "/S /Launch /F (b.pdf)"};
        for (std::size_t i = 0; i < 4; ++i) {
            const auto& r = kRects[i];
            annots += "<< /Type /Annot /Subtype /Link /Rect [" + std::to_string(r[0]) + " " + std::to_string(r[1]) +
                      " " + std::to_string(r[2]) + " " + std::to_string(r[3]) + "] /A << " + actions[i] + " >> >> ";
        }
        annots += "]";
        write(a, pdf_with("", annots, 1));
        write(b, pdf_with("/Names << /Dests << /Names [(intro) [5 0 R /XYZ null null 2]] >> >>"));
    }
    ~LinkedPair() { fs::remove_all(root); }
    static void write(const std::string& path, const base::SharedBytes& bytes) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.view().data()), static_cast<std::streamsize>(bytes.size()));
    }
};

TEST_F(OpeningTest, LinksToAnotherPdfOpenItAtTheirDestination) {
    LinkedPair files;
    app.context = &h.ui();
    ASSERT_TRUE(open_bytes_now(app, "a.pdf", files.a, base::SharedBytes(*base::read_file(files.a)), std::nullopt, true));
    const engine::DocId from = app.tabs.back().doc_id;
    const std::vector<engine::LinkRecord> links = app.engine.document(from)->links();
    ASSERT_EQ(links.size(), 4u);
    Prompts prompts;
    struct Case {
        std::string label;
        std::size_t page;
        canvas::FitMode fit;
        float zoom;
        std::optional<std::string> toast;
    };
    const canvas::ViewOptions d = app.default_view;
    const std::vector<Case> cases = {
        {"named", 0, d.fit, d.zoom, "The linked PDF opened, but its named destination was not applied."},
        {"unknown name", 0, d.fit, d.zoom, "The linked PDF opened, but its named destination was not applied."},
        {"page and view", 1, canvas::FitMode::Width, d.zoom, std::nullopt},
        {"launch", 0, d.fit, d.zoom, std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        app.toast.reset();
        ASSERT_TRUE(links[i].target.file) << c.label;
        follow_pdf_link(app, prompts, from, links[i].target.file->file, links[i].target.file->destination);
        EXPECT_FALSE(prompts.local_link) << c.label << ": a file beside the document opens at once";
        frames_until_answered();
        ASSERT_EQ(app.tabs.size(), i + 2) << c.label;
        const canvas::DocumentTab& tab = app.tabs.back();
        EXPECT_EQ(app.engine.document(tab.doc_id)->name(), "b.pdf") << c.label;
        EXPECT_EQ(tab.scroll_target ? tab.scroll_target->page : 0u, c.page) << c.label;
        EXPECT_EQ(tab.fit, c.fit) << c.label;
        if (c.fit == canvas::FitMode::None) {
            EXPECT_FLOAT_EQ(tab.zoom, c.zoom) << c.label;
        }
        EXPECT_EQ(app.toast, c.toast) << c.label;
    }
    app.context = nullptr;
}

// The destination waits through the password prompt, also after a wrong password.
TEST_F(OpeningTest, ALinkedPdfBehindAPasswordOpensAtItsDestinationOnceUnlocked) {
    if (std::system("command -v qpdf >/dev/null") != 0) GTEST_SKIP() << "needs qpdf";
    LinkedPair files;
    const std::string plain = (files.root / "plain-b.pdf").string();
    fs::rename(files.b, plain);
    ASSERT_EQ(std::system(("qpdf --encrypt user owner 256 -- '" + plain + "' '" + files.b + "'").c_str()), 0);
    app.context = &h.ui();
    ASSERT_TRUE(open_bytes_now(app, "a.pdf", files.a, base::SharedBytes(*base::read_file(files.a)), std::nullopt, true));
    Prompts prompts;
    follow_pdf_link(app, prompts, app.tabs.back().doc_id, "b.pdf", on_page(2));
    frames_until_answered();
    ASSERT_TRUE(app.password_prompt);
    submit_password(app, "wrong");
    frames_until_answered();
    ASSERT_TRUE(app.password_prompt);
    EXPECT_EQ(app.password_prompt->message, "Incorrect password. Try again.");
    submit_password(app, "user");
    frames_until_answered();
    ASSERT_EQ(app.tabs.size(), 2u);
    const canvas::DocumentTab& tab = app.tabs.back();
    EXPECT_EQ(app.engine.document(tab.doc_id)->name(), "b.pdf");
    ASSERT_TRUE(tab.scroll_target);
    EXPECT_EQ(tab.scroll_target->page, 2u);
    EXPECT_FALSE(app.toast);
    app.context = nullptr;
}

// Presses and releases the primary button in the middle of `pdf_rect` on the first page
// the active tab drew.
void click_on_page(OpeningTest& t, std::array<float, 4> pdf_rect) {
    // The whole page in view: a click reaches only what the view shows.
    t.app.tabs[*t.app.active_tab].fit = canvas::FitMode::Page;
    for (int i = 0; i < 5; ++i) t.frame_all();
    const canvas::DocumentTab& tab = t.app.tabs[*t.app.active_tab];
    ASSERT_FALSE(tab.drawn_pages.empty()) << "the page view drew no page";
    const auto& [page, drawn] = tab.drawn_pages.front();
    const std::vector<canvas::PageGeometry> pages =
        app::page_geometries(t.app.engine.document(tab.doc_id)->summary());
    const Rect area = canvas::page_rect_to_screen(drawn, 0, pages, page, pdf_rect);
    const Vec2 centre{(area.min.x + area.max.x) / 2, (area.min.y + area.max.y) / 2};
    t.h.move_to(centre);
    t.frame_all();
    t.h.click(centre);
    for (int i = 0; i < 3; ++i) t.frame_all();
}

// The same links clicked in the page view: press and release on the link's area.
TEST_F(OpeningTest, AClickOnALinkToAnotherPdfOpensItThere) {
    LinkedPair files;
    open_file(app, files.a);
    ASSERT_EQ(app.tabs.size(), 1u);
    click_on_page(*this, LinkedPair::kRects[2]);
    frames_until_answered();
    ASSERT_EQ(app.tabs.size(), 2u);
    const canvas::DocumentTab& opened = app.tabs.back();
    EXPECT_EQ(app.engine.document(opened.doc_id)->name(), "b.pdf");
    // The open may have answered during the click's frames, and a later frame then laid
    // the new tab out and took its target: either way the view goes to the link's page.
    if (opened.scroll_target)
        EXPECT_EQ(opened.scroll_target->page, 1u);
    else
        EXPECT_TRUE(opened.laid_out && opened.current_page == 1u) << "the new tab lost the link's page";
    EXPECT_EQ(opened.fit, canvas::FitMode::Width);
}

TEST_F(OpeningTest, AClickOnALinkToAPageOfTheSameDocumentShowsItWithItsView) {
    ASSERT_TRUE(open_bytes_now(app, "s.pdf", std::nullopt,
                               pdf_with("", "/Annots [<< /Type /Annot /Subtype /Link /Rect [0 0 612 792] "
                                            "/Dest [5 0 R /FitH 400] >>]"),
                               std::nullopt, true));
    click_on_page(*this, {0, 0, 612, 792});
    const canvas::DocumentTab& tab = app.tabs.back();
    EXPECT_EQ(tab.current_page, 2u);
    EXPECT_EQ(tab.fit, canvas::FitMode::Width);
    EXPECT_EQ(app.tabs.size(), 1u);
}

TEST_F(OpeningTest, ToastTextsShowAsTheyAreAndTheLastOneWins) {
    show_error(app, engine::EngineError::no_such_document());
    const std::string first = *app.toast;
    EXPECT_FALSE(first.empty());
    show_error(app, engine::EngineError::unreadable("broken"));
    EXPECT_EQ(app.toast, "the file is not a readable PDF: broken");
    app.toast_start = 5;
    show_error(app, engine::EngineError::unreadable("broken"));
    EXPECT_EQ(app.toast_start, 0);
}

}  // namespace
}  // namespace zantorel::gui::app

namespace zantorel::gui::app {
namespace {

// The dispatcher's permissions request raises the unlock card; the owner password
// typed into it lifts the restrictions and the waiting command runs.
TEST_F(OpeningTest, ARestrictedCommandAsksForTheOwnerPasswordThenRuns) {
    if (!Fixtures::available()) GTEST_SKIP() << "needs qpdf, pdfinfo and the TeX Live documentation";
    request_unlock(app, app.prompt_cards.prompts, std::string("file.print"));
    EXPECT_FALSE(app.prompt_open()) << "no document, no card";
    Fixtures f;
    open_file(app, f.restricted);
    ASSERT_EQ(app.tabs.size(), 1u);
    const engine::DocId id = app.tabs[0].doc_id;
    request_unlock(app, app.prompt_cards.prompts, std::string("file.print"));
    EXPECT_TRUE(app.prompt_open());
    auto answer = [&](const std::string& typed) {
        for (int i = 0; i < 5; ++i) frame_all();
        h.type(typed);
        frame_all();
        h.press(Key::Enter);
        for (int i = 0; i < 4; ++i) frame_all();
    };
    answer("guess");
    if (app.toast && app.toast->find("not available yet") != std::string::npos)
        GTEST_SKIP() << "the engine has no owner upgrade yet";
    EXPECT_TRUE(app.prompt_open()) << "a wrong password asks again";
    EXPECT_TRUE(commands.empty());
    answer("owner");
    EXPECT_FALSE(app.prompt_open());
    EXPECT_FALSE(app.engine.document(id)->has_restrictions());
    EXPECT_EQ(commands, std::vector<std::string>{"file.print"});
}

TEST_F(OpeningTest, TheOwnerPasswordLiftsRestrictions) {
    if (!Fixtures::available()) GTEST_SKIP() << "needs qpdf, pdfinfo and the TeX Live documentation";
    Fixtures f;
    open_file(app, f.restricted);
    ASSERT_EQ(app.tabs.size(), 1u);
    const engine::DocId id = app.tabs[0].doc_id;
    ASSERT_TRUE(app.engine.document(id)->has_restrictions());
    EXPECT_FALSE(submit_unlock(app, id, "restricted.pdf", std::nullopt, std::nullopt));  // Cancel
    const bool again = submit_unlock(app, id, "restricted.pdf", std::string("guess"), std::nullopt);
    if (!again && app.toast && app.toast->find("not available yet") != std::string::npos)
        GTEST_SKIP() << "the engine has no owner upgrade yet";
    EXPECT_TRUE(again);
    EXPECT_FALSE(submit_unlock(app, id, "restricted.pdf", std::string("owner"), std::string("file.print")));
    EXPECT_FALSE(app.engine.document(id)->has_restrictions());
    EXPECT_EQ(commands, std::vector<std::string>{"file.print"});
    // With another tab in front, the lifted restrictions are only reported.
    open_file(app, f.plain);
    EXPECT_FALSE(submit_unlock(app, id, "restricted.pdf", std::string("owner"), std::string("file.print")));
    EXPECT_EQ(app.toast, "Restrictions lifted");
    EXPECT_EQ(commands.size(), 1u);
}

}  // namespace
}  // namespace zantorel::gui::app

namespace zantorel::gui::app {
namespace {

// The password card drawn in the frame: what is typed there reaches the open.
TEST_F(OpeningTest, ThePasswordTypedIntoTheCardOpensTheDocument) {
    if (!Fixtures::available()) GTEST_SKIP() << "needs qpdf, pdfinfo and the TeX Live documentation";
    Fixtures f;
    open_file(app, f.encrypted);
    ASSERT_TRUE(app.password_prompt);
    auto answer = [&](const std::string& typed) {
        for (int i = 0; i < 10; ++i) frame_all();
        h.type(typed);
        frame_all();
        frame_all();
        h.press(Key::Enter);
        frame_all();
        frame_all();
        for (int i = 0; i < 3000 && (!app.pending_opens.empty() || (!app.password_prompt && app.tabs.empty())); ++i) {
            frame_all();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    answer("wrong");
    ASSERT_TRUE(app.password_prompt);
    EXPECT_EQ(app.password_prompt->message, "Incorrect password. Try again.");
    answer("user");
    EXPECT_FALSE(app.password_prompt);
    EXPECT_EQ(app.tabs.size(), 1u);
}

}  // namespace
}  // namespace zantorel::gui::app

namespace zantorel::gui::app {
namespace {

// A one-page letter PDF with one bookmark; `catalog_extra` goes into the catalog.
base::SharedBytes bookmarked_pdf(const std::string& catalog_extra) {
    return engine::testing::make_pdf({"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R " + catalog_extra + " >>",
                                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                                      "<< /Type /Outlines /First 5 0 R /Last 5 0 R /Count 1 >>",
                                      "<< /Title (One) /Parent 4 0 R /Dest [3 0 R /Fit] >>"});
}

// Waits (up to 30 s) until the pool holds a result.
void wait_for_a_result(render::RenderPool& pool) {
    const auto start = std::chrono::steady_clock::now();
    while (pool.queue_state().results == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void app_frame(gui::testing::Harness& h, App& app) {
    h.frame([&](Context& ctx) {
        app.app_logic(ctx);
        app.app_ui(ctx);
    });
}

// Page 1 is held, if at all, at the view's own scale.
void expect_only_the_views_scale_held(const App& app) {
    if (const canvas::CachedRaster* held = app.tabs[0].page_rasters.find(0)) {
        EXPECT_EQ(held->key, app.tabs[0].tile_key) << "only the view's own scale is held";
    }
}

// Whether the first frame that lays out the first tab's page view paints its page exactly.
bool first_laid_out_frame_exact(gui::testing::Harness& h, App& app) {
    for (int i = 0; i < 10 && !app.tabs[0].laid_out; ++i) {
        canvas::frame_counters() = {};
        app_frame(h, app);
    }
    EXPECT_TRUE(app.tabs[0].laid_out);
    expect_only_the_views_scale_held(app);
    return canvas::frame_counters().first_page_exact;
}

// The first laid-out frame paints page 1 exactly where the first page was planned for this
// window. Where it was not, that frame may still be exact, if the view's own raster, asked
// for by the App, came in time for it. Either way no other scale is ever held, and the
// view's own page is painted within the next few seconds.
void expect_first_frames(gui::testing::Harness& h, App& app, bool planned_for_this_window) {
    const bool first_exact = first_laid_out_frame_exact(h, app);
    if (planned_for_this_window) { EXPECT_TRUE(first_exact) << "the planned page is painted by the first frame"; }
    bool exact = first_exact;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20 || (!exact && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)); ++i) {
        canvas::frame_counters() = {};
        app_frame(h, app);
        exact = exact || canvas::frame_counters().first_page_exact;
        expect_only_the_views_scale_held(app);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(exact) << "the view's own page is painted";
}

// The start-up open's first page wish is what the first frames really ask for: the page
// view drawn headless has the foreseen size (the chrome, Tools, the Inspector a bookmarked
// document opens, Read mode's panel), the fit the document asks for, and the wish's scale
// and key bit for bit.
TEST(FirstPageWish, MatchesTheDrawnViewportAndItsFirstRequest) {
    const struct {
        const char* name;
        base::SharedBytes bytes;
        settings::Mode mode;
        bool tools_open;
        float width;  // of the drawn view, 1440 x 920 window
    } cases[] = {
        {"plain", testing::one_page_pdf(), settings::Mode::All, true, 1440 - 48 - 276},
        {"bookmarks open the Inspector", bookmarked_pdf(""), settings::Mode::All, true, 1440 - 48 - 276 - 334},
        {"fit page from the opening action", bookmarked_pdf("/OpenAction [3 0 R /Fit]"), settings::Mode::All, true,
         1440 - 48 - 276 - 334},
        {"Tools closed", testing::one_page_pdf(), settings::Mode::All, false, 1440 - 48},
        {"Read mode with bookmarks shown", bookmarked_pdf("/PageMode /UseOutlines /OpenAction [3 0 R /Fit]"),
         settings::Mode::Read, true, 1440 - 48 - 330},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gui::testing::Harness h;
        App app;
        app.default_mode = c.mode;
        app.dock.settings.workspace_mode = c.mode;
        app.dock.settings.docking_left_open = c.tools_open;
        start_page_view(app, 4096);
        auto doc = engine::prepare_open(app.engine.open_context(),
                                        engine::OpenRequest::file_bytes("doc.pdf", std::nullopt, c.bytes));
        ASSERT_TRUE(doc);
        const FirstViewSnapshot snapshot = first_view_snapshot(app, gui::testing::Harness::display_size, 1);
        const std::optional<render::RasterRequest> wish =
            first_page_wish(snapshot, doc->summary(), initial_view_of(*doc));
        ASSERT_TRUE(wish);
        ASSERT_TRUE(add_document_tab(app, std::move(*doc)));
        std::optional<std::vector<render::RasterRequest>> first_list;
        for (int i = 0; i < 3; ++i) {
            h.frame([&](Context& ctx) {
                app.app_logic(ctx);
                app.app_ui(ctx);
            });
            if (!first_list && !app.tabs[0].submitted.empty()) first_list = app.tabs[0].submitted;
        }
        const canvas::DocumentTab& tab = app.tabs[0];
        EXPECT_EQ(tab.viewport_size.x, c.width);
        EXPECT_EQ(tab.viewport_size.y, 920 - 38 - 48);
        EXPECT_EQ(tab.tile_key, wish->key);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(tab.raster_scale), std::bit_cast<std::uint32_t>(wish->scale));
        ASSERT_TRUE(first_list);
        EXPECT_EQ(std::ranges::count(*first_list, *wish), 1) << "the first list sent asks for the wish";
    }
}

// Declined where the first frame cannot be foreseen: no window size yet, full screen, a
// custom interface size, the workspace rearranged.
TEST(FirstPageWish, IsDeclinedWhereTheFirstFrameIsNotForeseen) {
    App app;
    start_page_view(app, 4096);
    auto doc = engine::prepare_open(app.engine.open_context(),
                                    engine::OpenRequest::file_bytes("doc.pdf", std::nullopt, testing::one_page_pdf()));
    ASSERT_TRUE(doc);
    const organize::InitialView view = initial_view_of(*doc);
    const Vec2 window = gui::testing::Harness::display_size;
    EXPECT_TRUE(first_page_wish(first_view_snapshot(app, window, 1), doc->summary(), view));
    EXPECT_FALSE(first_page_wish(first_view_snapshot(app, {}, 1), doc->summary(), view));
    app.full_screen = true;
    EXPECT_FALSE(first_page_wish(first_view_snapshot(app, window, 1), doc->summary(), view));
    app.full_screen = false;
    app.ui_scale = 1.25f;
    EXPECT_FALSE(first_page_wish(first_view_snapshot(app, window, 1), doc->summary(), view));
    app.ui_scale.reset();
    ASSERT_TRUE(set_panel_open(app.dock.workspace, Panel::Inspector, false));
    EXPECT_FALSE(first_page_wish(first_view_snapshot(app, window, 1), doc->summary(), view));

    FirstPagePlan plan;
    EXPECT_FALSE(plan.wish(doc->summary(), view)) << "no snapshot offered yet";
    plan.offer(first_view_snapshot(App{}, window, 1));
    EXPECT_FALSE(plan.wish(doc->summary(), view)) << "an App without its page view knows no texture limit";
}

}  // namespace
}  // namespace zantorel::gui::app

namespace zantorel::gui::app {
namespace {

// Textures the page view makes, with no renderer behind them.
class PlainTextures final : public canvas::TextureFactory {
public:
    canvas::TextureHandle create(std::string_view, std::uint32_t width, std::uint32_t height,
                                 std::span<const std::uint8_t>) override {
        return std::make_unique<Plain>(width, height);
    }

private:
    class Plain final : public canvas::Texture {
    public:
        using Texture::Texture;
        std::uint64_t toolkit_id() const override { return 1; }
    };
};

// The page view of a headless App, on textures with no renderer behind them.
void start_headless_page_view(App& app) {
    start_page_view(app, 4096);
    app.page_view = std::make_unique<PageViewHost>(std::make_unique<PlainTextures>(), 4096);
}

// The start-up open as the program runs it: the wish answered from the App's snapshot,
// the workers drawing it while the document is read. The first frame paints page 1 from
// that raster when the wish is what it asks for; a wish made for another window size is
// dropped, and no raster at its scale is ever shown.
TEST(FirstPageWish, TheFirstFramePaintsTheEarlyPageOnlyWhenItIsWhatItAsksFor) {
    const struct {
        const char* name;
        Vec2 planned_window;
        bool planned_for_this_window;
    } cases[] = {{"planned for this window", gui::testing::Harness::display_size, true},
                 {"planned for a smaller window", {1000, 640}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gui::testing::Harness h;
        App app;
        start_headless_page_view(app);
        auto plan = std::make_shared<FirstPagePlan>();
        plan->offer(first_view_snapshot(app, c.planned_window, 1));
        std::optional<render::RasterRequest> wished;
        engine::OpenContext context = app.engine.open_context();
        context.early_page = [&](const engine::PageLayout& layout, const organize::InitialView& view) {
            wished = plan->wish(layout, view);
            return wished;
        };
        auto doc = engine::prepare_open(context,
                                        engine::OpenRequest::file_bytes("doc.pdf", std::nullopt, bookmarked_pdf("")));
        ASSERT_TRUE(doc);
        ASSERT_TRUE(wished);
        wait_for_a_result(*doc->render());
        ASSERT_TRUE(add_document_tab(app, std::move(*doc)));
        expect_first_frames(h, app, c.planned_for_this_window);
        EXPECT_EQ(wished->key == app.tabs[0].tile_key, c.planned_for_this_window);
    }
}

// The bookmarked letter PDF written as doc.pdf in a folder of its own under the test's
// temporary folder.
fs::path written_bookmarked_pdf(const std::string& folder_name) {
    const fs::path folder = fs::path(::testing::TempDir()) / folder_name;
    fs::create_directories(folder);
    const fs::path file = folder / "doc.pdf";
    const base::SharedBytes bytes = bookmarked_pdf("");
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
}

// Before the window exists the first view is foreseen from the App's settings and the
// window's size as asked for: the open draws the first page itself, with no plan from the
// App, and the first frame paints it when the window is as foreseen. A view foreseen for
// another window is never shown.
TEST(FirstPageWish, AViewForeseenBeforeTheWindowHasTheOpenDrawTheFirstPage) {
    const fs::path file = written_bookmarked_pdf("foreseen-view");
    const struct {
        const char* name;
        Vec2 asked_window;
        bool planned_for_this_window;
    } cases[] = {{"foreseen for this window", gui::testing::Harness::display_size, true},
                 {"foreseen for a smaller window", {1000, 640}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gui::testing::Harness h;
        App app;  // as its settings make it: no page view, no renderer yet
        EarlyOpen early =
            begin_early_open(file.string(), app.engine.open_context(), foreseen_first_view(app, c.asked_window));
        ASSERT_TRUE(early.result.valid());
        early.result.wait();
        early.taken = early.result.get();
        ASSERT_TRUE(early.taken->opened && *early.taken->opened);
        render::RenderPool* pool = (*early.taken->opened)->render();
        ASSERT_TRUE(pool) << "the open started its render workers on the foreseen page";
        wait_for_a_result(*pool);
        EXPECT_EQ(pool->queue_state().results, 1u);

        start_headless_page_view(app);
        open_early_file(app, std::move(early), gui::testing::Harness::display_size, 1);
        ASSERT_EQ(app.tabs.size(), 1u);
        expect_first_frames(h, app, c.planned_for_this_window);
    }
}

// A short start file is opened before the App is there, so its open found no plan to ask
// for its first page: the App asks for it itself as soon as it knows the first frame's
// view, and the first frame paints it. A plan for another window is never shown.
TEST(FirstPageWish, AnOpenEndedBeforeThePlanStillHasItsPageForTheFirstFrame) {
    const fs::path file = written_bookmarked_pdf("early-plan");
    const struct {
        const char* name;
        std::optional<Vec2> planned_window;
        bool planned_for_this_window;
    } cases[] = {{"planned for this window", gui::testing::Harness::display_size, true},
                 {"not planned", std::nullopt, false},
                 {"planned for a smaller window", Vec2{1000, 640}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gui::testing::Harness h;
        App app;
        start_headless_page_view(app);
        EarlyOpen early = begin_early_open(file.string(), app.engine.open_context());
        ASSERT_TRUE(early.result.valid());
        early.result.wait();
        if (c.planned_window) {
            plan_early_first_page(app, early, *c.planned_window, 1);
            ASSERT_TRUE(early.taken && early.taken->opened && *early.taken->opened);
            render::RenderPool* pool = (*early.taken->opened)->render();
            ASSERT_TRUE(pool);
            wait_for_a_result(*pool);
            EXPECT_EQ(pool->queue_state().results, 1u);
        }
        open_early_file(app, std::move(early), gui::testing::Harness::display_size, 1);
        ASSERT_EQ(app.tabs.size(), 1u);
        expect_first_frames(h, app, c.planned_for_this_window);
    }
}

}  // namespace
}  // namespace zantorel::gui::app

namespace zantorel::gui::app {
namespace {

// The documents a second-document dialog offers: every other tab's, in tab order, while
// the engine holds it; a tab whose document was closed in the engine is left out.
TEST(OtherOpenDocuments, EveryOtherTabWhoseDocumentIsStillOpen) {
    App app;
    const std::size_t first = testing::add_tab(app, "first.pdf");
    const engine::DocId only = app.tabs[first].doc_id;
    EXPECT_TRUE(other_open_documents(app.tabs, only, app.engine).empty()) << "only the given tab is open";
    testing::add_tab(app, "second.pdf");
    testing::add_tab(app, "third.pdf");
    testing::add_tab(app, "fourth.pdf");
    using Offered = std::vector<std::pair<engine::DocId, std::string>>;
    EXPECT_EQ(other_open_documents(app.tabs, only, app.engine),
              (Offered{{app.tabs[1].doc_id, "second.pdf"}, {app.tabs[2].doc_id, "third.pdf"}, {app.tabs[3].doc_id, "fourth.pdf"}}));
    app.engine.close_document(app.tabs[2].doc_id);
    EXPECT_EQ(other_open_documents(app.tabs, app.tabs[3].doc_id, app.engine),
              (Offered{{only, "first.pdf"}, {app.tabs[1].doc_id, "second.pdf"}}));
}

}  // namespace
}  // namespace zantorel::gui::app
