// Document Properties on real documents: the edits of its working copies applied as
// one batch, saved, and read back by qpdf and pdfinfo; and the facts the tabs show
// against pdfinfo and qpdf for a texlive document and its encrypted copies.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "engine_fixture.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/dialogs/document_properties.hpp"
#include "zantorel/gui/dialogs/tool_dialog.hpp"
#include "zantorel/gui/dialogs/tool_dialog_view.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui {
namespace {

namespace et = engine::testing;

base::SharedBytes five_pages(const std::string& catalog_extra = {}) {
    std::string kids;
    std::vector<std::string> bodies{"<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>", ""};
    for (int i = 0; i < 5; ++i) {
        kids += std::to_string(3 + i) + " 0 R ";
        bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    }
    bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 5 >>";
    return et::make_pdf(bodies);
}

struct Properties : ::testing::Test {
    engine::Engine engine;
    et::TempDir dir;

    engine::DocId open(const base::SharedBytes& bytes) {
        auto opened = engine::prepare_open(engine.open_context(),
                                           engine::OpenRequest::file_bytes("doc.pdf", std::nullopt, bytes, std::nullopt));
        EXPECT_TRUE(opened) << opened.error().message();
        return engine.add_document(std::move(*opened));
    }
    // OK of the dialog: the edits of the copies, applied as the host applies them.
    void ok(engine::DocId id, const DescriptionFields& description, const organize::InitialView& view) {
        const auto edits = document_properties_edits(engine.document(id), description, InitialViewCopy{id, view});
        ASSERT_TRUE(edits);
        ASSERT_FALSE(edits->empty());
        ASSERT_TRUE(engine.apply_edit(id, engine::edits::Batch{"Change document properties", *edits}));
    }
    std::string saved(engine::DocId id, const std::string& name) {
        auto bytes = et::save_after_edit(engine, id);
        EXPECT_TRUE(bytes) << bytes.error().message();
        const std::filesystem::path path = dir.file(name);
        if (bytes) et::write_file(path, *bytes);
        return path.string();
    }
    static std::string root_json(const std::string& path) {
        std::string json = et::run_command("qpdf --json --json-key=qpdf '" + path + "'").output;
        std::erase_if(json, [](char c) { return c == ' ' || c == '\n'; });
        return json;
    }
};

TEST_F(Properties, InitialViewAndDescriptionAreWrittenAsOneChange) {
    const engine::DocId id = open(five_pages());
    const engine::OpenDocument* doc = engine.document(id);
    DescriptionFields description{id, {"Quarterly report", "", "", "pdf, test"}};
    organize::InitialView view = engine::organizer_initial_view(doc->initial_view());
    view.open_page = 2;
    view.open_zoom = organize::OpenZoom{organize::OpenZoom::Kind::FitWidth, 100};
    view.page_layout = organize::PageLayout::TwoPageLeft;
    view.page_mode = organize::PageMode::UseOutlines;
    view.full_screen = true;
    view.hide_toolbar = true;
    ok(id, description, view);
    EXPECT_EQ(doc->last_undo_label(), std::optional<std::string_view>("Change document properties"));

    const std::string path = saved(id, "view.pdf");
    EXPECT_EQ(et::run_command("qpdf --check '" + path + "'").status, 0);
    const std::string info = et::run_command("pdfinfo '" + path + "'").output;
    EXPECT_NE(info.find("Title:           Quarterly report"), std::string::npos) << info;
    EXPECT_NE(info.find("Keywords:        pdf, test"), std::string::npos) << info;
    const std::string json = root_json(path);
    for (const char* entry : {R"("/PageLayout":"/TwoPageLeft")", R"("/PageMode":"/FullScreen")",
                              R"("/ViewerPreferences":{"/HideToolbar":true})", R"("/FitH",null])"})
        EXPECT_NE(json.find(entry), std::string::npos) << entry << "\n" << json;
    // The destination names the third page: the Kids' third reference.
    EXPECT_NE(json.find(R"("/OpenAction":["50R","/FitH",null])"), std::string::npos) << json;

    // Read back, full screen is on and the navigation tab is the page only; a Title
    // that differs only by blanks and an unchanged view make no edit.
    const organize::InitialView shown = engine::organizer_initial_view(doc->initial_view());
    EXPECT_TRUE(shown.full_screen);
    EXPECT_EQ(shown.page_mode, organize::PageMode::UseNone);
    EXPECT_EQ(shown.open_page, 2u);
    const auto none = document_properties_edits(doc, DescriptionFields{id, {" Quarterly report ", "", "", "pdf, test"}},
                                                InitialViewCopy{id, shown});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST_F(Properties, ALanguageChangeKeepsAnOpeningScriptAndAPosition) {
    for (const std::string action : {"<< /S /JavaScript /JS (app.alert\\(1\\)) >>", "[4 0 R /XYZ 40 700 1.25]"}) {
        const engine::DocId id = open(five_pages("/OpenAction " + action));
        const engine::OpenDocument* doc = engine.document(id);
        organize::InitialView view = engine::organizer_initial_view(doc->initial_view());
        if (action.starts_with("[")) {
            EXPECT_EQ(view.open_zoom.kind, organize::OpenZoom::Kind::Percent);
            EXPECT_EQ(magnification_label(view.open_zoom), "125%");
        }
        view.lang = "de-DE";
        ok(id, DescriptionFields{id, {}}, view);
        const std::string json = root_json(saved(id, "lang.pdf"));
        EXPECT_NE(json.find(R"("/Lang":"u:de-DE")"), std::string::npos) << json;
        if (action.starts_with("<<")) {
            EXPECT_NE(json.find(R"("/S":"/JavaScript")"), std::string::npos) << json;
        } else {
            EXPECT_NE(json.find(R"("/OpenAction":["40R","/XYZ",40,700,1.25])"), std::string::npos) << json;
        }
    }
}

TEST_F(Properties, TheTabsShowWhatPdfinfoAndQpdfSayOfATexliveDocument) {
    const std::string source = "/usr/share/doc/texlive-doc/latex/pdfmanagement-testphase/l3pdffield-textfield.pdf";
    if (!std::filesystem::exists(source)) GTEST_SKIP() << source;
    const base::SharedBytes bytes = et::read_bytes(source);
    const std::string info = et::run_command("pdfinfo '" + source + "'").output;
    const auto info_line = [&](const std::string& key) {
        const std::size_t at = info.find(key + ":");
        if (at == std::string::npos) return std::string();
        std::string line = info.substr(at + key.size() + 1, info.find('\n', at) - at - key.size() - 1);
        return std::string(base::trim_white_space(line));
    };
    const engine::DocId id = open(bytes);
    const engine::OpenDocument* doc = engine.document(id);
    const std::vector<PropertyRow> described = description_info_rows(doc->summary());
    EXPECT_EQ(described[0].value, info_line("Title"));
    EXPECT_EQ(described[4].value, info_line("Creator"));
    EXPECT_EQ(described[5].value, info_line("Producer"));
    const std::vector<PropertyRow> facts = advanced_fact_rows(*doc, settings::Unit::Points);
    const auto fact = [&](std::string_view label) {
        for (const PropertyRow& r : facts)
            if (r.label == label) return r.value;
        return std::string("?");
    };
    EXPECT_EQ(fact("PDF version"), info_line("PDF version"));
    EXPECT_EQ(fact("Number of pages"), info_line("Pages"));
    const auto lower = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    EXPECT_EQ(lower(fact("Tagged PDF")), info_line("Tagged"));
    EXPECT_EQ(lower(fact("JavaScript")), info_line("JavaScript"));
    EXPECT_NE(info_line("File size").find(std::to_string(bytes.size())), std::string::npos);
    EXPECT_NE(fact("File size").find("(" + std::to_string(bytes.size()) + " bytes)"), std::string::npos);
    // pdfinfo: "Page size: 595.276 x 841.89 pts (A4)".
    const std::string size = info_line("Page size");
    const double w = std::stod(size), h = std::stod(size.substr(size.find('x') + 1));
    EXPECT_EQ(fact("Page size"), page_size_text(w, h, settings::Unit::Points));
    // The fonts by name are those pdffonts lists (it lists each font object, and two
    // objects may carry one name).
    const std::string fonts =
        et::run_command("pdffonts '" + source + "' | tail -n +3 | awk '{print $1}' | sort -u | wc -l").output;
    EXPECT_EQ(font_rows(doc->summary()).size(), std::stoul(fonts));

    // Encrypted copies: the method and the permissions qpdf reports.
    ASSERT_TRUE(et::have_tool("qpdf"));
    struct Copy {
        std::string args;
        std::string password;
        std::string printing, changing;
        std::string opened;
    };
    const Copy copies[] = {
        {"--print=low", "user", "Low resolution", "Allowed", "User password"},
        {"--modify=none", "user", "High resolution", "Not allowed", "User password"},
        {"--modify=none", "owner", "High resolution", "Allowed", "Owner password (no restrictions apply)"},
    };
    for (const Copy& c : copies) {
        const std::string in = dir.file("plain.pdf").string(), out = dir.file("locked.pdf").string();
        et::write_file(in, bytes);
        ASSERT_EQ(et::run_command("qpdf --encrypt user owner 256 " + c.args + " -- '" + in + "' '" + out + "'").status, 0);
        auto opened = engine::prepare_open(engine.open_context(), engine::OpenRequest::file(out, c.password));
        ASSERT_TRUE(opened) << opened.error().message();
        const engine::DocId locked = engine.add_document(std::move(*opened));
        const auto summary = engine.document(locked)->security_summary();
        ASSERT_TRUE(summary) << c.args;
        const std::vector<PropertyRow> rows = security_rows(summary);
        const std::string shown = et::run_command("qpdf --password=" + c.password + " --show-encryption '" + out + "'").output;
        EXPECT_NE(shown.find(c.args == "--print=low" ? "print high resolution: not allowed" : "modify other: not allowed"),
                  std::string::npos) << shown;
        EXPECT_EQ(rows[2].value, c.opened) << c.args << " " << c.password;
        const std::vector<PropertyRow> permissions = permission_rows({summary->permissions, summary->owner});
        EXPECT_EQ(permissions[0].value, c.printing) << c.args << " " << c.password;
        EXPECT_EQ(permissions[1].value, c.changing) << c.args << " " << c.password;
        engine.close_document(locked);
    }
}

// The dialog as drawn over an open document: the tabs' rows, the units, the tab row's
// request and the OK button once a copy differs.
TEST_F(Properties, TheDrawnTabsShowTheirRowsAndRequestTheirSwitch) {
    const engine::DocId id = open(five_pages());
    const engine::OpenDocument* doc = engine.document(id);
    testing::Harness h;
    set_access_output(h.ui(), true);
    ToolDialogStates states;
    ExtractOptions extract;
    states.description = DescriptionFields{id, {"", "", "", ""}};
    states.initial_view = InitialViewCopy{id, engine::organizer_initial_view(doc->initial_view())};
    DialogDocument shown{doc->name(), doc->summary().page_count(), {}, 0, {}};
    std::optional<DialogRequests> last;
    const auto draw = [&](settings::PropertiesPage page, settings::Unit unit, bool changed = false) {
        for (int i = 0; i < 3; ++i)
            h.frame([&](Context& ctx) {
                ToolDialogInput in{states, extract};
                in.tab_active = true;
                in.document = &shown;
                in.open_document = doc;
                in.units = unit;
                in.properties_changed = changed;
                DialogRequests r(DialogRef{Dialog::Properties, page});
                show_tool_dialog(ctx, in, r);
                last = std::move(r);
            });
    };
    const auto has = [&](std::string_view label, WidgetRole role) {
        for (const auto& [wid, w] : access_tree(h.ui())->nodes)
            if (w.role == role && w.label == label) return true;
        return false;
    };
    draw(settings::PropertiesPage::Advanced, settings::Unit::Inches);
    EXPECT_TRUE(has("8.50 × 11.00 in", WidgetRole::Label));
    EXPECT_TRUE(has("Left Edge", WidgetRole::RadioButton));
    EXPECT_TRUE(has("None", WidgetRole::Label));  // no repairs
    EXPECT_TRUE(has("Close", WidgetRole::Button));
    draw(settings::PropertiesPage::Advanced, settings::Unit::Millimetres);
    EXPECT_TRUE(has("215.9 × 279.4 mm", WidgetRole::Label));

    draw(settings::PropertiesPage::Security, settings::Unit::Inches);
    EXPECT_TRUE(has("No security", WidgetRole::Label));
    EXPECT_TRUE(has("Protect using password…", WidgetRole::Button));

    draw(settings::PropertiesPage::InitialView, settings::Unit::Inches, true);
    EXPECT_TRUE(has("Hide toolbars", WidgetRole::Checkbox));
    EXPECT_TRUE(has("File Name", WidgetRole::SelectableLabel));
    EXPECT_TRUE(has("OK", WidgetRole::Button));

    // A click on a tab asks for it; the host shows it from the next frame.
    const AccessTree* tree = access_tree(h.ui());
    std::optional<Vec2> fonts;
    for (const auto& [wid, w] : tree->nodes)
        if (w.label == "Fonts" && tree->places.contains(wid) && tree->places.at(wid).bounds) {
            const Rect r = *tree->places.at(wid).bounds;
            fonts = Vec2{(r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2};
        }
    ASSERT_TRUE(fonts);
    h.click(*fonts);
    bool asked = false;
    for (int i = 0; i < 2; ++i)
        h.frame([&](Context& ctx) {
            ToolDialogInput in{states, extract};
            in.tab_active = true;
            in.document = &shown;
            in.open_document = doc;
            DialogRequests r(DialogRef{Dialog::Properties, settings::PropertiesPage::InitialView});
            show_tool_dialog(ctx, in, r);
            asked = asked || r.next_dialog == DialogRef{Dialog::Properties, settings::PropertiesPage::Fonts};
        });
    EXPECT_TRUE(asked);
}

}  // namespace
}  // namespace zantorel::gui
