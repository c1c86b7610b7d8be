#include "zantorel/gui/canvas/object_menu.hpp"

#include "zantorel/engine/image_hits.hpp"
#include "zantorel/gui/canvas/tool_keys.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::canvas {

namespace {

using Item = ObjectMenuItem;

constexpr ObjectMenuRow kSeparator{};

void arrange_rows(std::vector<ObjectMenuRow>& rows) {
    rows.push_back({Item::SendToBack, i18n::tr_noop("Send to Back"), true});
    rows.push_back({Item::BringToFront, i18n::tr_noop("Bring to Front"), true});
}

void field_rows(std::vector<ObjectMenuRow>& rows, const ObjectMenuFacts& facts, const DocumentTab& tab) {
    // Aligning, distributing and sizing several fields come with the form preparation's
    // arrangement of fields.
    rows.push_back({Item::FieldProperties, i18n::tr_noop("Properties\u2026"), true});
    rows.push_back({Item::DuplicateField, i18n::tr_noop("Duplicate\u2026"), facts.can_modify});
    rows.push_back(kSeparator);
    rows.push_back(
        {Item::DeleteFields,
         tab.field_selection.size() < 2 ? i18n::tr_noop("Delete") : i18n::tr_noop("Delete selected fields"),
         facts.can_modify});
}

void link_rows(std::vector<ObjectMenuRow>& rows, const ObjectMenuFacts& facts) {
    rows.push_back({Item::LinkProperties, i18n::tr_noop("Properties\u2026"), true});
    rows.push_back({Item::DeleteLink, i18n::tr_noop("Delete"), facts.can_modify});
    rows.push_back(kSeparator);
    rows.push_back({Item::RemoveAllLinks, i18n::tr_noop("Remove all links"), facts.can_modify});
}

void image_rows(std::vector<ObjectMenuRow>& rows, std::optional<std::size_t> image) {
    if (!image) return;
    rows.push_back({Item::CopyImage, i18n::tr_noop("Copy Image"), true});
    rows.push_back({Item::CopyImageAsStored, i18n::tr_noop("Copy Image in Original Format"), true});
    rows.push_back(kSeparator);
}

// The comment tools' own items follow the picture's; they come with the comment layer.
void comment_rows(std::vector<ObjectMenuRow>&) {}

void drop_link(PageToolRecord& tools) {
    tools.link_target.reset();
    tools.selected_link.reset();
}

}  // namespace

ObjectMenuSection object_menu_section(const ObjectMenuFacts& facts, const DocumentTab& tab) {
    if (facts.content_editing && facts.can_modify && facts.arrange) return ObjectMenuSection::Arrange;
    if (facts.form_preparation && tab.field_selection.primary) return ObjectMenuSection::FormField;
    if (tab.link_target) return ObjectMenuSection::Link;
    return ObjectMenuSection::ImageAndComments;
}

std::vector<ObjectMenuRow> object_menu_rows(ObjectMenuSection section, const ObjectMenuFacts& facts,
                                            const DocumentTab& tab, std::optional<std::size_t> image) {
    std::vector<ObjectMenuRow> rows;
    switch (section) {
        case ObjectMenuSection::Arrange: arrange_rows(rows); break;
        case ObjectMenuSection::FormField: field_rows(rows, facts, tab); break;
        case ObjectMenuSection::Link: link_rows(rows, facts); break;
        case ObjectMenuSection::ImageAndComments:
            image_rows(rows, facts.comment_selected ? std::nullopt : image);
            comment_rows(rows);
            break;
    }
    // A separator that would close the menu is left out.
    while (!rows.empty() && !rows.back().item) rows.pop_back();
    return rows;
}

std::optional<std::size_t> image_under_menu(PageToolRecord& tools, const engine::OpenDocument& document,
                                            bool comment_selected) {
    if (comment_selected || !tools.menu_anchor) return std::nullopt;
    const MenuAnchor& anchor = *tools.menu_anchor;
    if (!tools.image_under_menu || !(tools.image_under_menu->anchor == anchor))
        tools.image_under_menu = ImageUnderMenu{anchor, engine::image_at(document, anchor.page, anchor.x, anchor.y)};
    return tools.image_under_menu->image;
}

void choose_object_menu_item(ObjectMenuItem item, PageToolRecord& tools, std::optional<engine::Edit>& pending,
                             std::optional<std::size_t> image,
                             ObjectMenuRequests& out, std::optional<ArrangeTarget> arrange) {
    switch (item) {
        case Item::SendToBack:
        case Item::BringToFront:
            if (arrange)
                out.request = PageViewRequest{engine::Edit(
                    engine::edits::ArrangeAddedItem{arrange->page, arrange->item, item == Item::SendToBack})};
            break;
        case Item::FieldProperties: out.field = FieldMenuRequest{FieldMenuRequest::OpenProperties{}}; break;
        case Item::DuplicateField:
            if (tools.field_selection.primary) out.field = FieldMenuRequest{FieldMenuRequest::Duplicate{tools.field_selection.primary->name}};
            break;
        case Item::DeleteFields:
            if (std::optional<engine::Edit> edit = delete_selected_fields_edit(tools)) pending = std::move(*edit);
            break;
        case Item::LinkProperties: out.link_properties = tools.link_target; break;
        case Item::DeleteLink:
            if (tools.link_target) {
                engine::AnnotRef ref;
                ref.index = tools.link_target->link;
                ref.subtype = "Link";
                pending = engine::Edit(engine::edits::DeleteLink{tools.link_target->page, ref});
            }
            drop_link(tools);
            break;
        case Item::RemoveAllLinks:
            pending = engine::Edit(engine::edits::RemoveAllLinks{});
            drop_link(tools);
            break;
        case Item::CopyImage:
            if (image && tools.menu_anchor)
                out.request = PageViewRequest{PageViewRequest::CopyImage{{tools.menu_anchor->page, *image}}};
            break;
        case Item::CopyImageAsStored:
            if (image && tools.menu_anchor)
                out.request = PageViewRequest{PageViewRequest::CopyImageAsStored{{tools.menu_anchor->page, *image}}};
            break;
    }
}

}  // namespace zantorel::gui::canvas
