// One comment of every drawn kind on a page, keyed as comment creation writes them,
// each with its generated appearance as AP N; the file is checked and rendered by
// outside tools.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "annot_fixture.hpp"
#include "render_check.hpp"
#include "zantorel/annot/appearance.hpp"
#include "zantorel/annot/drawing.hpp"
#include "zantorel/annot/model.hpp"
#include "zantorel/annot/rich_text.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/save.hpp"

namespace zantorel::annot {
namespace {

using testing::parse;

constexpr double kPageHeight = 792;

cos::Object real(double v) { return cos::Object::real(v); }
cos::Object reals(std::initializer_list<double> values) {
    cos::Array array;
    for (double v : values) array.push_back(real(v));
    return cos::Object::array(std::move(array));
}
cos::Object rect_object(const Rect& r) { return reals({r.x0, r.y0, r.x1, r.y1}); }
cos::Object colour_object(const Rgb& c) { return reals({c.r, c.g, c.b}); }
cos::Object text(std::string_view t) { return cos::Object::string(cos::encode_text_string(t)); }
cos::Object border(double w) { return parse("<< /W " + format_number(w) + " /S /S >>"); }

// What a probe looks for: the colour somewhere in the comment's rect, as displayed.
struct Probe {
    std::string what;
    int page = 1;
    Rect rect;
    Rgb colour;
};

class CommentPage {
public:
    // The dictionary every comment starts with: Type, Subtype, Rect, Contents, P, F, Subj.
    cos::Dictionary base(std::string_view subtype, const Rect& rect, std::string_view subj) const {
        cos::Dictionary d;
        d.set("Type", cos::Object::name("Annot"));
        d.set("Subtype", cos::Object::name(subtype));
        d.set("Rect", rect_object(rect));
        d.set("Contents", text(""));
        d.set("P", cos::Object::reference(page_ids_[current_]));
        d.set("F", cos::Object::from_i64(4));
        d.set("Subj", text(subj));
        return d;
    }

    void add(cos::Dictionary d, std::string what, std::optional<Rgb> probe_colour) {
        if (probe_colour) {
            const auto r = number_array(d, "Rect");
            probes_.push_back({what, static_cast<int>(current_) + 1, {(*r)[0], (*r)[1], (*r)[2], (*r)[3]}, *probe_colour});
        }
        pending_[current_].push_back({std::move(d), std::move(what)});
    }
    void add_probe(Probe p) { probes_.push_back(std::move(p)); }
    void on_page(std::size_t index) { current_ = index; }
    cos::Document& doc() { return doc_; }
    const std::vector<Probe>& probes() const { return probes_; }
    const std::vector<std::string>& rich_texts() const { return rich_texts_; }

    CommentPage() {
        const cos::ObjectId font = *doc_.add_object(parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
        // Black text that a highlight covers.
        const cos::ObjectId contents =
            *doc_.add_object(cos::Object::stream(cos::Stream::make({}, std::string_view("BT /F1 40 Tf 14 738 Td (III) Tj ET\n"))));
        for (int i = 0; i < 2; ++i) {
            cos::Dictionary page = testing::dict("<< /Type /Page /Parent 1 0 R /MediaBox [0 0 612 792] >>");
            if (i == 0) {
                page.set("Contents", cos::Object::reference(contents));
                cos::Dictionary fonts;
                fonts.set("F1", cos::Object::reference(font));
                cos::Dictionary resources;
                resources.set("Font", cos::Object::from_dictionary(fonts));
                page.set("Resources", cos::Object::from_dictionary(resources));
            } else {
                page.set("Rotate", cos::Object::from_i64(90));
            }
            page_ids_.push_back(*doc_.add_dictionary(page));
            pages_.push_back(page);
        }
        pending_.resize(2);
        cos::Dictionary pages = testing::dict("<< /Type /Pages /Count 2 >>");
        pages.set("Kids", cos::Object::array({cos::Object::reference(page_ids_[0]), cos::Object::reference(page_ids_[1])}));
        doc_.set_object(1, 0, cos::Object::from_dictionary(pages));
    }

    // Every comment gets its generated appearance as AP N and joins its page's Annots.
    void finish() {
        for (std::size_t i = 0; i < pages_.size(); ++i) {
            cos::Array annots;
            for (auto& [d, what] : pending_[i]) {
                if (d.get_name("Subtype") == "FreeText") {
                    write_rich_text(d);
                    rich_texts_.push_back(cos::decode_text_string(d.get("RC")->as_string()->view()));
                }
                const auto stream = try_build_appearance(d);
                ASSERT_TRUE(stream.has_value()) << what << ": " << stream.error().reason;
                const cos::ObjectId ap = *doc_.add_object(cos::Object::stream(*stream));
                cos::Dictionary appearances;
                appearances.set("N", cos::Object::reference(ap));
                d.set("AP", cos::Object::from_dictionary(appearances));
                annots.push_back(cos::Object::reference(*doc_.add_dictionary(d)));
            }
            pages_[i].set("Annots", cos::Object::array(std::move(annots)));
            doc_.set_object(page_ids_[i].number, 0, cos::Object::from_dictionary(pages_[i]));
        }
    }

private:
    cos::Document doc_ = cos::Document::create();
    std::vector<cos::ObjectId> page_ids_;
    std::vector<cos::Dictionary> pages_;
    std::vector<std::vector<std::pair<cos::Dictionary, std::string>>> pending_;
    std::vector<Probe> probes_;
    std::vector<std::string> rich_texts_;
    std::size_t current_ = 0;
};

// Cells of 100 by 56 points, six to a row, from the top left; the comment takes the
// cell less 4 on every side.
Rect cell(int index) {
    const double x0 = 6 + 100 * (index % 6), y1 = 786 - 56 * (index / 6);
    return {x0 + 4, y1 - 52, x0 + 96, y1 - 4};
}

const Rgb kPalette[] = {
    {0.9, 0.1, 0.1}, {0.1, 0.6, 0.1}, {0.1, 0.2, 0.9}, {0.8, 0.5, 0}, {0.6, 0, 0.7}, {0, 0.6, 0.7},
    {0.7, 0.7, 0},   {0.9, 0, 0.5},   {0.3, 0.3, 0.3}, {0.5, 0.3, 0.1}, {0, 0.4, 0.4}, {0.4, 0, 0.9},
};

void add_markups(CommentPage& page, int& n) {
    // A highlight over black text: both stay visible through Multiply.
    {
        const Rect r = cell(n);
        cos::Dictionary d = page.base("Highlight", r, "Highlight");
        d.set("C", colour_object({1, 1, 0}));
        d.set("QuadPoints", reals({r.x0, r.y1, r.x1, r.y1, r.x0, r.y0, r.x1, r.y0}));
        page.add(std::move(d), "highlight", Rgb{1, 1, 0});
        ++n;
    }
    const std::pair<std::string_view, std::string_view> markups[] = {
        {"Underline", "Underline"}, {"StrikeOut", "Strikethrough"}, {"Squiggly", "Squiggly"}};
    for (const auto& [subtype, subj] : markups) {
        const Rect r = cell(n);
        const Rgb c = kPalette[n % 12];
        cos::Dictionary d = page.base(subtype, r, subj);
        d.set("C", colour_object(c));
        d.set("QuadPoints", reals({r.x0, r.y1, r.x1, r.y1, r.x0, r.y0, r.x1, r.y0}));
        page.add(std::move(d), std::string(subtype), c);
        ++n;
    }
}

void add_lines_and_shapes(CommentPage& page, int& n) {
    const std::pair<LineEnding, LineEnding> pairs[] = {
        {LineEnding::None, LineEnding::Square},       {LineEnding::Circle, LineEnding::Diamond},
        {LineEnding::OpenArrow, LineEnding::ClosedArrow}, {LineEnding::Butt, LineEnding::ROpenArrow},
        {LineEnding::RClosedArrow, LineEnding::Slash},
    };
    for (const auto& [start, end] : pairs) {
        const Rect r = cell(n);
        const Rgb c = kPalette[n % 12];
        const double y = (r.y0 + r.y1) / 2;
        cos::Dictionary d = page.base("Line", r, "Line");
        d.set("C", colour_object(c));
        d.set("L", reals({r.x0 + 16, y, r.x1 - 16, y}));
        d.set("LE", line_endings_array(start, end));
        d.set("BS", border(2));
        page.add(std::move(d), "line " + std::string(name(start)) + " " + std::string(name(end)), c);
        ++n;
    }
    for (std::string_view subtype : {"Square", "Circle"}) {
        const Rect r = cell(n);
        const Rgb c = kPalette[n % 12], fill = kPalette[(n + 5) % 12];
        cos::Dictionary d = page.base(subtype, r, subtype == "Square" ? "Rectangle" : "Oval");
        d.set("C", colour_object(c));
        d.set("IC", colour_object(fill));
        d.set("BS", border(3));
        page.add(std::move(d), std::string(subtype), fill);
        ++n;
    }
    for (const bool cloud : {true, false}) {
        const Rect r = cell(n);
        const Rgb c = kPalette[n % 12], fill = kPalette[(n + 5) % 12];
        cos::Dictionary d = page.base("Polygon", r, cloud ? "Cloud" : "Polygon");
        d.set("C", colour_object(c));
        d.set("IC", colour_object(fill));
        d.set("Vertices", reals({r.x0 + 14, r.y0 + 12, r.x1 - 14, r.y0 + 12, (r.x0 + r.x1) / 2, r.y1 - 12}));
        if (cloud) {
            d.set("IT", cos::Object::name("PolygonCloud"));
            d.set("BE", parse("<< /S /C /I 1 >>"));
        }
        d.set("BS", border(1));
        page.add(std::move(d), cloud ? "cloud" : "polygon", fill);
        ++n;
    }
    {
        const Rect r = cell(n);
        const Rgb c = kPalette[n % 12];
        cos::Dictionary d = page.base("PolyLine", r, "Polygonal Line");
        d.set("C", colour_object(c));
        d.set("Vertices", reals({r.x0 + 14, r.y0 + 12, (r.x0 + r.x1) / 2, r.y1 - 12, r.x1 - 14, r.y0 + 12}));
        d.set("LE", line_endings_array(LineEnding::OpenArrow, LineEnding::ClosedArrow));
        d.set("BS", border(2));
        page.add(std::move(d), "polyline", c);
        ++n;
    }
}

void add_drawings(CommentPage& page, int& n) {
    {
        const Rect r = cell(n);
        const Rgb c = kPalette[n % 12];
        cos::Dictionary d = page.base("Ink", r, "Pencil");
        d.set("C", colour_object(c));
        cos::Array strokes;
        strokes.push_back(reals({r.x0 + 6, r.y0 + 6, r.x0 + 30, r.y1 - 6, r.x0 + 50, r.y0 + 10, r.x1 - 6, r.y1 - 8}));
        strokes.push_back(reals({r.x0 + 10, r.y1 - 10, r.x1 - 10, r.y1 - 12}));
        d.set("InkList", cos::Object::array(strokes));
        d.set("BS", border(3));
        page.add(std::move(d), "ink", c);
        ++n;
    }
    {
        const Rect r = cell(n);
        const Rgb c = kPalette[n % 12];
        cos::Dictionary d = page.base("Ink", r, "Pencil");
        d.set("C", colour_object(c));
        d.set("InkList", cos::Object::array({reals({(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2})}));
        d.set("BS", border(8));
        page.add(std::move(d), "dot", c);
        ++n;
    }
    {
        const Rect r = cell(n);
        const Rgb c = kPalette[n % 12];
        cos::Dictionary d = page.base("Caret", r, "Inserted Text");
        d.set("C", colour_object(c));
        d.set("Sy", cos::Object::name("None"));
        page.add(std::move(d), "caret", c);
        ++n;
    }
    {
        // Edges on half points, so that the one-point outline covers whole pixels.
        const Rect r = cell(n);
        const Rect q{r.x0 + 4.5, r.y0 + 4.5, r.x1 - 4.5, r.y1 - 4.5};
        cos::Dictionary d = page.base("Redact", r, "Redact");
        d.set("C", colour_object({0.89, 0.13, 0.13}));
        d.set("IC", colour_object({0, 0, 0}));
        d.set("QuadPoints", reals({q.x0, q.y1, q.x1, q.y1, q.x0, q.y0, q.x1, q.y0}));
        page.add(std::move(d), "redaction mark", Rgb{0.89, 0.13, 0.13});
        ++n;
    }
}

void add_icons(CommentPage& page, int& n) {
    for (std::size_t i = 0; i < 7; ++i) {
        const NoteIcon icon = static_cast<NoteIcon>(i);
        const Rect c = cell(n);
        const Rect r{c.x0, c.y1 - 40, c.x0 + 40, c.y1};
        const Rgb colour = kPalette[n % 12];
        cos::Dictionary d = page.base("Text", r, "Sticky Note");
        d.set("C", colour_object(colour));
        d.set("Name", cos::Object::name(name(icon)));
        d.set("Open", cos::Object::boolean(false));
        page.add(std::move(d), "note " + std::string(name(icon)), colour);
        ++n;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        const FileIcon icon = static_cast<FileIcon>(i);
        const Rect c = cell(n);
        const Rect r{c.x0, c.y1 - 40, c.x0 + 40, c.y1};
        const Rgb colour = kPalette[n % 12];
        cos::Dictionary d = page.base("FileAttachment", r, "File Attachment");
        d.set("C", colour_object(colour));
        d.set("Name", cos::Object::name(name(icon)));
        d.set("F", cos::Object::from_i64(28));
        const std::string_view bytes = "attached bytes\n";
        const cos::ObjectId file = *page.doc().add_object(cos::Object::stream(
            cos::Stream::new_flate(testing::dict("<< /Type /EmbeddedFile /Params << /Size 15 >> >>"), base::as_bytes(bytes))));
        cos::Dictionary filespec = testing::dict("<< /Type /Filespec /F (notes.txt) /UF (notes.txt) >>");
        cos::Dictionary ef;
        ef.set("F", cos::Object::reference(file));
        ef.set("UF", cos::Object::reference(file));
        filespec.set("EF", cos::Object::from_dictionary(ef));
        d.set("FS", cos::Object::reference(*page.doc().add_dictionary(filespec)));
        d.set("Contents", text("notes.txt"));
        page.add(std::move(d), "attachment " + std::string(name(icon)), colour);
        ++n;
    }
}

void add_stamps(CommentPage& page, int& n) {
    for (std::size_t i = 0; i < kStampKinds; ++i) {
        const StampKind stamp = static_cast<StampKind>(i);
        const Rect r = cell(n);
        cos::Dictionary d = page.base("Stamp", r, display_name(group(stamp)));
        d.set("C", colour_object(colour(stamp)));
        d.set("Name", cos::Object::name(icon_name(stamp)));
        d.set("ZTStamp", cos::Object::boolean(true));
        if (group(stamp) == StampGroup::Dynamic) d.set("ZTByLine", text("By Ann, 2024-05-01"));
        page.add(std::move(d), "stamp " + std::string(label(stamp)), colour(stamp));
        ++n;
    }
}

void add_fill_and_sign(CommentPage& page, int& n) {
    {
        const Rect r = cell(n);
        const Rgb c = kPalette[n % 12];
        cos::Dictionary d = page.base("Stamp", r, "Signature");
        d.set("C", colour_object(c));
        d.set("Name", cos::Object::name("ZTTypedSignature"));
        d.set("ZTOutline", parse("[[0.1 0.1 0.9 0.1 0.9 0.9 0.1 0.9] [0.3 0.3 0.7 0.3 0.7 0.7 0.3 0.7]]"));
        d.set("ZTFillSign", cos::Object::boolean(true));
        page.add(std::move(d), "outline", c);
        ++n;
    }
    {
        const Rect r = cell(n);
        const Rgb blue{0.1, 0.2, 0.9};
        const cos::ObjectId picture = *page.doc().add_object(cos::Object::stream(cos::Stream::make(
            testing::dict("<< /Type /XObject /Subtype /Form /BBox [0 0 100 50] /Resources << >> >>"),
            std::string_view("0.1 0.2 0.9 rg 0 0 100 50 re f\n"))));
        cos::Dictionary d = page.base("Stamp", r, "Stamp");
        d.set("Name", cos::Object::name("ZTCustomLogo"));
        d.set("ZTPicture", cos::Object::reference(picture));
        d.set("ZTPictureImage", cos::Object::boolean(false));
        d.set("ZTPictureSize", reals({100, 50}));
        page.add(std::move(d), "picture", blue);
        ++n;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        const SignMark mark = static_cast<SignMark>(i);
        const Rect r = cell(n);
        const Rgb c = kPalette[n % 12];
        cos::Dictionary d = page.base("Stamp", r, display_name(mark));
        d.set("C", colour_object(c));
        d.set("Name", cos::Object::name(name(mark)));
        d.set("BS", border(1.5));
        d.set("ZTFillSign", cos::Object::boolean(true));
        page.add(std::move(d), "mark " + std::string(display_name(mark)), c);
        ++n;
    }
}

void add_text_comments(CommentPage& page, int& n) {
    const auto text_keys = [](cos::Dictionary& d, const Rgb& colour, double size, std::optional<Rgb> fill) {
        d.set("DA", cos::Object::string(cos::PdfString::literal(
                        format_number(colour.r) + " " + format_number(colour.g) + " " + format_number(colour.b) +
                        " rg /Helv " + format_number(size) + " Tf")));
        d.set("Q", cos::Object::from_i64(0));
        if (fill) d.set("C", colour_object(*fill));
        d.set("BS", border(1));
    };
    {
        const Rect r = cell(n);
        const Rgb fill{0.85, 0.95, 0.6};
        cos::Dictionary d = page.base("FreeText", r, "Text Box");
        d.set("Contents", text("A text box & its <wrapped> words"));
        text_keys(d, {0.1, 0.2, 0.9}, 11, fill);
        page.add(std::move(d), "text box", fill);
        ++n;
    }
    {
        const Rect r = cell(n);
        const Rgb colour{0.8, 0.1, 0.5};
        cos::Dictionary d = page.base("FreeText", r, "Typewriter");
        d.set("IT", cos::Object::name("FreeTextTypeWriter"));
        d.set("Contents", text("Typed"));
        text_keys(d, colour, 28, std::nullopt);
        d.set("ZTFillSign", cos::Object::boolean(true));
        page.add(std::move(d), "typewriter", colour);
        ++n;
    }
    {
        // The text box in the right cell of two in a row, the arrow pointing into the left one.
        if (n % 6 == 5) ++n;
        const Rect left = cell(n), right = cell(n + 1);
        const Rect r{left.x0, left.y0, right.x1, right.y1};
        const Rect box{right.x0, right.y0 + 10, right.x1, right.y1 - 10};
        const Rgb fill{0.95, 0.8, 0.5};
        cos::Dictionary d = page.base("FreeText", r, "Callout");
        d.set("IT", cos::Object::name("FreeTextCallout"));
        d.set("CL", reals({left.x0 + 10, left.y0 + 8, left.x1 - 20, (left.y0 + left.y1) / 2, box.x0,
                           (box.y0 + box.y1) / 2}));
        d.set("LE", cos::Object::name("OpenArrow"));
        d.set("RD", reals({box.x0 - r.x0, box.y0 - r.y0, r.x1 - box.x1, r.y1 - box.y1}));
        d.set("Contents", text("Callout text"));
        text_keys(d, {0, 0, 0}, 10, fill);
        page.add(std::move(d), "callout", fill);
        n += 2;
    }
}

void add_turned_stamp(CommentPage& page) {
    // On the page turned by 90 degrees, a stamp shown 150 by 50 stands 50 by 150 in page space.
    page.on_page(1);
    const Rect r{100, 300, 150, 450};
    cos::Dictionary d = page.base("Stamp", r, "Stamp");
    d.set("C", colour_object(colour(StampKind::Confidential)));
    d.set("Name", cos::Object::name(icon_name(StampKind::Confidential)));
    d.set("ZTStamp", cos::Object::boolean(true));
    d.set("ZTStampRotate", cos::Object::from_i64(90));
    page.add(std::move(d), "turned stamp", colour(StampKind::Confidential));
    page.on_page(0);
}

// The device pixels of a rect on a 612 by 792 page: upright, or turned by 90 degrees.
struct PixelBox {
    int col0, row0, col1, row1;
};
PixelBox pixels_of(const Rect& r, int page) {
    if (page == 1)
        return {static_cast<int>(r.x0), static_cast<int>(kPageHeight - r.y1), static_cast<int>(r.x1) - 1,
                static_cast<int>(kPageHeight - r.y0) - 1};
    return {static_cast<int>(r.y0), static_cast<int>(r.x0), static_cast<int>(r.y1) - 1, static_cast<int>(r.x1) - 1};
}

class CommentRendering : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        page_ = new CommentPage;
        int n = 0;
        add_markups(*page_, n);
        add_lines_and_shapes(*page_, n);
        add_drawings(*page_, n);
        add_icons(*page_, n);
        add_stamps(*page_, n);
        add_fill_and_sign(*page_, n);
        add_text_comments(*page_, n);
        ASSERT_LE(n, 84);
        add_turned_stamp(*page_);
        page_->finish();
        auto bytes = page_->doc().save(cos::SaveOptions::defaults());
        ASSERT_TRUE(bytes.has_value()) << bytes.error().message();
        dir_ = new testing::TempDir;
        pdf_ = dir_->write("comments.pdf", std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        // ZT_ANNOT_KEEP=FILE keeps a copy of the file for a look at it.
        if (const char* keep = std::getenv("ZT_ANNOT_KEEP"))
            std::filesystem::copy_file(pdf_, keep, std::filesystem::copy_options::overwrite_existing);
    }
    static void TearDownTestSuite() {
        delete page_;
        delete dir_;
    }

    static inline CommentPage* page_ = nullptr;
    static inline testing::TempDir* dir_ = nullptr;
    static inline std::filesystem::path pdf_;
};

TEST_F(CommentRendering, QpdfAndGhostscriptFindNothingWrong) {
    if (!testing::have_tool("qpdf") || !testing::have_tool("gs")) GTEST_SKIP() << "qpdf or gs not installed";
    const auto check = testing::run_command("qpdf --check '" + pdf_.string() + "'");
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("No syntax or stream encoding errors found"), std::string::npos) << check.output;
    EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
    const auto gs = testing::run_command("gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=nullpage '" + pdf_.string() + "'");
    EXPECT_EQ(gs.status, 0) << gs.output;
    EXPECT_EQ(gs.output, "");
}

TEST_F(CommentRendering, EveryRichTextIsWellFormed) {
    if (!testing::have_tool("xmllint")) GTEST_SKIP() << "xmllint not installed";
    ASSERT_EQ(page_->rich_texts().size(), 3u);
    for (std::size_t i = 0; i < page_->rich_texts().size(); ++i) {
        const auto file = dir_->write("rc" + std::to_string(i) + ".xml", page_->rich_texts()[i]);
        const auto check = testing::run_command("xmllint --noout '" + file.string() + "'");
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_EQ(check.output, "");
    }
}

TEST_F(CommentRendering, BothRenderersShowEveryComment) {
    if (!testing::have_renderers()) GTEST_SKIP() << "mutool, pdftoppm or compare not installed";
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const auto rendered = testing::render_both(*dir_, pdf_, page);
        ASSERT_TRUE(rendered.has_value());
        const testing::Image& mu = rendered->mupdf;
        ASSERT_EQ(mu.width, page == 1 ? 612 : 792);
        ASSERT_EQ(mu.height, page == 1 ? 792 : 612);
        // The renderers set the stamps' bold labels in different substitute fonts and
        // smooth edges differently; beyond that the drawings agree (under 1.5% of the
        // pixels differ by more than 20%; about 0.9% on the first page).
        EXPECT_GE(rendered->differing, 0) << rendered->compare_output;
        EXPECT_LT(rendered->differing, mu.width * mu.height * 3 / 200) << rendered->compare_output;

        for (const Probe& probe : page_->probes()) {
            if (probe.page != page) continue;
            const PixelBox box = pixels_of(probe.rect, page);
            for (const testing::Image* image : {&rendered->mupdf, &rendered->poppler})
                EXPECT_TRUE(testing::region_has_colour(*image, box.col0, box.row0, box.col1, box.row1,
                                                       testing::pixel_of(probe.colour)))
                    << probe.what << (image == &mu ? " (mutool)" : " (pdftoppm)");
        }
    }
}

TEST_F(CommentRendering, BlackTextUnderAHighlightStaysBlack) {
    if (!testing::have_renderers()) GTEST_SKIP() << "mutool, pdftoppm or compare not installed";
    const auto rendered = testing::render_both(*dir_, pdf_, 1);
    ASSERT_TRUE(rendered.has_value());
    // The first "I" at 40 points starts 3.64 points after x 14 and is 3.88 wide; its
    // middle lies at x 19.6, halfway up its 28.7-point height at y 752.
    for (const testing::Image* image : {&rendered->mupdf, &rendered->poppler}) {
        const testing::Pixel glyph = image->at(19, static_cast<int>(kPageHeight - 752));
        EXPECT_LT(glyph.r + glyph.g + glyph.b, 90) << glyph.r << " " << glyph.g << " " << glyph.b;
        const testing::Pixel beside = image->at(12, static_cast<int>(kPageHeight - 752));
        EXPECT_GT(beside.r, 230);
        EXPECT_GT(beside.g, 230);
        EXPECT_LT(beside.b, 25);
    }
}

}  // namespace
}  // namespace zantorel::annot
