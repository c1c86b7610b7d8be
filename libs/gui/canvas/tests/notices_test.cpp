// The bars above the pages: which one shows, its message and buttons, and the request
// a click leaves.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "page_view_fixture.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/canvas/notices.hpp"

namespace zantorel::gui::canvas {
namespace {

using Kind = NoticeRequest::Kind;

DocumentTab plain_tab() { return DocumentTab(DocId{1}, testing::uniform_pages(1, 612, 792), ViewOptions{}); }

std::string message_of(const NoticeFacts& f) {
    const auto n = choose_notice(f);
    return n ? n->message : "";
}

TEST(NoticeChain, FirstMatchWins) {
    NoticeFacts f;
    EXPECT_FALSE(choose_notice(f));
    f.first_notice = "Line one\nline two\xE2\x80\xAE reversed";
    EXPECT_EQ(message_of(f), "Line one line two reversed");
    EXPECT_EQ(choose_notice(f)->icon, "triangle-alert");
    f.repaired = true;
    EXPECT_EQ(choose_notice(f)->icon, "bandage");
    f.field_count = 3;
    f.has_non_button_field = true;
    EXPECT_EQ(message_of(f), "This document contains 3 interactive form fields.");
    EXPECT_TRUE(choose_notice(f)->show_highlight_toggle);
    f.xfa_form = XfaForm::Dynamic;
    EXPECT_EQ(choose_notice(f)->icon, "triangle-alert");
    EXPECT_FALSE(choose_notice(f)->show_highlight_toggle);
    f.xfa_form = XfaForm::Static;
    EXPECT_TRUE(choose_notice(f)->show_highlight_toggle);
    f.xfa_layout = XfaLayoutFacts{{"a", "b\nc"}, 2, 5};
    EXPECT_EQ(message_of(f), "Dynamic XFA form laid out from its template: 2 pages, 5 fields. a; b c.");
    f.xfa_layout = XfaLayoutFacts{{}, 1, 1};
    EXPECT_EQ(message_of(f), "Dynamic XFA form laid out from its template: 1 page, 1 field.");
    f.secured = true;
    EXPECT_EQ(choose_notice(f)->icon, "lock");
    f.scripts_stopped = true;
    EXPECT_EQ(message_of(f),
              "This form's scripts are turned off because one ran too long. Reopen the document to run them again.");
    EXPECT_TRUE(choose_notice(f)->show_highlight_toggle);
}

TEST(NoticeChain, PushButtonsAloneMakeNoFieldsNotice) {
    NoticeFacts f;
    f.field_count = 2;
    EXPECT_FALSE(choose_notice(f));
}

TEST(BarChoice, FileChangedThenSignatureThenNoticeUnlessDismissed) {
    DocumentTab tab = plain_tab();
    NoticeFacts f;
    f.secured = true;
    f.signature = SignatureStatus{"badge-check", "Certified by {by}", Color32::rgb(20, 115, 230), "Ann"};
    f.file_changed = true;
    EXPECT_EQ(choose_document_bar(f, tab, {}).kind, DocumentBarKind::FileChanged);
    f.file_changed = false;
    const DocumentBarChoice signed_bar = choose_document_bar(f, tab, {});
    EXPECT_EQ(signed_bar.kind, DocumentBarKind::Signature);
    EXPECT_EQ(signed_bar.signature->message, "Certified by Ann");
    EXPECT_FALSE(signed_bar.notice);
    f.signature.reset();
    EXPECT_EQ(choose_document_bar(f, tab, {}).kind, DocumentBarKind::Notice);
    f.notices_dismissed = true;
    EXPECT_EQ(choose_document_bar(f, tab, {}).kind, DocumentBarKind::None);
}

std::vector<BarButton> buttons_of(const NoticeBar& bar) {
    std::vector<BarButton> out;
    for (const BarButtonSpec& b : notice_bar_buttons(bar)) out.push_back(b.button);
    return out;
}

TEST(NoticeBarButtons, WhichButtonsShow) {
    using B = BarButton;
    struct Case {
        const char* name;
        NoticeBar bar;
        std::vector<BarButton> buttons;
    };
    const Case cases[] = {
        {"plain", NoticeBar{}, {B::Dismiss}},
        {"secured, not restricted", NoticeBar{.secured = true}, {B::Dismiss, B::SecuritySettings}},
        {"secured and restricted", NoticeBar{.secured = true, .restricted = true},
         {B::Dismiss, B::SecuritySettings, B::Unlock}},
        {"repaired and secured: no details", NoticeBar{.secured = true, .repaired = true},
         {B::Dismiss, B::SecuritySettings}},
        {"repaired with an XFA layout: no details", NoticeBar{.repaired = true, .has_xfa_layout = true}, {B::Dismiss}},
        {"fields and repaired", NoticeBar{.show_highlight_toggle = true, .repaired = true},
         {B::Dismiss, B::HighlightFields, B::Details}},
        {"scripts stopped and secured",
         NoticeBar{.show_highlight_toggle = true, .show_console_button = true, .secured = true},
         {B::Dismiss, B::HighlightFields, B::Console, B::SecuritySettings}},
    };
    for (const Case& c : cases) EXPECT_EQ(buttons_of(c.bar), c.buttons) << c.name;
}

TEST(NoticeBarButtons, TheToggleFlipsAndEachClickSetsOnlyItsRequest) {
    NoticeBar bar{.highlight_fields = true, .show_highlight_toggle = true, .repaired = true};
    EXPECT_EQ(notice_bar_buttons(bar)[1], (BarButtonSpec{BarButton::HighlightFields, "Hide field highlights", true}));
    press_notice_button(bar, BarButton::HighlightFields);
    EXPECT_FALSE(bar.highlight_fields);
    EXPECT_EQ(bar.highlight_choice, false);
    EXPECT_EQ(notice_bar_buttons(bar)[1], (BarButtonSpec{BarButton::HighlightFields, "Highlight fields", false}));
    EXPECT_FALSE(bar.details_requested);
    EXPECT_EQ(notice_bar_request(bar), (NoticeRequest{Kind::HighlightFields, false}));
    press_notice_button(bar, BarButton::Details);
    EXPECT_EQ(notice_bar_request(bar), (NoticeRequest{Kind::PropertiesAdvanced}));
}

TEST(NoticeBarButtons, RequestsInTheirOrder) {
    NoticeBar bar;
    bar.highlight_choice = true;
    bar.security_requested = true;
    EXPECT_EQ(notice_bar_request(bar)->kind, Kind::PropertiesSecurity);
    bar.unlock_requested = true;
    EXPECT_EQ(notice_bar_request(bar)->kind, Kind::Unlock);
    bar.console_requested = true;
    EXPECT_EQ(notice_bar_request(bar)->kind, Kind::JsConsole);
    bar.details_requested = true;
    EXPECT_EQ(notice_bar_request(bar)->kind, Kind::PropertiesAdvanced);
    EXPECT_FALSE(notice_bar_request(NoticeBar{}));
}

// Encrypted copies of a real PDF made by qpdf, read through the engine.
class SecuredDocument : public ::testing::Test {
protected:
    static constexpr const char* kSource = "/usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf";
    std::filesystem::path path_ = std::filesystem::temp_directory_path() /
                                  ("zt_canvas_" + std::to_string(::getpid()) + "_secured.pdf");
    void TearDown() override { std::filesystem::remove(path_); }

    std::optional<NoticeFacts> facts(const std::string& modify, const std::optional<std::string>& password) {
        const std::string command = "qpdf --encrypt user owner 256 --modify=" + modify + " -- " + kSource + " " +
                                    path_.string() + " 2>/dev/null";
        if (std::system(command.c_str()) != 0) return std::nullopt;
        auto bytes = base::read_file(path_.string());
        if (!bytes) return std::nullopt;
        engine::Engine engine;
        auto id = engine.open(engine::OpenRequest::file_bytes("secured.pdf", path_.string(), base::SharedBytes(std::move(*bytes)), password));
        if (!id) return std::nullopt;
        return notice_facts(plain_tab(), *engine.document(*id), std::nullopt);
    }
};

TEST_F(SecuredDocument, SecuredUnlessOpenedWithTheOwnerPassword) {
    if (!std::filesystem::exists(kSource)) GTEST_SKIP() << kSource << " is not installed";
    auto restricted = facts("none", "user");
    ASSERT_TRUE(restricted);
    EXPECT_TRUE(restricted->secured);
    EXPECT_TRUE(restricted->restricted);
    EXPECT_FALSE(restricted->repaired);
    auto owner = facts("none", "owner");
    ASSERT_TRUE(owner);
    EXPECT_FALSE(owner->secured);
    EXPECT_FALSE(owner->restricted);
    auto open = facts("all", "user");
    ASSERT_TRUE(open);
    EXPECT_FALSE(open->secured);
}

// A dynamic XFA form whose initialize script fills its one field: the layout notice
// also tells what opening changed.
std::string scripted_xfa_form() {
    const std::string xfa =
        "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\">"
        "<subform name=\"form1\" layout=\"tb\"><pageSet><pageArea name=\"P\"><contentArea x=\"0.5in\" y=\"0.5in\" "
        "w=\"7.5in\" h=\"10in\"/><medium stock=\"letter\"/></pageArea></pageSet><field name=\"Name\" w=\"3in\" "
        "h=\"0.3in\"><ui><textEdit/></ui><event activity=\"initialize\"><script "
        "contentType=\"application/x-javascript\">this.rawValue = \"Init\";</script></event></field></subform>"
        "</template><xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data><form1/></xfa:data>"
        "</xfa:datasets></xdp:xdp>";
    const std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] /XFA 4 0 R >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /Length " + std::to_string(xfa.size()) + " >>\nstream\n" + xfa + "\nendstream"};
    std::string pdf = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

TEST(Notices, TheLayoutNoticeTellsWhatTheFormsScriptsChangedOnOpening) {
    engine::Engine engine;
    auto id = engine.open(engine::OpenRequest::file_bytes("form.pdf", std::nullopt,
                                                          base::SharedBytes::copy_of(scripted_xfa_form()), std::nullopt));
    ASSERT_TRUE(id);
    const NoticeFacts f = notice_facts(plain_tab(), *engine.document(*id), std::nullopt);
    EXPECT_EQ(message_of(f),
              "Dynamic XFA form laid out from its template: 1 page, 1 field. This form's scripts changed it on opening "
              "(1 field value); saving keeps those changes.");
}

}  // namespace
}  // namespace zantorel::gui::canvas
