// The dictionary update family and the small predicates and list operations.
#include "redact_fixture.hpp"
#include "zantorel/cos/writer.hpp"
#include "zantorel/redact/error.hpp"
#include "zantorel/redact/objects.hpp"

namespace zantorel::redact {
namespace {

using namespace testing;
using cos::Object;

std::string stored_text(const cos::Document& doc, std::uint32_t number) {
    return cos::serialize_object_text(*doc.get_object(number));
}

struct UpdateCase {
    const char* name;
    std::string before;
    DictionaryChange change;
    std::string after;
};

TEST(ObjectUpdates, EachChangeOfTheTable) {
    const cos::Array two{Object::reference(7, 0), Object::reference(8, 0)};
    const std::vector<UpdateCase> cases = {
        {"annots set", "<< /A 1 >>", change::SetAnnots{two}, "<</A 1/Annots [7 0 R 8 0 R]>>"},
        {"annots set empty", "<< /Annots [1 0 R] >>", change::SetAnnots{}, "<</Annots []>>"},
        {"annots removed when empty", "<< /Annots [1 0 R] /B 2 >>", change::SetOrRemoveAnnots{}, "<</B 2>>"},
        {"resources set", "<< >>", change::SetResources{Object::reference(9, 0)}, "<</Resources 9 0 R>>"},
        {"resources removed", "<< /Resources 9 0 R /X 1 >>", change::RemoveResources{}, "<</X 1>>"},
        {"contents before resources", "<< /Type /Page >>", change::SetContentsAndResources{{}, {}},
         "<</Type /Page/Contents []/Resources <<>>>>"},
        {"xfa layout without xfa", "<< /ZTXfaLayout true /F 1 >>", change::RemoveXfaEntries{}, "<</F 1>>"},
        {"acroform set", "<< /NeedsRendering true >>", change::SetAcroForm{}, "<</AcroForm <<>>>>"},
        {"actions removed", "<< /A 1 /AA 2 /B 3 >>", change::RemoveActions{}, "<</B 3>>"},
        {"page entries stripped", "<< /PieceInfo 1 /Metadata 2 /AA 3 /Annots [] >>",
         change::StripPageEntries{two, true, false, true}, "<</Metadata 2/Annots [7 0 R 8 0 R]>>"},
        {"marked-content reference re-pointed", "<< /Type /MCR /Stm 5 0 R /StmOwn 5 0 R >>",
         change::RepointMarkedContentReference{{20, 0}, {5, 0}}, "<</Type /MCR/Stm 20 0 R/StmOwn 20 0 R>>"},
        {"own stream kept", "<< /Type /MCR /Stm 5 0 R /StmOwn 6 0 R >>",
         change::RepointMarkedContentReference{{20, 0}, {5, 0}}, "<</Type /MCR/Stm 20 0 R/StmOwn 6 0 R>>"},
        {"element without kids", "<< /S /P /Alt (x) /ActualText (y) /E (z) /K 3 >>",
         change::RewriteStructureElement{{}, true, false}, "<</S /P>>"},
        {"element keeps an array", "<< /S /P /K [1 2] /Alt (x) >>",
         change::RewriteStructureElement{{Object::from_i64(2)}, false, true}, "<</S /P/K [2]/Alt (x)>>"},
    };
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(c.name);
        cos::Document doc = open_pdf(pages_pdf({}, {{c.before}}));
        ASSERT_TRUE(update_dictionary(doc, {3, 0}, c.change));
        EXPECT_EQ(stored_text(doc, 3), c.after);
    }
}

TEST(ObjectUpdates, AnObjectThatIsNoDictionaryIsRefused) {
    cos::Document doc = open_pdf(pages_pdf({}, {{"[1 2]"}}));
    const auto free = update_dictionary(doc, {12, 0}, change::RemoveActions{});
    ASSERT_FALSE(free);
    EXPECT_EQ(free.error().message(), "object 12 0 R is not a dictionary");
    EXPECT_EQ(RedactError(free.error()).message(), "object 12 0 R is not a dictionary");
    EXPECT_FALSE(update_dictionary(doc, {3, 0}, change::RemoveActions{}));
    EXPECT_EQ(stored_text(doc, 3), "[1 2]");
    EXPECT_FALSE(doc.is_object_changed(12));
}

TEST(ObjectUpdates, Predicates) {
    cos::Document doc = open_pdf(pages_pdf({"/Contents 6 0 R"},
                                           {{"<< /Subtype /Text >>"},
                                            {"<< /Subtype /Popup /Parent 4 0 R >>"},
                                            {"<< /ZTMark /Redaction >>", "0 g"},
                                            {"<< /ZTMark /RedactionX >>"},
                                            {"<< /ZTMark (Redaction) >>"}}));
    const std::vector<cos::ObjectId> removed{{4, 0}};
    EXPECT_FALSE(keep_annotation_reference(doc, removed, Object::reference(4, 0)));
    EXPECT_FALSE(keep_annotation_reference(doc, removed, Object::reference(5, 0)));
    EXPECT_TRUE(keep_annotation_reference(doc, removed, Object::reference(6, 0)));
    EXPECT_TRUE(keep_annotation_reference(doc, removed, Object::from_dictionary({})));
    EXPECT_FALSE(is_not_redaction_overlay(doc, Object::reference(6, 0)));
    EXPECT_TRUE(is_not_redaction_overlay(doc, Object::reference(7, 0)));
    EXPECT_TRUE(is_not_redaction_overlay(doc, Object::reference(8, 0)));
    EXPECT_TRUE(is_not_redaction_overlay(doc, Object::from_i64(3)));

    const std::vector<content::Operation> ops{content::Operation("W"), content::Operation("n"), content::Operation("f")};
    EXPECT_EQ(first_non_clipping_operation(ops)->op, "n");
    EXPECT_FALSE(first_non_clipping_operation(std::span(ops).first(1)));

    const std::vector<cos::ObjectId> ids{{1, 0}, {2, 0}, {3, 0}}, list{{3, 0}, {1, 0}};
    EXPECT_EQ(ids_in(ids, list), (std::vector<cos::ObjectId>{{1, 0}, {3, 0}}));
    EXPECT_EQ(ids_not_in(ids, list), (std::vector<cos::ObjectId>{{2, 0}}));
    const auto index = index_by_object_id(content::list_pages(doc), 10);
    EXPECT_EQ(index.at({3, 0}), 10u);
}

TEST(ObjectUpdates, InheritedResourcesAndNameTrees) {
    cos::Document doc = open_pdf({{"<< /Type /Catalog /Pages 2 0 R >>"},
                                  {"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Resources << >> >>"},
                                  {"<< /Type /Page /Parent 2 0 R >>"},
                                  {"<< /Type /Page /Parent 2 0 R /Resources << >> >>"},
                                  {"<< /Names [(a) 1 (b) 2] /Kids [6 0 R 7 0 R] >>"},
                                  {"<< /Names [(c) 3 (d)] >>"},
                                  {"<< /Kids [6 0 R] >>"}});
    const auto pages = content::list_pages(doc);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(page_inherits_resources(doc, pages[0]));
    EXPECT_FALSE(page_inherits_resources(doc, pages[1]));
    // 2 + 1 + (1 through 7).
    EXPECT_EQ(count_name_tree(doc, object_dict(doc, 5), 0), 4u);
    EXPECT_EQ(count_name_tree(doc, object_dict(doc, 5), kMaxNameTreeDepth), 2u);
}

TEST(RedactErrors, Messages) {
    EXPECT_EQ(RedactError::no_marks().message(), "there are no redaction marks to apply");
    EXPECT_EQ(RedactError::unreadable_content(3).message(),
              "page 3 has content that can't be read, so it can't be redacted safely");
    EXPECT_EQ(RedactError::unverified(1).message(),
              "redaction could not be verified: 1 item(s) were still found under the marks, so nothing was changed");
    EXPECT_EQ(RedactError::vertical_text(2).message(),
              "page 2 has vertical-writing text while a redaction mark is pending, and Zantorel cannot tell whether "
              "that text lies under the mark yet, so nothing was changed");
    EXPECT_EQ(RedactError::message_text("as it is").message(), "as it is");
    EXPECT_EQ(RedactError(edit::EditError::page_missing(4)).message(), "page 5 does not exist");
    EXPECT_EQ(RedactError(forms::FormError::no_fields()).message(), "the document has no form fields");
}

}  // namespace
}  // namespace zantorel::redact
