// The organiser on real documents, checked with outside tools: qpdf, pdfinfo,
// pdftotext, mutool, pdfdetach and xmllint.
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "organize_fixture.hpp"
#include "zantorel/organize/combine.hpp"
#include "zantorel/organize/copy_pages.hpp"
#include "zantorel/organize/info.hpp"
#include "zantorel/organize/page_edits.hpp"
#include "zantorel/organize/split.hpp"

using namespace organize_test;
using namespace zantorel::organize;

namespace {

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string page_text(const std::string& pdf, int page) {
    return run("pdftotext -q -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf + "' -").output;
}

// The page drawn by mutool as a grey map.
std::string drawn(const TempDir& tmp, const std::string& pdf, int page) {
    const std::string out = file_in(tmp, "page.pgm");
    const RunResult r = run("mutool draw -q -r 30 -c gray -o '" + out + "' '" + pdf + "' " + std::to_string(page));
    EXPECT_TRUE(r.ok()) << r.output;
    return read_text(out);
}

nlohmann::json json_of(const std::string& pdf, const std::string& key) {
    const RunResult r = run("qpdf --json --json-key=" + key + " '" + pdf + "'");
    EXPECT_TRUE(r.ok()) << r.output;
    return nlohmann::json::parse(r.output, nullptr, false)[key];
}

std::vector<std::string> field_names(const std::string& pdf) {
    std::vector<std::string> out;
    const nlohmann::json form = json_of(pdf, "acroform");
    for (const auto& field : form["fields"]) out.push_back(field["fullname"]);
    return out;
}

TEST(OrganizeCorpus, ExtractedPagesLookAndReadAsTheirSources) {
    if (auto missing = missing_inputs({kHyperref, kMicrotype}, {"qpdf", "pdftotext", "mutool"})) GTEST_SKIP() << *missing;
    TempDir tmp;
    const Document source = open_file(kHyperref);
    const std::vector<std::uint64_t> pages{4, 0};
    const std::string out = save(extract_pages(source, pages).value(), file_in(tmp, "extract.pdf"));
    expect_qpdf_clean(out);
    EXPECT_EQ(run("qpdf --show-npages '" + out + "'").output, "2\n");
    EXPECT_EQ(page_text(out, 1), page_text(kHyperref, 5));
    EXPECT_EQ(page_text(out, 2), page_text(kHyperref, 1));
    EXPECT_EQ(drawn(tmp, out, 1), drawn(tmp, kHyperref, 5));
    EXPECT_FALSE(has_dangling_reference(open_file(out)));

    // Page 3 of microtype.pdf shows layers; the default configuration hides some of them
    // through BaseState /OFF.
    const std::vector<std::uint64_t> layered{2};
    const std::string layers = save(extract_pages(open_file(kMicrotype), layered).value(), file_in(tmp, "layers.pdf"));
    expect_qpdf_clean(layers);
    EXPECT_EQ(drawn(tmp, layers, 1), drawn(tmp, kMicrotype, 3));
}

TEST(OrganizeCorpus, CombiningRenamesFieldsAndNestsOutlines) {
    if (auto missing = missing_inputs({kHyperref, kTextField}, {"qpdf"})) GTEST_SKIP() << *missing;
    TempDir tmp;
    const Document form = open_file(kTextField);
    const Document manual = open_file(kHyperref);
    Combiner combiner;
    ASSERT_TRUE(combiner.append("first form", form));
    ASSERT_TRUE(combiner.append("manual", manual, std::vector<std::uint64_t>{0, 1, 2}));
    ASSERT_TRUE(combiner.append("second form", form));
    auto combined = std::move(combiner).finish();
    ASSERT_TRUE(combined) << combined.error().message();
    const std::string out = save(combined->document, file_in(tmp, "combined.pdf"));
    expect_qpdf_clean(out);
    EXPECT_EQ(field_names(out), (std::vector<std::string>{"name", "test", "name-1", "test-1"}));
    const nlohmann::json outlines = json_of(out, "outlines");
    ASSERT_EQ(outlines.size(), 3u);
    const int form_pages = std::stoi(run("qpdf --show-npages '" + kTextField + "'").output);
    const std::vector<std::pair<std::string, int>> expected{{"first form", 1}, {"manual", form_pages + 1},
                                                            {"second form", form_pages + 4}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(outlines[i]["title"], expected[i].first);
        EXPECT_EQ(outlines[i]["destpageposfrom1"], expected[i].second);
        EXPECT_EQ(outlines[i]["open"], false);
    }
    EXPECT_EQ(outlines[0]["kids"].size(), json_of(kTextField, "outlines").size());
    EXPECT_EQ(outlines[0]["kids"][0]["title"], json_of(kTextField, "outlines")[0]["title"]);
}

TEST(OrganizeCorpus, AttachmentsOfCombinedFilesKeepDistinctNames) {
    if (auto missing = missing_inputs({kAttachment}, {"qpdf", "pdfdetach"})) GTEST_SKIP() << *missing;
    TempDir tmp;
    const Document source = open_file(kAttachment);
    auto combined = combine_documents({{"a", &source, 0, std::nullopt}, {"b", &source, 0, std::nullopt}});
    ASSERT_TRUE(combined);  // the same document twice: copied once
    Document other = source;
    Combiner combiner;
    ASSERT_TRUE(combiner.append("a", source));
    ASSERT_TRUE(combiner.append("b", other));
    const std::string out = save(std::move(combiner).finish().value().document, file_in(tmp, "attached.pdf"));
    expect_qpdf_clean(out);
    const std::string listed = run("qpdf --list-attachments '" + out + "'").output;
    EXPECT_NE(listed.find("test.joboptions ->"), std::string::npos) << listed;
    EXPECT_NE(listed.find("test.joboptions (2) ->"), std::string::npos) << listed;
    EXPECT_NE(run("pdfdetach -list '" + out + "'").output.find("2 embedded files"), std::string::npos);
}

TEST(OrganizeCorpus, OutputIntentAndTitleInTheMetadataPacket) {
    if (auto missing = missing_inputs({kAnnot}, {"qpdf", "pdfinfo", "mutool", "xmllint"})) GTEST_SKIP() << *missing;
    TempDir tmp;
    Document doc = open_file(kAnnot);
    const std::vector<std::uint64_t> first{0};
    const std::string extracted = save(extract_pages(doc, first).value(), file_in(tmp, "intent.pdf"));
    expect_qpdf_clean(extracted);
    EXPECT_NE(run("mutool show '" + extracted + "' trailer/Root/OutputIntents/1").output.find("/DestOutputProfile"),
              std::string::npos);

    ASSERT_TRUE(set_info_text(doc, "Title", "  Organiser <test> & title  "));
    const std::string titled = save(doc, file_in(tmp, "title.pdf"));
    expect_qpdf_clean(titled);
    EXPECT_NE(run("pdfinfo '" + titled + "'").output.find("Title:           Organiser <test> & title\n"), std::string::npos);
    const std::string packet = file_in(tmp, "packet.xml");
    ASSERT_TRUE(run("mutool show -b '" + titled + "' trailer/Root/Metadata > '" + packet + "'").ok());
    const RunResult lint = run("xmllint --noout '" + packet + "'");
    EXPECT_TRUE(lint.ok()) << lint.output;
    EXPECT_NE(read_text(packet).find("<rdf:li xml:lang=\"x-default\">Organiser &lt;test&gt; &amp; title</rdf:li>"),
              std::string::npos);
}

TEST(OrganizeCorpus, EditsOfAnEncryptedCopy) {
    if (auto missing = missing_inputs({kTextField}, {"qpdf", "pdfinfo", "pdftotext"})) GTEST_SKIP() << *missing;
    TempDir tmp;
    const std::string encrypted = file_in(tmp, "aes.pdf");
    ASSERT_TRUE(run("qpdf --encrypt user owner 256 -- '" + kTextField + "' '" + encrypted + "'").ok());
    Document doc = open_file(encrypted, "user");
    const std::vector<std::uint64_t> first{0};
    ASSERT_TRUE(rotate_pages(doc, first, 90));
    const std::vector<std::uint64_t> fourth{3};
    ASSERT_TRUE(move_pages(doc, fourth, 0));
    ASSERT_TRUE(duplicate_pages(doc, fourth));
    const std::string out = save(doc, file_in(tmp, "edited.pdf"));
    expect_qpdf_clean(out, "user");
    const std::string info = run("pdfinfo -upw user -f 1 -l 2 '" + out + "'").output;
    EXPECT_NE(info.find("Page    2 rot:   90"), std::string::npos) << info;
    EXPECT_EQ(run("pdftotext -q -upw user -f 1 -l 1 '" + out + "' -").output, page_text(kTextField, 4));
    const int pages = std::stoi(run("qpdf --show-npages '" + kTextField + "'").output);
    EXPECT_EQ(run("qpdf --password=user --show-npages '" + out + "'").output, std::to_string(pages + 1) + "\n");
}

TEST(OrganizeCorpus, ReplacingPagesLeavesNoFieldsBehind) {
    // Page 1 of the form holds the field "name"; replacing page 2 with the form's own
    // page 1 and then page 3 (holding "test") with a page of the manual adds no field.
    if (auto missing = missing_inputs({kTextField, kHyperref}, {"qpdf", "pdftotext"})) GTEST_SKIP() << *missing;
    TempDir tmp;
    Document doc = open_file(kTextField);
    const Document manual = open_file(kHyperref);
    const Document same = doc;
    const std::vector<std::uint64_t> second{1};
    const std::vector<std::uint64_t> first{0};
    ASSERT_TRUE(replace_pages(doc, second, same, first));
    const std::vector<std::uint64_t> third{2};
    ASSERT_TRUE(replace_pages(doc, third, manual, first));
    const std::string out = save(doc, file_in(tmp, "replaced.pdf"));
    expect_qpdf_clean(out);
    EXPECT_EQ(field_names(out), field_names(kTextField));
    EXPECT_EQ(page_text(out, 3), page_text(kHyperref, 1));
    EXPECT_EQ(page_text(out, 2), page_text(kTextField, 1));
}

}  // namespace
