#include "zantorel/annot/threads.hpp"

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zantorel/annot/addressing.hpp"
#include "zantorel/annot/readers.hpp"
#include "zantorel/annot/updates.hpp"

namespace zantorel::annot {

namespace {

// The empty form every reply shows: nothing is drawn for it on the page.
cos::Object empty_form() {
    cos::Dictionary dict;
    dict.set("Type", cos::Object::name("XObject"));
    dict.set("Subtype", cos::Object::name("Form"));
    dict.set("BBox", rect_array(Rect{}));
    return cos::Object::stream(cos::Stream::make(std::move(dict), std::string_view()));
}

AnnotError no_object_number() { return AnnotError::message_text("the document has no free object number left"); }

// The ids an entry's thread links point at: IRT and Parent to a parent, Popup to a
// pop-up.
struct ThreadLinks {
    std::optional<cos::ObjectId> irt, parent, popup;
};

ThreadLinks links_of(const cos::Document& doc, cos::ObjectId id) {
    const cos::ObjectRef object = doc.get_object(id.number);
    const cos::Dictionary* dict = object->as_dictionary();
    if (!dict) return {};
    return {dict->get_reference("IRT"), dict->get_reference("Parent"), dict->get_reference("Popup")};
}

// Everything that hangs on the doomed comment among the page's entries: replies
// (IRT), pop-ups that name it as Parent, and pop-ups it names, followed through the
// thread. One map from each id to the entries that point at it replaces repeated
// sweeps over the list.
std::unordered_set<cos::ObjectId> doomed_thread(const cos::Document& doc, const cos::Array& annots, cos::ObjectId root) {
    std::unordered_map<cos::ObjectId, std::vector<cos::ObjectId>> children;
    std::unordered_map<cos::ObjectId, ThreadLinks> links;
    for (const cos::Object& entry : annots) {
        const auto ref = entry.as_reference();
        if (!ref || links.contains(*ref)) continue;
        ThreadLinks l = links_of(doc, *ref);
        if (l.irt) children[*l.irt].push_back(*ref);
        if (l.parent && l.parent != l.irt) children[*l.parent].push_back(*ref);
        links.emplace(*ref, l);
    }
    std::unordered_set<cos::ObjectId> doomed{root};
    std::vector<cos::ObjectId> pending{root};
    while (!pending.empty()) {
        const cos::ObjectId id = pending.back();
        pending.pop_back();
        if (auto it = children.find(id); it != children.end())
            for (const cos::ObjectId& child : it->second)
                if (doomed.insert(child).second) pending.push_back(child);
        const auto known = links.find(id);
        const std::optional<cos::ObjectId> popup = known != links.end() ? known->second.popup : links_of(doc, id).popup;
        if (popup && doomed.insert(*popup).second) pending.push_back(*popup);
    }
    return doomed;
}

}  // namespace

cos::Dictionary new_annotation_dict(std::string_view subtype, const Rect& rect, cos::ObjectId page,
                                    std::string_view contents, std::string_view author, const CommentMeta& meta) {
    cos::Dictionary dict;
    dict.set("Type", cos::Object::name("Annot"));
    dict.set("Subtype", cos::Object::name(subtype));
    dict.set("Rect", rect_array(rect));
    dict.set("Contents", text_string(contents));
    if (!author.empty()) dict.set("T", text_string(author));
    if (meta.date) {
        dict.set("M", cos::Object::string(cos::PdfString::literal(*meta.date)));
        dict.set("CreationDate", cos::Object::string(cos::PdfString::literal(*meta.date)));
    }
    if (!meta.nm.empty()) dict.set("NM", text_string(meta.nm));
    dict.set("P", cos::Object::reference(page));
    dict.set("F", cos::Object::from_i64(4));
    return dict;
}

AnnotResult<std::size_t> add_reply_with_state(cos::Document& doc, std::size_t page, std::size_t position,
                                              std::string_view contents, std::string_view author,
                                              const CommentMeta& meta, std::optional<ReviewState> state) {
    auto located = locate_comment(doc, page, position);
    if (!located) return std::unexpected(located.error());
    const cos::Dictionary parent = dictionary_of(doc, located->comment.number);
    if (parent.get_name("Subtype") == "Popup") return std::unexpected(AnnotError::message_text("pop-ups can't be replied to"));
    const cos::Object* parent_rect = parent.get("Rect");
    cos::Dictionary reply = new_annotation_dict("Text", Rect{}, located->page, contents, author, meta);
    reply.set("Rect", parent_rect ? *parent_rect : rect_array(Rect{}));
    reply.set("IRT", cos::Object::reference(located->comment));
    reply.set("F", cos::Object::from_i64(28));
    reply.set("Name", cos::Object::name("Comment"));
    if (const cos::Object* c = parent.get("C")) reply.set("C", *c);
    if (state) {
        reply.set("State", text_string(name(*state)));
        reply.set("StateModel", text_string("Review"));
        reply.set("Subj", text_string("Status"));
    }
    const auto form = doc.add_object(empty_form());
    if (!form) return std::unexpected(no_object_number());
    cos::Dictionary ap;
    ap.set("N", cos::Object::reference(*form));
    reply.set("AP", cos::Object::from_dictionary(std::move(ap)));
    const auto id = doc.add_dictionary(std::move(reply));
    if (!id) return std::unexpected(no_object_number());
    return append_to_annots(doc, located->page, *id);
}

AnnotResult<std::size_t> add_reply(cos::Document& doc, std::size_t page, std::size_t position,
                                   std::string_view contents, std::string_view author, const CommentMeta& meta) {
    return add_reply_with_state(doc, page, position, contents, author, meta, std::nullopt);
}

AnnotResult<std::size_t> set_review_state(cos::Document& doc, std::size_t page, std::size_t position,
                                          ReviewState state, std::string_view author, const CommentMeta& meta) {
    const std::string contents =
        std::string(name(state)) + " set by " + (author.empty() ? std::string("unknown") : std::string(author));
    return add_reply_with_state(doc, page, position, contents, author, meta, state);
}

AnnotResult<void> delete_comments(cos::Document& doc, std::size_t page, std::size_t position) {
    auto id = page_id(doc, page);
    if (!id) return std::unexpected(id.error());
    const cos::Array annots = page_annots(doc, id->number);
    if (position >= annots.size()) return std::unexpected(AnnotError::no_comment(page, position));
    const auto root = annots[position].as_reference();
    if (root)
        if (auto unlocked = ensure_unlocked(doc, *root); !unlocked) return std::unexpected(unlocked.error());
    const std::unordered_set<cos::ObjectId> doomed =
        root ? doomed_thread(doc, annots, *root) : std::unordered_set<cos::ObjectId>{};
    cos::Array kept;
    kept.reserve(annots.size());
    for (std::size_t i = 0; i < annots.size(); ++i) {
        if (i == position) continue;
        if (const auto ref = annots[i].as_reference(); ref && doomed.contains(*ref)) continue;
        kept.push_back(annots[i]);
    }
    return write_page_annots(doc, *id, std::move(kept));
}

}  // namespace zantorel::annot
