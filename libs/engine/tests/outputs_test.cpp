// Split, extract, combine and input conversion, each new file checked with qpdf and
// pdftotext.
#include <gtest/gtest.h>

#include "engine_fixture.hpp"

namespace zantorel::engine {
namespace {

using namespace testing;

// One page per text, each showing its text.
base::SharedBytes text_pages(const std::vector<std::string>& texts) {
    std::vector<std::string> bodies{"<< /Type /Catalog /Pages 2 0 R >>", "",
                                    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string kids;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        kids += std::to_string(4 + 2 * i) + " 0 R ";
        const std::string content = "BT /F1 24 Tf 72 700 Td (" + texts[i] + ") Tj ET";
        bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                         "/Contents " + std::to_string(5 + 2 * i) + " 0 R >>");
        bodies.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(texts.size()) + " >>";
    return make_pdf(bodies);
}

std::vector<std::string> numbered(const std::string& stem, int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back(stem + std::to_string(i));
    return out;
}

// The pages' texts joined by "|", after qpdf --check passed and counted them.
std::string checked_texts(const TempDir& dir, const base::SharedBytes& bytes, const std::string& password = {}) {
    const CommandResult check = qpdf_check(dir, bytes, password);
    EXPECT_EQ(check.status, 0) << check.output;
    const auto path = dir.file("out.pdf");
    write_file(path, bytes);
    const std::string pw = password.empty() ? "" : "--password='" + password + "' ";
    const int n = std::stoi(run_command("qpdf " + pw + "--show-npages '" + path.string() + "'").output);
    std::string out;
    for (int k = 1; k <= n; ++k) {
        std::string text = run_command("pdftotext -q " + (password.empty() ? "" : "-upw '" + password + "' ") + "-f " +
                                       std::to_string(k) + " -l " + std::to_string(k) + " '" + path.string() + "' -")
                               .output;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\f')) text.pop_back();
        out += (k > 1 ? "|" : "") + text;
    }
    return out;
}

bool has_tools() { return have_tool("qpdf") && have_tool("pdftotext"); }

DocId open(Engine& engine, const base::SharedBytes& bytes, std::optional<std::string> password = std::nullopt) {
    auto id = engine.open(OpenRequest::file_bytes("doc.pdf", std::nullopt, bytes, std::move(password)));
    EXPECT_TRUE(id) << (id ? "" : id.error().message());
    return id ? *id : DocId{};
}

TEST(SplitTest, PartsFollowTheRequestAndEachIsAWholeFile) {
    if (!has_tools()) GTEST_SKIP() << "qpdf or pdftotext missing";
    struct Case {
        std::string name;
        SplitRequest request;
        std::vector<std::string> parts;  // "first-last: texts"
    };
    const std::vector<Case> cases = {
        {"every 4", SplitEvery{4}, {"1-4: p1|p2|p3|p4", "5-8: p5|p6|p7|p8", "9-10: p9|p10"}},
        {"every 0 is every 1", SplitEvery{0}, {"1-1: p1", "2-2: p2", "3-3: p3", "4-4: p4", "5-5: p5", "6-6: p6",
                                              "7-7: p7", "8-8: p8", "9-9: p9", "10-10: p10"}},
        {"before pages", SplitBefore{{7, 3, 3}}, {"1-3: p1|p2|p3", "4-7: p4|p5|p6|p7", "8-10: p8|p9|p10"}},
    };
    TempDir dir;
    Engine engine;
    const DocId id = open(engine, text_pages(numbered("p", 10)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto parts = engine.split_at(id, c.request);
        ASSERT_TRUE(parts) << parts.error().message();
        std::vector<std::string> got;
        for (const SplitPart& p : *parts)
            got.push_back(std::to_string(p.first_page) + "-" + std::to_string(p.last_page) + ": " +
                          checked_texts(dir, p.bytes));
        EXPECT_EQ(got, c.parts);
    }
    EXPECT_EQ(engine.document(id)->revision(), 0u);
    EXPECT_FALSE(engine.document(id)->modified());
}

TEST(SplitTest, BySizeKeepsAtLeastOnePagePerPart) {
    if (!has_tools()) GTEST_SKIP() << "qpdf or pdftotext missing";
    Engine engine;
    // The parts' compressed sizes follow their date: a second ticking between the
    // splits below would move the limit off the two pages it is made of.
    engine.clock_override = [] { return std::int64_t{1'700'000'000}; };
    const DocId id = open(engine, text_pages(numbered("p", 5)));
    auto whole = engine.split_by_size(id, 100'000'000);
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->size(), 1u);
    EXPECT_EQ((*whole)[0].last_page, 5u);
    auto tiny = engine.split_by_size(id, 1);
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->size(), 5u);
    // A limit of two single pages gives parts of two pages (the last takes the rest).
    auto pairs = engine.split_by_size(id, (*tiny)[0].bytes.size() + (*tiny)[1].bytes.size());
    ASSERT_TRUE(pairs);
    TempDir dir;
    std::vector<std::string> got;
    for (const SplitPart& p : *pairs) got.push_back(checked_texts(dir, p.bytes));
    EXPECT_EQ(got, (std::vector<std::string>{"p1|p2", "p3|p4", "p5"}));
}

TEST(ExtractTest, PagesComeInTheOrderGiven) {
    if (!has_tools()) GTEST_SKIP() << "qpdf or pdftotext missing";
    TempDir dir;
    Engine engine;
    const DocId id = open(engine, text_pages(numbered("p", 4)));
    auto bytes = engine.extract_pages(id, {3, 0, 3});
    ASSERT_TRUE(bytes) << bytes.error().message();
    EXPECT_EQ(checked_texts(dir, *bytes), "p4|p1|p4");
    EXPECT_EQ(engine.extract_pages(id, {4}).error().message(), "page 5 does not exist");
    EXPECT_EQ(engine.extract_pages(DocId{99}, {0}).error().kind(), EngineError::Kind::NoSuchDocument);
}

TEST(ExtractTest, DeniedAssemblingRefusesSplitAndExtract) {
    if (!has_tools()) GTEST_SKIP() << "qpdf missing";
    TempDir dir;
    auto locked = qpdf_encrypt(dir, text_pages(numbered("p", 3)), "'' owner 256 --modify=none");
    ASSERT_TRUE(locked);
    Engine engine;
    const DocId id = open(engine, *locked, std::string());
    EXPECT_EQ(engine.split_at(id, SplitEvery{1}).error().message(),
              "the document's security settings don't allow splitting the document; open it with the owner password "
              "to make this change");
    EXPECT_EQ(engine.split_by_size(id, 1).error().kind(), EngineError::Kind::NotPermitted);
    EXPECT_EQ(engine.extract_pages(id, {0}).error().message(),
              "the document's security settings don't allow extracting pages; open it with the owner password to "
              "make this change");
    const DocId owner = open(engine, *locked, std::string("owner"));
    auto parts = engine.split_at(owner, SplitEvery{2});
    ASSERT_TRUE(parts) << parts.error().message();
    EXPECT_EQ(parts->size(), 2u);
}

TEST(CombineTest, InputsJoinInOrderWithTheirRanges) {
    if (!has_tools()) GTEST_SKIP() << "qpdf or pdftotext missing";
    TempDir dir;
    const base::SharedBytes a = text_pages(numbered("a", 3));
    const base::SharedBytes b = text_pages(numbered("b", 2));
    auto locked = qpdf_encrypt(dir, a, "secret secret-owner 256");
    ASSERT_TRUE(locked);
    struct Case {
        std::string name;
        std::vector<CombineInput> inputs;
        std::vector<std::uint64_t> keys;
        std::vector<std::optional<std::string>> passwords;
        std::string result;  // the texts, or the error message
    };
    const std::vector<Case> cases = {
        {"all pages", {{"a.pdf", a, std::nullopt}, {"b.pdf", b, std::nullopt}}, {}, {}, "a1|a2|a3|b1|b2"},
        {"ranges", {{"a.pdf", a, std::string("3, 1")}, {"b.pdf", b, std::string("  ")}}, {}, {}, "a3|a1|b1|b2"},
        {"range past the end", {{"a.pdf", a, std::string("9")}}, {}, {},
         "a.pdf: page 9 is out of range (1\u20133)"},
        {"range not a page", {{"b.pdf", b, std::nullopt}, {"a.pdf", a, std::string("two")}}, {}, {},
         "a.pdf: two is not a page number or label"},
        // The second listing shares the source opened with the password, so needs none itself.
        {"one key twice", {{"locked.pdf", *locked, std::string("1")}, {"locked.pdf", *locked, std::string("2-3")}},
         {7, 7}, {std::string("secret")}, "a1|a2|a3"},
        {"no key, no password", {{"locked.pdf", *locked, std::string("1")}, {"locked.pdf", *locked, std::nullopt}},
         {7}, {std::string("secret")}, "couldn't use locked.pdf: it is password-protected"},
        {"wrong password", {{"locked.pdf", *locked, std::nullopt}}, {}, {std::string("nope")},
         "couldn't use locked.pdf: the password is wrong"},
        {"not a PDF", {{"notes.txt", base::SharedBytes::copy_of(std::string_view("hello")), std::nullopt}}, {}, {},
         "couldn't use notes.txt: not a PDF file (no %PDF- header)"},
    };
    Engine engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto combined = engine.combine_files(c.inputs, c.keys, c.passwords);
        if (!combined) {
            EXPECT_EQ(combined.error().message(), c.result);
            continue;
        }
        EXPECT_EQ(checked_texts(dir, *combined), c.result);
    }
}

TEST(ConvertTest, PdfInputsPassAndUnknownKindsAreRefused) {
    const base::SharedBytes pdf = text_pages({"x"});
    auto converted = convert_file_to_pdf("in.pdf", pdf);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->kind, InputKind::Pdf);
    EXPECT_TRUE(converted->bytes.same_buffer(pdf));
    const base::SharedBytes junk = base::SharedBytes::copy_of(std::string_view("no header here"));
    EXPECT_EQ(convert_file_to_pdf("scan.dat", junk).error().message(),
              "couldn't use scan.dat: this file type can't be converted; use a PDF, an image or a .txt file");
    EXPECT_EQ(convert_file_to_pdf("broken.pdf", base::SharedBytes::copy_of(std::string_view("%PDF-1.7 nothing")))
                  .error()
                  .kind(),
              EngineError::Kind::CouldNotUse);
    // A file named as a PDF passes the combine preparation for the reader to repair.
    auto named = prepare_combine_input("scan.PDF", junk);
    ASSERT_TRUE(named);
    EXPECT_TRUE(named->same_buffer(junk));
    EXPECT_EQ(prepare_combine_input("scan.dat", junk).error().kind(), EngineError::Kind::CouldNotUse);
    // Text files become pages of text; a text Helvetica can't draw is refused at its line.
    auto text = convert_file_to_pdf("notes.txt", junk);
    ASSERT_TRUE(text) << text.error().message();
    EXPECT_EQ(text->kind, InputKind::Text);
    EXPECT_TRUE(base::as_chars(text->bytes.view()).starts_with("%PDF-"));
    auto chinese = convert_file_to_pdf("notes.txt", base::SharedBytes::copy_of(std::string_view("a\n\xE4\xB8\xAD")));
    ASSERT_FALSE(chinese);
    EXPECT_NE(chinese.error().message().find("the text (line 2)"), std::string::npos) << chinese.error().message();
    // A damaged image is refused with its name and the reader's message.
    auto image = convert_file_to_pdf("a.jpg", base::SharedBytes::copy_of(std::string_view("\xFF\xD8\xFF")));
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error().message(), "a.jpg: not a JPEG file");
}

TEST(SigningDateTest, OffsetsAndTheClock) {
    struct Case {
        std::int64_t seconds, offset;
        std::string text;
    };
    const std::vector<Case> cases = {
        {0, 0, "D:19700101000000Z"},
        {1'700'000'000 + 3600, 3600, "D:20231114231320+01'00'"},
        {1'700'000'000 - 18000, -18000, "D:20231114171320-05'00'"},
        {1'700'000'000 + 19800, 19800, "D:20231115034320+05'30'"},
    };
    for (const Case& c : cases) EXPECT_EQ(signing_date_text(c.seconds, c.offset), c.text);
    Engine engine;
    engine.clock_override = [] { return std::int64_t{1'700'000'000}; };
    EXPECT_EQ(engine.signing_date(), "D:20231114221320Z");
    EXPECT_EQ(engine.unix_time(), 1'700'000'000);
    engine.clock_override = [] { return std::int64_t{-5}; };
    EXPECT_EQ(engine.unix_time(), 0);
}

}  // namespace
}  // namespace zantorel::engine

namespace zantorel::engine {
namespace {

using namespace testing;

// One page with a text field of the given name.
base::SharedBytes form_with(const std::string& field) {
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
                     "<< /FT /Tx /T (" + field + ") /Type /Annot /Subtype /Widget /Rect [10 10 100 30] /P 3 0 R >>"});
}

TEST(CombineTest, FieldRenamesArePlannedAcrossTheFilesInOrder) {
    Engine engine;
    const std::vector<CombineInput> files = {{"one.pdf", form_with("name"), std::nullopt},
                                             {"junk.pdf", base::SharedBytes::copy_of(std::string_view("junk")), std::nullopt},
                                             {"two.pdf", form_with("name"), std::nullopt},
                                             {"three.pdf", form_with("other"), std::nullopt}};
    const auto renames = engine.combine_field_renames(files, {});
    ASSERT_EQ(renames.size(), 4u);
    EXPECT_TRUE(renames[0].empty());
    EXPECT_TRUE(renames[1].empty());
    ASSERT_EQ(renames[2].size(), 1u);
    EXPECT_EQ(renames[2][0].first, "name");
    EXPECT_NE(renames[2][0].second, "name");
    EXPECT_TRUE(renames[3].empty());
}

TEST(PageQueryTest, BoxesAndDragsInPageSpace) {
    Engine engine;
    auto id = engine.open(OpenRequest::file_bytes("doc.pdf", std::nullopt, simple_pdf()));
    ASSERT_TRUE(id);
    const OpenDocument& doc = *engine.document(*id);
    const auto boxes = doc.page_boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1].media, (geom::Rect{0, 0, 792, 612}));
    EXPECT_EQ(boxes[1].crop, boxes[1].media);

    // Page 3 is 595 x 842 turned by 90: shown 842 wide and 595 high.
    struct Case {
        std::uint64_t page;
        double dx, dy;
        geom::Point move;
    };
    const std::vector<Case> cases = {
        {0, 61.2, 79.2, {61.2, -79.2}},
        {2, 84.2, 59.5, {59.5, 84.2}},
        {0, 0, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        auto move = doc.page_move_delta(c.page, c.dx, c.dy);
        ASSERT_TRUE(move);
        EXPECT_NEAR(move->x, c.move.x, 1e-9);
        EXPECT_NEAR(move->y, c.move.y, 1e-9);
    }
    EXPECT_EQ(doc.page_move_delta(3, 1, 1).error(), "the page no longer exists");
    EXPECT_EQ(doc.page_move_delta(0, std::numeric_limits<double>::infinity(), 0).error(),
              "the move must be finite and non-zero");
}

}  // namespace
}  // namespace zantorel::engine
