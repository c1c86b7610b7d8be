// Real documents: outlines and page labels against qpdf --json, fonts against
// pdffonts, embedded files against pdfdetach.
#include <nlohmann/json.hpp>

#include <map>
#include <set>

#include "inspect_fixture.hpp"
#include "zantorel/base/regex.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/render/attachments.hpp"
#include "zantorel/render/layout_load.hpp"

using namespace zt_inspect_test;
using json = nlohmann::json;

namespace {

const char* kCorpus[] = {
    "/usr/share/doc/texlive-doc/latex/tikz-optics/tikz-optics.pdf",
    "/usr/share/doc/texlive-doc/latex/mathspic/mathsPICmanual.pdf",
    "/usr/share/doc/texlive-doc/latex/tikzpfeile/tikzpfeile.pdf",
    "/usr/share/doc/texlive-doc/latex/pgfplots/pgfplotstodo.pdf",
    "/usr/share/doc/texlive-doc/latex/attachfile2/attachfile2.pdf",
};

std::string trim(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

// qpdf's JSON strings: "u:text" for text strings, "/Name" for names.
std::string qpdf_text(const json& v) {
    std::string s = v.get<std::string>();
    if (s.starts_with("u:")) return s.substr(2);
    if (s.starts_with("/")) return s.substr(1);
    return s;
}

void compare_outline(const json& expected, const std::vector<OutlineItem>& items, const std::string& where) {
    ASSERT_EQ(items.size(), expected.size()) << where;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const json& e = expected[i];
        EXPECT_EQ(items[i].title, trim(e.value("title", std::string()))) << where << " #" << i;
        if (e.contains("destpageposfrom1") && e["destpageposfrom1"].is_number()) {
            EXPECT_EQ(items[i].page, e["destpageposfrom1"].get<std::uint64_t>() - 1) << where << " #" << i;
        }
        compare_outline(e.value("kids", json::array()), items[i].children, where + "/" + std::to_string(i));
    }
}

// Labels as the number tree entries say, computed independently of the inspector.
std::vector<std::string> expected_labels(const json& ranges, std::size_t pages) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < pages; ++i) {
        const json* range = nullptr;
        for (const auto& r : ranges)
            if (r["index"].get<std::size_t>() <= i) range = &r;
        if (!range) {
            out.push_back(std::to_string(i + 1));
            continue;
        }
        const json& label = (*range)["label"];
        std::string prefix = label.contains("/P") ? trim(qpdf_text(label["/P"])) : "";
        std::uint64_t n = i - (*range)["index"].get<std::size_t>() + label.value("/St", 1);
        std::string style = label.contains("/S") ? qpdf_text(label["/S"]) : "";
        std::string num;
        if (style == "D") num = std::to_string(n);
        if (style == "r" || style == "R") num = *zantorel::cos::to_roman(n, 1024);
        if (style == "a" || style == "A") num = *zantorel::cos::page_label_letters(n, 1024);
        if (style == "R" || style == "A")
            for (char& c : num) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::string l = prefix + num;
        out.push_back(l.empty() ? std::to_string(i + 1) : l);
    }
    return out;
}

TEST(InspectCorpus, AgreesWithOutsideTools) {
    if (!have_tool("qpdf") || !have_tool("pdffonts") || !have_tool("pdfdetach")) GTEST_SKIP() << "tools missing";
    int checked = 0;
    for (const char* file : kCorpus) {
        if (!std::filesystem::exists(file)) continue;
        SCOPED_TRACE(file);
        auto bytes = base::SharedBytes::copy_of(std::string_view(read_file(file)));
        auto summary = load_page_layout(bytes, std::nullopt);
        ASSERT_TRUE(summary) << summary.error().message();
        EXPECT_TRUE(summary->warnings.empty()) << summary->warnings[0];

        auto qj = tool_output(std::string("qpdf --json --json-key=outlines --json-key=pagelabels '") + file + "'");
        ASSERT_TRUE(qj);
        json q = json::parse(*qj);
        compare_outline(q["outlines"], summary->outline, "outline");
        std::vector<std::string> labels;
        for (const auto& p : summary->pages) labels.push_back(p.label);
        EXPECT_EQ(labels, expected_labels(q["pagelabels"], summary->pages.size()));

        // Fonts: every listed font appears in pdffonts with the same embedding.
        auto pf = tool_output(std::string("pdffonts '") + file + "'");
        ASSERT_TRUE(pf);
        std::set<std::pair<std::string, bool>> theirs;
        std::istringstream lines(*pf);
        std::string line;
        std::regex row(R"(^(\S+)\s+.*\s(yes|no)\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+\s*$)");
        while (std::getline(lines, line)) {
            std::smatch m;
            if (!std::regex_match(line, m, row)) continue;
            std::string name = m[1];
            if (name == "[none]") name = "(unnamed)";
            if (name.size() >= 8 && name[6] == '+') name = name.substr(7);
            theirs.emplace(name, m[2] == "yes");
        }
        EXPECT_FALSE(summary->fonts.empty());
        for (const auto& f : summary->fonts)
            EXPECT_TRUE(theirs.contains({f.name, f.embedded})) << f.name << " embedded=" << f.embedded;

        // Embedded files: byte-equal to pdfdetach -saveall.
        auto dir = temp_dir("corpus");
        ASSERT_TRUE(tool_output("pdfdetach -saveall -o " + dir.string() + " '" + file + "'"));
        auto listed = tool_output(std::string("pdfdetach -list '") + file + "'");
        ASSERT_TRUE(listed);
        EXPECT_EQ(std::to_string(summary->attachments.size()) + " embedded files",
                  listed->substr(0, listed->find('\n')));
        for (const auto& a : summary->attachments) {
            auto content = extract_attachment(bytes, std::nullopt, a);
            ASSERT_TRUE(content) << content.error();
            auto saved = dir / attachment_file_name(a.name);
            ASSERT_TRUE(std::filesystem::exists(saved)) << saved;
            EXPECT_EQ(std::string(content->begin(), content->end()), read_file(saved)) << a.name;
        }
        std::filesystem::remove_all(dir);
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "no corpus files";
}

}  // namespace

namespace {

// Form fields against qpdf's AcroForm listing (qpdf lists one entry per widget).
TEST(InspectCorpus, FormFieldsAgreeWithQpdf) {
    if (!have_tool("qpdf")) GTEST_SKIP() << "qpdf missing";
    const std::string dir = "/usr/share/doc/texlive-doc/latex/pdfmanagement-testphase/";
    const char* files[] = {"l3pdffield-radiobutton.pdf", "l3pdffield-textfield.pdf", "l3pdffield-checkbox.pdf",
                           "l3pdffield-action.pdf", "l3pdffield-pushbutton.pdf", "l3pdffield-choice.pdf"};
    int checked = 0;
    for (const char* name : files) {
        const std::string file = dir + name;
        if (!std::filesystem::exists(file)) continue;
        SCOPED_TRACE(file);
        auto bytes = base::SharedBytes::copy_of(std::string_view(read_file(file)));
        auto summary = load_page_layout(bytes, std::nullopt);
        ASSERT_TRUE(summary) << summary.error().message();
        auto qj = tool_output("qpdf --json --json-key=acroform '" + file + "'");
        ASSERT_TRUE(qj);
        json q = json::parse(*qj);
        std::map<std::string, const json*> first_widget;
        for (const auto& f : q["acroform"]["fields"]) first_widget.try_emplace(f["fullname"].get<std::string>(), &f);
        std::set<std::string> ours;
        for (const auto& f : summary->fields) {
            ours.insert(f.name);
            auto it = first_widget.find(f.name);
            ASSERT_NE(it, first_widget.end()) << f.name;
            const json& w = *it->second;
            ListedFieldKind kind = ListedFieldKind::Other;
            const std::string type = w["fieldtype"].is_string() ? w["fieldtype"].get<std::string>() : "";
            const std::int64_t flags = w["fieldflags"].get<std::int64_t>();
            if (w["istext"].get<bool>()) kind = ListedFieldKind::TextField;
            else if (w["isradiobutton"].get<bool>()) kind = ListedFieldKind::RadioButton;
            else if (w["ischeckbox"].get<bool>()) kind = ListedFieldKind::CheckBox;
            else if (type == "/Btn") kind = ListedFieldKind::Button;
            else if (w["ischoice"].get<bool>()) kind = (flags & 0x20000) ? ListedFieldKind::Dropdown : ListedFieldKind::ListBox;
            else if (type == "/Sig") kind = ListedFieldKind::Signature;
            EXPECT_EQ(f.kind, kind) << f.name;
            if (w["pageposfrom1"].is_number()) {
                EXPECT_EQ(f.page, w["pageposfrom1"].get<std::uint64_t>() - 1) << f.name;
            }
        }
        std::set<std::string> theirs;
        for (const auto& [n, _] : first_widget) theirs.insert(n);
        EXPECT_EQ(ours, theirs);
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "no corpus files";
}

}  // namespace
