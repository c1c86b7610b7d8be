// The tool dialogs' logic (split counts, label previews, replacement limits, page lists,
// comment property edits, shortcut rows, export texts) and the card as drawn: its requests, footers and dismissal.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zantorel/gui/dialogs/export_options.hpp"
#include "zantorel/gui/dialogs/prompts.hpp"
#include "zantorel/gui/dialogs/tool_dialog.hpp"
#include "zantorel/gui/dialogs/tool_dialog_view.hpp"
#include "zantorel/gui/ocr/state.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/settings/state_words.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui {
namespace {

using organize::LabelStyle;

// --- split ------------------------------------------------------------------------------------

TEST(SplitDialog, CountsTheFilesAndOffersSplitFromTwo) {
    struct Case {
        SplitMode mode;
        std::uint64_t per_file;
        std::uint64_t pages;
        std::vector<std::uint64_t> selected;
        std::string line;
        bool valid;
    };
    const Case cases[] = {
        {SplitMode::Pages, 3, 10, {}, "Creates 4 files from 10 pages.", true},
        {SplitMode::Pages, 10, 10, {}, "Creates 1 file from 10 pages.", false},
        {SplitMode::Pages, 0, 4, {}, "Creates 4 files from 4 pages.", true},  // 0 per file counts as 1
        {SplitMode::Selection, 1, 6, {0}, "Creates 1 file from 6 pages.", false},
        {SplitMode::Selection, 1, 6, {1, 4}, "Creates 3 files from 6 pages.", true},
    };
    for (const Case& c : cases) {
        SplitOptions o{c.mode, c.per_file, 2.0};
        const SplitSummary s = split_summary(o, c.pages, c.selected, {});
        EXPECT_EQ(s.line, c.line);
        EXPECT_EQ(s.request.has_value(), c.valid) << c.line;
    }
    SplitOptions every{SplitMode::Pages, 3, 2.0};
    EXPECT_EQ(split_summary(every, 10, {}, {}).request, SplitChoice(SplitEveryN{3}));
    SplitOptions before{SplitMode::Selection, 1, 2.0};
    const std::vector<std::uint64_t> selected{1, 4};
    EXPECT_EQ(split_summary(before, 6, selected, {}).request, SplitChoice(SplitBeforePages{{1, 4}}));
}

TEST(SplitDialog, SelectionWithoutPagesFallsBackAndBookmarksCountTheirParts) {
    SplitOptions o{SplitMode::Selection, 2, 2.0};
    const SplitSummary s = split_summary(o, 4, {}, {});
    EXPECT_EQ(o.mode, SplitMode::Pages);
    EXPECT_EQ(s.line, "Creates 2 files from 4 pages.");

    SplitOptions marks{SplitMode::Bookmarks, 1, 2.0};
    const std::vector<std::uint64_t> bookmark_pages{0, 3, 7};
    const SplitSummary b = split_summary(marks, 10, {}, bookmark_pages);
    EXPECT_EQ(b.line, "Creates 3 files from 10 pages.");
    EXPECT_EQ(b.request, SplitChoice(SplitAtTopBookmarks{}));
}

TEST(SplitDialog, SizeModeIsAlwaysValidAndItsBytesSaturate) {
    SplitOptions o{SplitMode::Size, 1, 2.0};
    const SplitSummary s = split_summary(o, 7, {}, {});
    EXPECT_EQ(s.line, "Each file holds as many of the 7 pages as fit.");
    EXPECT_EQ(s.request, SplitChoice(SplitMaxBytes{2097152}));
    EXPECT_EQ(split_size_bytes(std::nan("")), 0u);
    EXPECT_EQ(split_size_bytes(-3), 0u);
    EXPECT_EQ(split_size_bytes(1e300), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(split_size_bytes(std::numeric_limits<double>::infinity()), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(split_size_bytes(0.05), 52428u);
}

// --- number pages -------------------------------------------------------------------------------

TEST(NumberPagesDialog, PreviewsTheFirstSecondAndLastLabel) {
    struct Case {
        std::uint64_t from, to;
        std::uint32_t start;
        LabelStyle style;
        std::string prefix;
        std::string preview;
    };
    const Case cases[] = {
        {1, 1, 5, LabelStyle::Decimal, "", "5"},
        {1, 2, 1, LabelStyle::Decimal, "", "1, 2 \xE2\x80\xA6 2"},
        {3, 10, 1, LabelStyle::LowerRoman, "A-", "A-i, A-ii \xE2\x80\xA6 A-viii"},
        {3, 4, 1, LabelStyle::Decimal, "A-", "A-1, A-2 \xE2\x80\xA6 A-2"},
        {2, 5, 27, LabelStyle::UpperLetters, "", "AA, BB \xE2\x80\xA6 DD"},
        {1, 3, 1, LabelStyle::NoNumber, "", ",  \xE2\x80\xA6 "},
    };
    for (const Case& c : cases) {
        NumberPagesOptions o{c.prefix, c.from, c.to, c.start, c.style};
        EXPECT_EQ(number_pages_line(o), "Labels: " + c.preview + ". Later pages keep their labels.");
    }
    EXPECT_EQ(page_label_preview(LabelStyle::NoNumber, "Cover", 3), "Cover");
}

TEST(NumberPagesDialog, PullsAStaleRangeIntoTheDocumentAndPreparesZeroBasedPages) {
    NumberPagesOptions o{"A-", 9, 12, 1, LabelStyle::LowerRoman};
    clamp_number_range(o, 5);
    EXPECT_EQ(o.from, 5u);
    EXPECT_EQ(o.to, 5u);
    NumberPagesOptions zero{"", 0, 0, 1, LabelStyle::Decimal};
    clamp_number_range(zero, 0);
    EXPECT_EQ(zero.from, 1u);
    EXPECT_EQ(zero.to, 1u);

    const engine::Edit edit = number_pages_edit(NumberPagesOptions{"A-", 3, 8, 1, LabelStyle::LowerRoman});
    const auto& labels = *edit.get_if<engine::edits::SetPageLabels>();
    EXPECT_EQ(labels.range.first, 2u);
    EXPECT_EQ(labels.range.last, 7u);
    EXPECT_EQ(labels.range.style, static_cast<std::uint8_t>(LabelStyle::LowerRoman));
    EXPECT_EQ(labels.range.prefix, "A-");
    // The drop-down's order differs from the codes.
    ASSERT_EQ(label_style_choices().size(), 6u);
    EXPECT_EQ(label_style_choices()[1].style, LabelStyle::LowerRoman);
    EXPECT_EQ(label_style_choices()[5].style, LabelStyle::NoNumber);
}

// --- replace, duplicate field, page boxes --------------------------------------------------------

TEST(ReplacePagesDialog, LimitsTheRunToTheReplacementFile) {
    struct Case {
        std::uint64_t first, last, start, source_pages;
        bool enough;
        std::uint64_t max_start, start_after;
    };
    const Case cases[] = {
        {2, 5, 1, 3, false, 1, 1},  // four pages from a three-page file
        {2, 4, 3, 3, true, 1, 1},   // the source is fixed at pages 1 to 3
        {4, 4, 9, 7, true, 7, 7},   // one page: any of the seven
        {8, 14, 1, 20, true, 18, 1},  // 10-page document: the run ends at page 10
    };
    for (const Case& c : cases) {
        std::uint64_t first = c.first, last = c.last, start = c.start;
        ReplaceFields f{"new.pdf", c.source_pages, first, last, start};
        const ReplaceLimits l = clamp_replace_range(f, 10);
        EXPECT_EQ(l.enough, c.enough) << c.first << "-" << c.last;
        EXPECT_EQ(l.max_start, c.max_start) << c.first << "-" << c.last;
        EXPECT_EQ(start, c.start_after) << c.first << "-" << c.last;
    }
}

TEST(DuplicateFieldDialog, CutsTheRangeAtThePageCountAndCorrectsIt) {
    const auto pages_of = [](const engine::Edit& e) { return e.get_if<engine::edits::DuplicateField>()->pages; };
    DuplicateFieldRequest all{"form.name", 1, 5, true};
    EXPECT_EQ(pages_of(duplicate_field_edit(all, 5)), (engine::PageList{0, 1, 2, 3, 4}));
    DuplicateFieldRequest lost{"form.name", 2, 9, false};
    EXPECT_EQ(pages_of(duplicate_field_edit(lost, 5)), (engine::PageList{1, 2, 3, 4}));
    DuplicateFieldRequest reversed{"form.name", 4, 2, false};
    EXPECT_EQ(pages_of(duplicate_field_edit(reversed, 5)), (engine::PageList{3}));
    EXPECT_EQ(reversed.to, 4u);
}

// The edits of the comment properties dialog, as a list of undo labels and what each
// carries, from a sticky note read with opacity 0.5.
TEST(CommentPropertiesEdits, OnlyWhatChangedInTheOrderTheyApply) {
    CommentPropertiesState base;
    base.page = 2;
    base.appearance_editable = base.takes_fill = true;
    base.read.colour = annot::Rgb{1, 1, 0};
    base.read.opacity = 0.5;
    base.read.author = "Ann";
    base.read.icon = annot::NoteIcon::Note;
    base.working = base.read;
    const auto labels = [](const CommentPropertiesState& s) {
        std::vector<std::string> out;
        for (const engine::Edit& e : comment_properties_edits(s)) out.push_back(e.label().text);
        return out;
    };
    using Labels = std::vector<std::string>;
    const std::string change = "Change comment properties";

    EXPECT_TRUE(comment_properties_edits(base).empty());
    EXPECT_FALSE(comment_properties_step(base));
    CommentPropertiesState nudged = base;
    nudged.working.opacity = 0.5000005;
    EXPECT_TRUE(comment_properties_edits(nudged).empty());
    nudged.working.opacity = 0.51;
    const std::vector<engine::Edit> one = comment_properties_edits(nudged);
    ASSERT_EQ(one.size(), 1u);
    const auto* style = one[0].get_if<engine::edits::SetCommentStyle>();
    ASSERT_TRUE(style);
    EXPECT_EQ(style->page, 2u);
    EXPECT_EQ(style->style, (engine::CommentStyleChange{std::nullopt, 0.51, std::nullopt, std::nullopt}));
    EXPECT_EQ(comment_properties_step(nudged)->label().text, change);

    // An unlock goes first and a lock last; several edits make one step.
    CommentPropertiesState unlocked = base;
    unlocked.read.locked = true;
    unlocked.working.colour = annot::Rgb{0, 0, 1};
    EXPECT_EQ(labels(unlocked), (Labels{"Unlock comment", change}));
    const std::optional<engine::Edit> step = comment_properties_step(unlocked);
    ASSERT_TRUE(step);
    ASSERT_TRUE(step->get_if<engine::edits::Batch>());
    EXPECT_EQ(step->label().text, change);
    CommentPropertiesState locked = base;
    locked.working.locked = true;
    locked.working.author = "Bea";
    EXPECT_EQ(labels(locked), (Labels{change, "Lock comment"}));
    const std::vector<engine::Edit> author_then_lock = comment_properties_edits(locked);
    const auto* details = author_then_lock[0].get_if<engine::edits::SetCommentDetails>();
    ASSERT_TRUE(details);
    EXPECT_EQ(details->details, (engine::CommentDetailsChange{std::string("Bea"), std::nullopt, std::nullopt}));
    CommentPropertiesState only_lock = base;
    only_lock.working.locked = true;
    EXPECT_EQ(comment_properties_step(only_lock)->label().text, "Lock comment");

    // An appearance that can't be changed keeps its colour and fill; the subject still goes.
    CommentPropertiesState fixed = base;
    fixed.appearance_editable = false;
    fixed.working.colour = annot::Rgb{0, 0, 0};
    fixed.working.fill = annot::Rgb{1, 0, 0};
    fixed.working.subject = "Check";
    const std::vector<engine::Edit> subject = comment_properties_edits(fixed);
    ASSERT_EQ(subject.size(), 1u);
    ASSERT_TRUE(subject[0].get_if<engine::edits::SetCommentDetails>());
    // A comment without a fill takes no fill edit; one with a fill gets it alone.
    CommentPropertiesState fill = base;
    fill.working.fill = annot::Rgb{1, 0, 0};
    fill.takes_fill = false;
    EXPECT_TRUE(comment_properties_edits(fill).empty());
    fill.takes_fill = true;
    const std::vector<engine::Edit> filled = comment_properties_edits(fill);
    ASSERT_EQ(filled.size(), 1u);
    EXPECT_EQ(filled[0].get_if<engine::edits::SetCommentFill>()->fill.fill, (annot::Rgb{1, 0, 0}));
}

TEST(PageBoxIndices, ChoosesAllTheCurrentOrARangeWithinTheDocument) {
    EXPECT_EQ(page_box_indices(PageBoxChoice::Range, 3, 10, 0, 5), (std::vector<std::uint64_t>{2, 3, 4}));
    EXPECT_EQ(page_box_indices(PageBoxChoice::Range, 0, 2, 0, 5), (std::vector<std::uint64_t>{0, 1}));
    EXPECT_TRUE(page_box_indices(PageBoxChoice::Range, 4, 2, 0, 5).empty());
    EXPECT_EQ(page_box_indices(PageBoxChoice::Current, 0, 0, 9, 5), (std::vector<std::uint64_t>{4}));
    EXPECT_EQ(page_box_indices(PageBoxChoice::All, 0, 0, 0, 3), (std::vector<std::uint64_t>{0, 1, 2}));
    EXPECT_TRUE(page_box_indices(PageBoxChoice::All, 0, 0, 0, 0).empty());
}

TEST(ToolDialogWidths, FollowTheKind) {
    EXPECT_EQ(tool_dialog_min_width(Dialog::Marks), 720);
    EXPECT_EQ(tool_dialog_min_width(Dialog::About), 780);
    EXPECT_EQ(tool_dialog_min_width(Dialog::Print), 820);
    EXPECT_EQ(tool_dialog_min_width(Dialog::Split), 520);
    EXPECT_EQ(tool_dialog_min_width(Dialog::CertificateViewer), 700);
}

// --- keyboard shortcuts ------------------------------------------------------------------------

TEST(ShortcutRows, ListTheCatalogueShortcutsWithoutEllipsisThenTheFixedRows) {
    const std::vector<ShortcutRow> rows = shortcut_rows(false);
    std::size_t with_shortcut = 0;
    for (const engine::Command& c : engine::commands()) with_shortcut += c.shortcut.has_value();
    ASSERT_EQ(rows.size(), with_shortcut + 15);
    const auto find = [&](std::string_view keys) {
        return std::find_if(rows.begin(), rows.end(), [&](const ShortcutRow& r) { return r.keys == keys; });
    };
    ASSERT_NE(find("Ctrl+O"), rows.end());
    EXPECT_EQ(find("Ctrl+O")->description, "Open");
    ASSERT_NE(find("Ctrl+Shift+S"), rows.end());
    EXPECT_EQ(find("Ctrl+Shift+S")->description.find("\xE2\x80\xA6"), std::string::npos);
    for (const ShortcutRow& r : rows) EXPECT_FALSE(r.description.ends_with("\xE2\x80\xA6")) << r.description;
    EXPECT_EQ(rows[with_shortcut], (ShortcutRow{"Ctrl+G / Ctrl+Shift+G", "Next / previous match"}));
    EXPECT_EQ(rows[with_shortcut + 7].keys, "Ctrl++ / Ctrl+\xE2\x88\x92");
    EXPECT_EQ(rows[with_shortcut + 7].description, "Zoom in / out (also pinch or Ctrl-scroll)");
    EXPECT_EQ(rows.back(), (ShortcutRow{"Ctrl+A", "Select all pages (Organize)"}));
}

// --- the card as drawn ----------------------------------------------------------------------------

struct Card {
    testing::Harness h;
    ToolDialogStates states;
    ExtractOptions extract;
    DialogDocument doc;
    marks::MarksDialog marks;
    std::optional<marks::MarksDocument> marks_doc;
    bool tab = true;
    std::vector<engine::DocumentScript> scripts;
    bool javascript_off = false;
    std::optional<ocr::TextRecognition> text_recognition;
    std::optional<DialogRequests> last;
    bool dismissed = false;  // in any frame so far

    Card() { set_access_output(h.ui(), true); }
    void frame(DialogRef open) {
        h.frame([&](Context& ctx) {
            ToolDialogInput in{states, extract};
            in.tab_active = tab;
            in.document = tab ? &doc : nullptr;
            in.version = "1.0.0";
            in.document_scripts = scripts;
            in.javascript_off = javascript_off;
            if (text_recognition) in.text_recognition = &*text_recognition;
            if (open.kind == Dialog::Marks) {
                in.marks = &marks;
                in.marks_document = marks_doc;
            }
            DialogRequests r(open);
            show_tool_dialog(ctx, in, r);
            dismissed = dismissed || r.dismissed;
            last = std::move(r);
        });
    }
    void frames(DialogRef open, int n) {
        for (int i = 0; i < n; ++i) frame(open);
    }
    const WidgetDescription* widget(std::string_view label, WidgetRole role) {
        for (const auto& [id, d] : access_tree(h.ui())->nodes)
            if (d.role == role && d.label == label) return &d;
        return nullptr;
    }
    std::optional<Vec2> centre(std::string_view label, WidgetRole role) {
        const AccessTree* tree = access_tree(h.ui());
        for (const auto& [id, d] : tree->nodes) {
            if (d.role != role || d.label != label) continue;
            const auto place = tree->places.find(id);
            if (place == tree->places.end() || !place->second.bounds) return std::nullopt;
            const Rect r = *place->second.bounds;
            return Vec2{(r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2};
        }
        return std::nullopt;
    }
    // Clicks the widget; the frame of the release carries the answer.
    void click(DialogRef open, std::string_view label, WidgetRole role = WidgetRole::Button) {
        const std::optional<Vec2> at = centre(label, role);
        ASSERT_TRUE(at) << label;
        h.click(*at);
        frame(open);
        frame(open);
    }
    bool text_shown(std::string_view text) { return widget(text, WidgetRole::Label) != nullptr; }
    std::optional<Rect> bounds(std::string_view label, WidgetRole role) {
        const AccessTree* tree = access_tree(h.ui());
        for (const auto& [id, d] : tree->nodes)
            if (d.role == role && d.label == label)
                if (const auto place = tree->places.find(id); place != tree->places.end()) return place->second.bounds;
        return std::nullopt;
    }
};

// The page count after a range's two values stays on one line, also in the grids of
// Rotate Pages and Number pages, whose cells would otherwise wrap it letter by letter and
// push the next row far down.
TEST(ToolDialogCard, TheRangeRowsPageCountStaysOnOneLine) {
    const struct {
        Dialog kind;
        std::string_view last_value, next_row;
    } dialogs[] = {{Dialog::RotatePages, "rotate-to", "rotate-parity"}, {Dialog::NumberPages, "number-to", "label_style"}};
    for (const auto& d : dialogs) {
        Card c;
        c.doc.page_count = 16;
        const DialogRef open{d.kind, {}};
        c.frames(open, 3);
        ASSERT_TRUE(c.text_shown("of 16")) << d.last_value;
        const std::optional<Rect> value = c.bounds(d.last_value, WidgetRole::Slider);
        const std::optional<Rect> next = c.bounds(d.next_row, WidgetRole::ComboBox);
        ASSERT_TRUE(value && next) << d.last_value;
        EXPECT_LT(next->min.y - value->max.y, 24) << d.last_value;
    }
}

TEST(ToolDialogCard, SplitOffersItsRequestAndHandsItOverOnSplit) {
    Card c;
    c.doc.page_count = 10;
    c.states.split.pages_per_file = 3;
    const DialogRef split{Dialog::Split, {}};
    c.frames(split, 3);
    ASSERT_TRUE(c.last);
    EXPECT_EQ(c.last->split_candidate, SplitChoice(SplitEveryN{3}));
    ASSERT_TRUE(c.widget("Split", WidgetRole::Button));
    EXPECT_TRUE(c.widget("Split", WidgetRole::Button)->enabled);
    EXPECT_FALSE(c.widget("Top-level bookmarks (0)", WidgetRole::RadioButton)->enabled);
    c.click(split, "Split");
    EXPECT_EQ(c.last->split, SplitChoice(SplitEveryN{3}));
    EXPECT_TRUE(c.last->close);

    c.states.split.pages_per_file = 10;
    c.frames(split, 2);
    EXPECT_FALSE(c.last->split_candidate);
    EXPECT_FALSE(c.widget("Split", WidgetRole::Button)->enabled);
}

TEST(ToolDialogCard, WithoutADocumentSplitAndNumberShowOnlyTheirTitleAndEscapeDismisses) {
    for (Dialog kind : {Dialog::Split, Dialog::NumberPages}) {
        Card c;
        c.tab = false;
        const DialogRef open{kind, {}};
        c.frames(open, 3);
        EXPECT_FALSE(c.widget("Cancel", WidgetRole::Button));
        EXPECT_FALSE(c.last->page_label_edit);
        EXPECT_FALSE(c.dismissed);
        c.h.press(Key::Escape);
        c.frame(open);
        c.frame(open);
        EXPECT_TRUE(c.dismissed);
    }
}

TEST(ToolDialogCard, NumberPagesPreparesItsEditEveryFrameAndOkConfirmsIt) {
    Card c;
    c.doc.page_count = 10;
    c.states.number_pages = NumberPagesOptions{"A-", 3, 8, 1, LabelStyle::LowerRoman};
    const DialogRef open{Dialog::NumberPages, {}};
    c.frames(open, 3);
    ASSERT_TRUE(c.last->page_label_edit);
    EXPECT_FALSE(c.last->page_label_ok);
    EXPECT_TRUE(c.text_shown("Labels: A-i, A-ii \xE2\x80\xA6 A-vi. Later pages keep their labels."));
    c.click(open, "OK");
    EXPECT_TRUE(c.last->page_label_ok);
    EXPECT_TRUE(c.last->close);
}

TEST(ToolDialogCard, ReplacePagesDisablesOkForARunLongerThanTheFile) {
    Card c;
    c.doc.page_count = 10;
    std::uint64_t first = 2, last = 5, start = 1;
    const DialogRef open{Dialog::ReplacePages, {}};
    const auto frame = [&] {
        c.h.frame([&](Context& ctx) {
            ToolDialogInput in{c.states, c.extract};
            in.tab_active = true;
            in.document = &c.doc;
            in.replace.emplace(ReplaceFields{"three.pdf", 3, first, last, start});
            DialogRequests r(open);
            show_tool_dialog(ctx, in, r);
            c.last = std::move(r);
        });
    };
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_FALSE(c.widget("OK", WidgetRole::Button)->enabled);
    EXPECT_TRUE(c.text_shown("The replacement file doesn't have that many pages."));
    last = 4;
    for (int i = 0; i < 2; ++i) frame();
    EXPECT_TRUE(c.widget("OK", WidgetRole::Button)->enabled);

    // Without a waiting request the dialog closes at once.
    c.frame(open);
    EXPECT_TRUE(c.last->close);
}

TEST(ToolDialogCard, KindsNotDrawnHereAndTheViewerWithoutStateCloseAtOnce) {
    for (Dialog kind : {Dialog::Print, Dialog::Marks, Dialog::CertificateViewer}) {
        Card c;
        c.frame({kind, {}});
        EXPECT_TRUE(c.last->close);
    }
}

TEST(ToolDialogCard, RecognizeTextStartsWithItsButtonAndClosesWithoutItsRecord) {
    const DialogRef recognize{Dialog::RecognizeText, {}};
    Card without;
    without.frame(recognize);
    EXPECT_TRUE(without.last->close);

    Card c;
    c.text_recognition.emplace();
    c.text_recognition->models_installed = true;
    c.doc.page_count = 4;
    c.text_recognition->settings.to = 9;
    c.frames(recognize, 3);
    EXPECT_FALSE(c.last->close);
    EXPECT_TRUE(c.text_shown("Recognize Text"));
    EXPECT_EQ(c.text_recognition->settings.to, 4u) << "the range follows the document's pages";
    c.click(recognize, "Recognize text");
    EXPECT_TRUE(c.last->recognize_text);
    EXPECT_TRUE(c.last->close);
}

TEST(ToolDialogCard, MarksDialogEnablesOkByItsRuleAndAsksForTheFile) {
    Card c;
    c.marks_doc = marks::MarksDocument{5, 2, {612, 792}};
    const DialogRef hf{Dialog::Marks, settings::MarksKind::HeaderFooter};
    c.frames(hf, 3);
    EXPECT_FALSE(c.last->close);
    EXPECT_TRUE(c.text_shown("Add Header and Footer"));
    EXPECT_TRUE(c.text_shown("Preview: page 3 of 5"));
    EXPECT_TRUE(c.text_shown("Applies to 5 pages"));  // the range was widened on opening
    ASSERT_TRUE(c.widget("OK", WidgetRole::Button));
    EXPECT_FALSE(c.widget("OK", WidgetRole::Button)->enabled);
    c.marks.header_footer.texts[4] = "<<1 of n>>";
    c.frames(hf, 2);
    EXPECT_TRUE(c.widget("OK", WidgetRole::Button)->enabled);
    c.click(hf, "OK");
    EXPECT_TRUE(c.last->page_marks);
    EXPECT_TRUE(c.last->close);

    c.marks.update = true;
    c.marks.source_is_file = true;
    const DialogRef bg{Dialog::Marks, settings::MarksKind::Background};
    c.frames(bg, 3);
    EXPECT_TRUE(c.text_shown("Update Background"));
    EXPECT_TRUE(c.text_shown("No file chosen"));
    EXPECT_TRUE(c.text_shown("Replaces the existing one on those pages."));
    EXPECT_FALSE(c.widget("OK", WidgetRole::Button)->enabled);
    c.click(bg, "Browse\xE2\x80\xA6");
    EXPECT_TRUE(c.last->browse_mark_file);
    EXPECT_FALSE(c.last->close);
    c.marks.file = marks::MarkFile{"art.pdf", base::SharedBytes::copy_of(std::string_view("%PDF-1.4"))};
    c.frames(bg, 2);
    EXPECT_TRUE(c.text_shown("art.pdf"));
    EXPECT_TRUE(c.text_shown("Page number"));
    EXPECT_TRUE(c.widget("OK", WidgetRole::Button)->enabled);
    c.click(bg, "Cancel");
    EXPECT_TRUE(c.last->close);
    EXPECT_FALSE(c.last->page_marks);

    c.marks_doc.reset();  // no document: nothing drawn, closed
    c.frame(bg);
    EXPECT_TRUE(c.last->close);
}

TEST(ToolDialogCard, AboutKeepsItsTabAndShowsTheEmptyCreditTables) {
    Card c;
    const DialogRef about{Dialog::About, {}};
    c.frames(about, 3);
    EXPECT_TRUE(c.text_shown("Version 1.0.0"));
    const std::optional<Rect> card = card_rect(c.h.ui(), "dialog");
    ASSERT_TRUE(card);
    EXPECT_GT(card->width(), 780);
    // The tabs are selectable texts; a click on "Contributors" switches and stays.
    c.h.frame([&](Context& ctx) { ctx.memory().insert(id_of("about_tab"), std::uint8_t{1}); });
    c.frames(about, 2);
    EXPECT_TRUE(c.text_shown("No contributor data was built into this copy."));
    EXPECT_TRUE(c.text_shown("0 contributors \xC2\xB7 0 commits"));
    c.h.frame([&](Context& ctx) { ctx.memory().insert(id_of("about_tab"), std::uint8_t{2}); });
    c.frames(about, 2);
    EXPECT_TRUE(c.text_shown("No model credits were built into this copy."));
}

}  // namespace
}  // namespace zantorel::gui

namespace zantorel::gui {
namespace {

// --- JavaScript console, document scripts, password protection -------------------------------

TEST(ScriptWindows, TrimmedEchoesNamesAndExactDeletes) {
    EXPECT_FALSE(console_run_of("  \n\t "));
    const std::optional<ConsoleRun> run = console_run_of("  getField(\"a\").value \n");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->echo, "> getField(\"a\").value");
    EXPECT_EQ(run->source, "  getField(\"a\").value \n") << "the engine receives the input unchanged";

    EXPECT_FALSE(save_script_edit("   ", "x"));
    const std::optional<engine::Edit> saved = save_script_edit("  init  ", " var a = 1; ");
    ASSERT_TRUE(saved);
    const auto* set = saved->get_if<engine::edits::SetDocumentScript>();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->name, "init");
    EXPECT_EQ(set->script, " var a = 1; ");

    const std::vector<engine::DocumentScript> scripts{{"init", "1"}};
    EXPECT_FALSE(delete_script_edit(scripts, "Init")) << "letter case counts";
    const std::optional<engine::Edit> gone = delete_script_edit(scripts, " init ");
    ASSERT_TRUE(gone);
    EXPECT_FALSE(gone->get_if<engine::edits::SetDocumentScript>()->script);
}

TEST(ToolDialogCard, TheConsoleRowRunsFromTheRightAndClearRunsNothing) {
    Card c;
    c.javascript_off = true;
    c.states.scripts.console_input = "  1 + 1";
    const DialogRef open{Dialog::JsConsole, {}};
    c.frames(open, 3);
    EXPECT_TRUE(c.text_shown("JavaScript is turned off (Preferences \xE2\x96\xB8 JavaScript)."));
    EXPECT_TRUE(c.text_shown("Output appears here."));
    const auto run = c.bounds("Run", WidgetRole::Button), close = c.bounds("Close", WidgetRole::Button),
               clear = c.bounds("Clear", WidgetRole::Button);
    ASSERT_TRUE(run && close && clear);
    EXPECT_GT(run->min.x, close->max.x);
    EXPECT_GT(close->min.x, clear->max.x);
    c.click(open, "Clear");
    EXPECT_TRUE(c.last->console_clear);
    EXPECT_FALSE(c.last->console_run);
    c.click(open, "Run");
    ASSERT_TRUE(c.last->console_run);
    EXPECT_EQ(c.last->console_run->echo, "> 1 + 1");
    EXPECT_FALSE(c.last->close);
    c.click(open, "Close");
    EXPECT_TRUE(c.last->close);
}

TEST(ToolDialogCard, DocumentScriptsListCopiesAScriptAndDeleteEmptiesTheFields) {
    Card c;
    const DialogRef open{Dialog::DocumentJs, {}};
    c.frames(open, 3);
    EXPECT_TRUE(c.text_shown("This document has no document-level scripts."));
    c.scripts = {{"init", "app.alert(1);"}, {"calc", "2"}};
    c.frames(open, 2);
    c.click(open, "calc", WidgetRole::SelectableLabel);
    EXPECT_EQ(c.states.scripts.script_name, "calc");
    EXPECT_EQ(c.states.scripts.script_source, "2");
    c.click(open, "Delete");
    ASSERT_TRUE(c.last->script_edit);
    EXPECT_EQ(c.last->script_edit->get_if<engine::edits::SetDocumentScript>()->name, "calc");
    EXPECT_TRUE(c.states.scripts.script_name.empty());
    EXPECT_TRUE(c.states.scripts.script_source.empty());
}

TEST(ToolDialogCard, ProtectShowsStrengthMessagesAndThePermissionRowsForEditingOnly) {
    Card c;
    const DialogRef open{Dialog::Protect, {}};
    c.states.protect.password = SecretText("abcd1234");
    c.states.protect.confirm_password = SecretText("abcd123");
    c.frames(open, 3);
    EXPECT_TRUE(c.text_shown("Strength: Medium"));
    EXPECT_TRUE(c.text_shown("The passwords don't match."));
    EXPECT_FALSE(c.widget("Apply", WidgetRole::Button)->enabled);
    c.states.protect.confirm_password = SecretText("abcd1234");
    c.states.protect.advanced_open = true;
    c.frames(open, 2);
    EXPECT_TRUE(c.widget("Apply", WidgetRole::Button)->enabled);
    EXPECT_TRUE(c.text_shown("Compatibility"));
    EXPECT_FALSE(c.text_shown("Printing allowed")) << "Viewing hides the permission rows";
    c.click(open, "Editing", WidgetRole::RadioButton);
    EXPECT_FALSE(c.states.protect.for_opening);
    c.frame(open);
    EXPECT_TRUE(c.text_shown("Printing allowed"));
    EXPECT_TRUE(c.text_shown("The document opens without a password; this password is needed to change the "
                             "restrictions. It's applied when you save."));
    c.click(open, "Apply");
    EXPECT_TRUE(c.last->protect);
    EXPECT_TRUE(c.last->close);
}

// --- export -------------------------------------------------------------------------------------

bool export_enabled(Card& card) {
    const WidgetDescription* w = card.widget("Export", WidgetRole::Button);
    return w && w->enabled;
}

TEST(ExportOptions, TextsAndFormatChoices) {
    EXPECT_EQ(dialogs::export_dpi_text(150), "150 pixels/inch");
    EXPECT_EQ(dialogs::export_dpi_text(72.5), "72.5 pixels/inch");
    EXPECT_EQ(dialogs::min_image_text(0), "No limit");
    EXPECT_EQ(dialogs::min_image_text(1), "1 pixel");
    EXPECT_EQ(dialogs::min_image_text(16), "16 pixels");
    EXPECT_EQ(dialogs::export_title(settings::ExportKind::AllImages), "Export All Images");
    EXPECT_EQ(dialogs::image_kind_extension(dialogs::ImageKind::Tiff), "tif");
    EXPECT_EQ(dialogs::image_kind_extension(dialogs::ImageKind::Jpeg), "jpg");

    // JPEG starts at 85, keeps its quality while it stays JPEG, and starts over after PNG.
    const dialogs::ImageFormat png;
    const dialogs::ImageFormat jpeg = dialogs::chosen_format(png, dialogs::ImageKind::Jpeg);
    EXPECT_EQ(jpeg, (dialogs::ImageFormat{dialogs::ImageKind::Jpeg, 85}));
    const dialogs::ImageFormat forty{dialogs::ImageKind::Jpeg, 40};
    EXPECT_EQ(dialogs::chosen_format(forty, dialogs::ImageKind::Jpeg), forty);
    EXPECT_EQ(dialogs::chosen_format(dialogs::chosen_format(forty, dialogs::ImageKind::Png), dialogs::ImageKind::Jpeg).quality, 85);
    EXPECT_EQ(dialogs::chosen_format(forty, dialogs::ImageKind::Tiff).kind, dialogs::ImageKind::Tiff);

    const dialogs::ExportOptions fresh;
    EXPECT_EQ(fresh.dpi, 150);
    EXPECT_EQ(fresh.min_image_size, 0u);
    EXPECT_TRUE(fresh.pages.all_pages);
    EXPECT_EQ(fresh.format.kind, dialogs::ImageKind::Png);
}

TEST(ExportDialog, ExportNeedsPagesInTheRange) {
    const DialogRef image{Dialog::Export, settings::ExportKind::Image};
    Card without;
    without.tab = false;
    without.frames(image, 3);
    EXPECT_FALSE(without.last->close) << "drawn without a document too";
    EXPECT_TRUE(without.widget("Export to Image", WidgetRole::Label));
    EXPECT_FALSE(export_enabled(without));

    struct Case {
        PageRangeChoice pages;
        bool enabled;
    };
    const Case cases[] = {
        {{1, 1, PageSubset::All, true}, true},
        {{5, 3, PageSubset::All, false}, false},   // from past to
        {{0, 9, PageSubset::All, false}, true},    // 0 counts as 1, 9 is cut to 4
        {{1, 1, PageSubset::Even, false}, false},  // page 1 is odd
        {{2, 2, PageSubset::Even, false}, true},
    };
    for (const Case& c : cases) {
        Card card;
        card.doc.page_count = 4;
        card.states.export_options.pages = c.pages;
        card.frames(image, 3);
        EXPECT_EQ(export_enabled(card), c.enabled) << c.pages.from << "-" << c.pages.to;
    }

    Card card;
    card.doc.page_count = 4;
    card.frames(image, 3);
    card.click(image, "Export");
    EXPECT_TRUE(card.last->export_pages);
    EXPECT_TRUE(card.last->close);
}

TEST(ExportDialog, EachModeShowsItsRows) {
    Card image;
    image.doc.page_count = 2;
    const DialogRef as_image{Dialog::Export, settings::ExportKind::Image};
    image.frames(as_image, 3);
    EXPECT_TRUE(image.widget("Resolution", WidgetRole::Label));
    EXPECT_TRUE(image.widget("One PNG file per page, named after the document.", WidgetRole::Label));
    EXPECT_FALSE(image.widget("export-quality", WidgetRole::Slider)) << "PNG has no quality";
    image.states.export_options.format = dialogs::chosen_format(image.states.export_options.format, dialogs::ImageKind::Jpeg);
    image.frames(as_image, 2);
    const WidgetDescription* quality = image.widget("export-quality", WidgetRole::Slider);
    ASSERT_TRUE(quality);
    EXPECT_EQ(quality->value, 85);
    EXPECT_TRUE(image.widget("One JPEG file per page, named after the document.", WidgetRole::Label));

    Card text;
    text.doc.page_count = 2;
    text.frames({Dialog::Export, settings::ExportKind::Text}, 3);
    EXPECT_TRUE(text.widget("Export to Text", WidgetRole::Label));
    EXPECT_TRUE(text.widget("Plain text in reading order; pages are separated by form feeds.", WidgetRole::Label));
    EXPECT_FALSE(text.widget("Resolution", WidgetRole::Label));

    Card all;
    all.doc.page_count = 2;
    const DialogRef all_images{Dialog::Export, settings::ExportKind::AllImages};
    all.frames(all_images, 3);
    EXPECT_TRUE(all.widget("Export All Images", WidgetRole::Label));
    EXPECT_TRUE(all.widget("Exclude images smaller than", WidgetRole::Label));
    all.click(all_images, "Cancel");
    EXPECT_TRUE(all.last->close);
    EXPECT_FALSE(all.last->export_pages);
}

}  // namespace
}  // namespace zantorel::gui
