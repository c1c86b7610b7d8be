#include <gtest/gtest.h>

#include "zantorel/engine/edit.hpp"
#include "zantorel/base/gcc_diagnostics.hpp"

namespace zantorel::engine {
namespace {

using namespace edits;

using K = annot::CommentKind;

ImageOperation flip() {
    ImageOperation op;
    op.kind = ImageOperation::Kind::Flip;
    return op;
}

Edit comment(annot::CommentKind k) {
    AddComment c;
    c.comment.kind = k;
    return c;
}

// GCC 12 at -O3 follows each request built in the table into the variant's other
// alternatives and says their strings may be used uninitialized.
ZT_GCC_MAYBE_UNINITIALIZED_OFF
TEST(EditLabelTest, LabelsFollowTheRequest) {
    struct Case {
        Edit edit;
        std::string text;
    };
    using annot::LineEnding;
    const std::vector<Case> cases = {
        {RotatePages{{}, 90}, "Rotate pages"},
        {RotatePages{{3}, 90}, "Rotate page"},
        {RotatePages{{1, 2}, 90}, "Rotate pages"},
        {DeletePages{{0}}, "Delete page"},
        {MovePages{{0, 1}, 3}, "Move pages"},
        {InsertBlankPage{}, "Insert blank page"},
        {DuplicatePages{{0}}, "Duplicate page"},
        {ReplacePages{{0, 1}, "src.pdf", {0}, {}}, "Replace pages"},
        {SetPageBoxes{{0, 1, 2}, {}, 1}, "Crop pages"},
        {SetPageBoxes{{0}, {}, 1}, "Crop page"},
        {SetPageBoxes{{0}, {}, 0}, "Set page boxes"},
        {SetDocumentInfo{"Title", "x"}, "Change Title"},
        {SetDocumentInfo{"Keywords", "x"}, "Change Keywords"},
        {SetDocumentInfo{"title", "x"}, "Change title"},
        {InsertPagesFrom{"a.pdf", {}, std::nullopt, 0, false}, "Insert pages from a.pdf"},
        {BookmarksFromStructure{}, "New bookmarks from structure"},
        {SetPageLabels{}, "Number pages"},
        {AddMeasurement{measure::NewMeasurement{.kind = MeasureKind::Area}}, "Measure area"},
        {comment(K::Line{LineEnding::None, LineEnding::OpenArrow, {}, {}}), "Add arrow"},
        {comment(K::Line{LineEnding::OpenArrow, LineEnding::OpenArrow, {}, {}}), "Add line"},
        {comment(K::TextMarkup{annot::MarkupKind::Squiggly, {}}), "Add squiggly underline"},
        {comment(K::FillSignMark{annot::SignMark::Dot, {}}), "Add dot"},
        {comment(K::TypedSignature{}), "Add signature"},
        {comment(K::InkSignature{}), "Add signature"},
        {comment(K::Picture{}), "Add stamp"},
        {comment(K::Polygon{true, {}}), "Add cloud"},
        {comment(K::Typewriter{}), "Add text"},
        {comment(K::FileAttachment{}), "Add file attachment"},
        {SetCommentStatus{0, {}, ReviewStatus::Rejected, "me"}, "Set status Rejected"},
        {SetCommentCheckmark{0, {}, false, ""}, "Remove checkmark"},
        {LockComment{0, {}, false}, "Unlock comment"},
        {SetCommentFill{}, "Change comment properties"},
        {FillField{"name.first", {}}, "Fill in name.first"},
        {SetFieldImage{"photo", {}}, "Set the image of photo"},
        {SetDocumentScript{"init", std::nullopt}, "Delete document JavaScript"},
        {SetDocumentScript{"init", std::string("x")}, "Edit document JavaScript"},
        {SetFieldScript{"total", "Calculate", std::nullopt}, "Edit script of total"},
        {ConvertToPdfa{PdfaLevel::A3b}, "Save as PDF/A-3b"},
        {MoveTag{}, "Move object"},
        {EditImage{0, 0, flip()}, "Flip image"},
        {MoveObjects{0, {PageObjectRef{}}, 1, 1}, "Move object"},
        {MoveObjects{0, {}, 1, 1}, "Move objects"},
        {MoveFieldInTabOrder{"x", true}, "Set tab order"},
        {SetHeaderFooter{{}, {}, true}, "Update header & footer"},
        {SetBackground{{}, {}, false}, "Add background"},
        {RemovePageDecoration{DecorationKind::Watermark}, "Remove watermark"},
        {ArrangeAddedItem{0, 0, true}, "Send to Back"},
        {ArrangeAddedItem{0, 0, false}, "Bring to Front"},
        {CreateLinksFromText{{annot::FoundAddress{}}, {}}, "Create link"},
        {CreateLinksFromText{{}, {}}, "Create links"},
        {ImportData{"data.xfdf", {}}, "Import data.xfdf"},
        {Flatten{false, false}, "Flatten"},
        {Flatten{true, true}, "Flatten"},
        {Flatten{true, false}, "Flatten comments"},
        {Flatten{false, true}, "Flatten form fields"},
        {FlattenFillSign{}, "Flatten Fill & Sign"},
        {ProtectWithPassword{}, "Protect with password"},
        {RemoveSecurity{}, "Remove security"},
        {Batch{"Prepare for Distribution", {}}, "Prepare for Distribution"},
        {ReplaceRunText{0, 0, "x"}, "Edit text"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.edit.label().text, c.text) << "variant " << c.edit.index();
}
ZT_GCC_MAYBE_UNINITIALIZED_ON

TEST(EditLabelTest, TemplatesKeepTheirPlaceholder) {
    const UndoLabel key = Edit(SetDocumentInfo{"Trapped", "True"}).label();
    EXPECT_EQ(key, (UndoLabel{"Change Trapped", "Change {key}", std::string("Trapped")}));
    const UndoLabel plain = Edit(DeletePages{{1, 2}}).label();
    EXPECT_EQ(plain, (UndoLabel{"Delete pages", "Delete pages", std::nullopt}));
    const UndoLabel batch = Edit(Batch{"Set document title", {}}).label();
    EXPECT_EQ(batch.template_, "{batch}");
    EXPECT_EQ(batch.argument, std::optional<std::string>("Set document title"));
}

TEST(EditLabelTest, VariantsKeepTheirPositions) {
    EXPECT_EQ(Edit(RotatePages{}).index(), 0u);
    EXPECT_EQ(Edit(SetDocumentInfo{}).index(), 7u);
    EXPECT_EQ(Edit(AddComment{}).index(), 18u);
    EXPECT_EQ(Edit(FillField{}).index(), 33u);
    EXPECT_EQ(Edit(SetHeaderFooter{}).index(), 59u);
    EXPECT_EQ(Edit(ReplaceAddedImage{}).index(), 68u);
    EXPECT_EQ(Edit(ProtectWithPassword{}).index(), 81u);
    EXPECT_EQ(Edit(Batch{}).index(), 83u);
    EXPECT_EQ(Edit(ReplaceRunText{}).index(), 84u);
}

TEST(FillPlaceholderTest, FirstBracesTakeTheValue) {
    EXPECT_EQ(fill_placeholder("Insert pages from {name}", std::string("a.pdf")), "Insert pages from a.pdf");
    EXPECT_EQ(fill_placeholder("a } b {x}", std::string("v")), "a } b {x}");
    EXPECT_EQ(fill_placeholder("no braces", std::string("v")), "no braces");
    EXPECT_EQ(fill_placeholder("Fill in {name}", std::nullopt), "Fill in {name}");
    EXPECT_EQ(fill_placeholder("{a} and {b}", std::string("1")), "1 and {b}");
}

TEST(ChangeKindTest, KindsByVariant) {
    EXPECT_EQ(change_kind_of(SetDocumentInfo{}), ChangeKind::Info);
    EXPECT_EQ(change_kind_of(comment(K::Note{})), ChangeKind::Comments);
    EXPECT_EQ(change_kind_of(comment(K::FileAttachment{})), ChangeKind::Anything);
    EXPECT_EQ(change_kind_of(AddStamp{}), ChangeKind::Comments);
    EXPECT_EQ(change_kind_of(SetCommentDetails{}), ChangeKind::Comments);
    EXPECT_EQ(change_kind_of(AddMeasurement{}), ChangeKind::Comments);
    EXPECT_EQ(change_kind_of(SetMeasureScale{}), ChangeKind::Anything);
    EXPECT_EQ(change_kind_of(FillField{}), ChangeKind::FieldValues);
    EXPECT_EQ(change_kind_of(RunJavaScript{}), ChangeKind::FieldValues);
    EXPECT_EQ(change_kind_of(RunFormScript{}), ChangeKind::Anything);
    EXPECT_EQ(change_kind_of(EditStyledText{}), ChangeKind::PageContent);
    EXPECT_EQ(change_kind_of(SetWatermark{}), ChangeKind::PageContent);
    EXPECT_EQ(change_kind_of(ReplaceAddedImage{}), ChangeKind::PageContent);
    EXPECT_EQ(change_kind_of(ApplyRedactions{}), ChangeKind::Anything);
    EXPECT_EQ(change_kind_of(ProtectWithPassword{}), ChangeKind::Anything);
    EXPECT_EQ(change_kind_of(Batch{}), ChangeKind::Anything);
    EXPECT_EQ(change_kind_of(Batch{"b", {comment(K::Oval{}), comment(K::Rectangle{})}}), ChangeKind::Comments);
    EXPECT_EQ(change_kind_of(Batch{"b", {FillField{}, comment(K::Oval{})}}), ChangeKind::Anything);
    // A batch of many steps is read again whole.
    EXPECT_EQ(change_kind_of(Batch{"b", std::vector<Edit>(100, comment(K::Oval{}))}), ChangeKind::Comments);
    EXPECT_EQ(change_kind_of(Batch{"b", std::vector<Edit>(101, comment(K::Oval{}))}), ChangeKind::Anything);
}

TEST(EditTraitsTest, RequestsRouteByTheirOwnTraits) {
    struct Case {
        Edit edit;
        EditArea area;
        PermissionClass permission;
    };
    const Case cases[] = {
        {RotatePages{}, EditArea::Organize, PermissionClass::Pages},
        {SetDocumentInfo{}, EditArea::Organize, PermissionClass::Changes},
        {SetInitialView{}, EditArea::Organize, PermissionClass::Changes},
        {SetMeasureScale{}, EditArea::Comments, PermissionClass::Comments},
        {AddLink{}, EditArea::Comments, PermissionClass::Changes},
        {SetFieldImage{}, EditArea::Exchange, PermissionClass::FormFilling},
        {RunFormScript{}, EditArea::Exchange, PermissionClass::FormFilling},
        {MoveFieldInTabOrder{}, EditArea::Forms, PermissionClass::Changes},
        {ConvertToPdfa{}, EditArea::Accessibility, PermissionClass::Changes},
        {SanitizeDocument{}, EditArea::Redaction, PermissionClass::Changes},
        {Flatten{}, EditArea::PageEdit, PermissionClass::Changes},
        {RemoveSecurity{}, EditArea::Protection, PermissionClass::Security},
        {Batch{}, EditArea::Batch, PermissionClass::Changes},
        {ReplaceRunText{}, EditArea::PageEdit, PermissionClass::Changes},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.edit.traits().area, c.area) << c.edit.label().text;
        EXPECT_EQ(c.edit.traits().permission, c.permission) << c.edit.label().text;
    }
    EXPECT_EQ(Edit(AddTextItem{}).traits().added_items, AddedItemsPart::Items);
    EXPECT_EQ(Edit(MoveObjects{}).traits().added_items, AddedItemsPart::Items);
    EXPECT_EQ(Edit(RemovePageDecoration{}).traits().added_items, AddedItemsPart::Decorations);
    EXPECT_EQ(Edit(EditParagraph{}).traits().added_items, AddedItemsPart::Neither);
}

TEST(FieldScriptTest, BatchesAreSearchedInDepth) {
    EXPECT_TRUE(runs_field_scripts(Batch{"outer", {Batch{"inner", {FillField{"a", {}}}}}}));
    EXPECT_FALSE(runs_field_scripts(Batch{"b", {RotatePages{{0}, 90}, ClearForm{}}}));
    EXPECT_FALSE(runs_field_scripts(Batch{}));
    EXPECT_TRUE(runs_field_scripts(SetFieldScript{}));

    const ChangedFields changed =
        changed_field_names(Batch{"b", {FillField{"a", {}}, ClearForm{}, FillField{"b", {}}}});
    EXPECT_EQ(changed.names, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(changed.reset);
}

TEST(PermissionTest, ClassesNameTheirOperation) {
    const crypt::Permissions print_only{0x4, false};
    struct Case {
        Edit edit;
        std::optional<std::string> refused;
    };
    const std::vector<Case> cases = {
        {FillField{"x", {}}, "filling in form fields"},
        {RotatePages{{0}, 90}, "page changes"},
        {AddBookmark{}, "page changes"},
        {SetDocumentInfo{"Title", "t"}, "changes to the document"},
        {AddComment{}, "comments"},
        {SetMeasureScale{}, "comments"},
        {RunFormScript{}, "filling in form fields"},
        {ProtectWithPassword{}, "changing security"},
        {Batch{"b", {RotatePages{{0}, 90}, FillField{"x", {}}}}, "page changes"},
        {Batch{}, std::nullopt},
    };
    for (const Case& c : cases) {
        auto refusal = check_permissions(c.edit, print_only);
        ASSERT_EQ(refusal.has_value(), c.refused.has_value()) << c.edit.index();
        if (refusal) {
            EXPECT_EQ(refusal->kind(), EngineError::Kind::NotPermitted);
            EXPECT_EQ(refusal->text(), *c.refused);
        }
    }
    EXPECT_FALSE(check_permissions(ProtectWithPassword{}, crypt::Permissions{0x4, true}));
    EXPECT_FALSE(check_permissions(RemoveSecurity{}, crypt::Permissions{static_cast<std::int32_t>(0xF3C), false}));
    EXPECT_TRUE(check_permissions(RemoveSecurity{}, crypt::Permissions{static_cast<std::int32_t>(0xF38), false}));
    // Fill-in bit alone allows filling but not commenting.
    EXPECT_FALSE(check_permissions(FillField{}, crypt::Permissions{0x100, false}));
    EXPECT_TRUE(check_permissions(AddComment{}, crypt::Permissions{0x100, false}));
    // Modify allows assembling.
    EXPECT_FALSE(check_permissions(DeletePages{{0}}, crypt::Permissions{0x8, false}));
}

TEST(PasswordsAfterTest, ProtectionAndRemovalSetThePair) {
    ProtectOptions both;
    both.open_password = "open";
    both.permissions_password = "owner";
    EXPECT_EQ(passwords_after(ProtectWithPassword{both}), (PasswordPair{"open", "owner"}));
    ProtectOptions open_only;
    open_only.open_password = "open";
    EXPECT_EQ(passwords_after(ProtectWithPassword{open_only}), (PasswordPair{"open", "open"}));
    EXPECT_EQ(passwords_after(RemoveSecurity{}), PasswordPair{});
    EXPECT_FALSE(passwords_after(SetDocumentInfo{}));
    EXPECT_EQ(passwords_after(Batch{"b", {ProtectWithPassword{both}, SetDocumentInfo{}, RemoveSecurity{}, RotatePages{}}}),
              PasswordPair{});
    EXPECT_FALSE(passwords_after(Batch{"b", {SetDocumentInfo{}}}));
}

TEST(ProtectOptionsTest, PermissionBitsAndRules) {
    ProtectOptions o;
    o.open_password = "a";
    EXPECT_EQ(o.permission_bits(), 0xFFFFFFFFu);
    o.permissions_password = "b";
    o.printing = 0;
    o.allow_accessibility = false;
    EXPECT_EQ(o.permission_bits(), 0u);
    o.printing = 2;
    o.changes = 3;
    o.allow_copying = true;
    o.allow_accessibility = true;
    EXPECT_EQ(o.permission_bits(), 0x804u | 0x120u | 0x210u | 0x200u);
    o.printing = 1;
    o.changes = 4;
    o.allow_copying = false;
    EXPECT_EQ(o.permission_bits(), 0x4u | 0x128u | 0x200u);

    EXPECT_FALSE(check_protect_options(o));
    EXPECT_EQ(check_protect_options(ProtectOptions{})->message(),
              "enter a password to open the document, a permissions password, or both");
    ProtectOptions empty;
    empty.open_password = "";
    EXPECT_EQ(check_protect_options(empty)->message(), "passwords can't be empty");
}

}  // namespace
}  // namespace zantorel::engine
