#include <algorithm>

#include "cos_names.hpp"
#include "text_util.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/organize/outline.hpp"
#include "zantorel/organize/page_tree.hpp"

namespace zantorel::organize {

namespace {

// Depth-first over the outline, each item before its children, each item once.
class OutlineWalk {
public:
    struct Step {
        ObjectId id;
        BookmarkPath path;
        cos::ObjectRef object;
    };

    OutlineWalk(const Document& doc, ObjectId root, std::size_t max_depth)
        : doc_(doc), seen_(VisitedIds::with_id(root)), max_depth_(max_depth) {
        const cos::ObjectRef object = doc.get_object(root.number);
        const Dictionary* dict = object->as_dictionary();
        levels_.push_back(Level{dict ? dict->get_reference("First") : std::nullopt, 0});
    }

    std::optional<Step> next() {
        if (pending_first_) {
            levels_.push_back(Level{pending_first_, 0});
            pending_first_.reset();
        }
        while (!levels_.empty()) {
            Level& top = levels_.back();
            const std::optional<ObjectId> item = top.next;
            top.next.reset();
            if (!item) {
                levels_.pop_back();
                continue;
            }
            if (!seen_.insert(*item)) continue;
            cos::ObjectRef object = doc_.get_object(item->number);
            const Dictionary* dict = object->as_dictionary();
            if (!dict) continue;
            top.next = dict->get_reference("Next");
            if (top.counter < std::numeric_limits<std::size_t>::max()) ++top.counter;
            const std::size_t depth = levels_.size() - 1;
            if (depth < max_depth_) pending_first_ = dict->get_reference("First");
            BookmarkPath path;
            path.reserve(levels_.size());
            for (const Level& level : levels_) path.push_back(level.counter - 1);
            return Step{*item, std::move(path), std::move(object)};
        }
        return std::nullopt;
    }

private:
    struct Level {
        std::optional<ObjectId> next;
        std::size_t counter = 0;
    };

    const Document& doc_;
    VisitedIds seen_;
    std::size_t max_depth_;
    std::vector<Level> levels_;
    std::optional<ObjectId> pending_first_;
};

std::string bookmark_title(const Document& doc, const Dictionary& item) {
    const Object* value = item.get("Title");
    if (!value) return {};
    const cos::ObjectRef title = doc.resolve(*value);
    std::string text;
    if (const cos::PdfString* s = title->as_string()) text = cos::decode_text_string(s->view());
    else if (auto name = title->as_name()) text = base::utf8_lossy(base::as_bytes(*name));
    std::string_view view = text;
    while (!view.empty() && view.front() == '\0') view.remove_prefix(1);
    while (!view.empty() && view.back() == '\0') view.remove_suffix(1);
    return std::string(detail::trim_unicode_space(view));
}

}  // namespace

DestinationResolver::DestinationResolver(const Document& doc) : doc_(doc), named_(doc) {
    if (auto pages = walk_page_tree(doc))
        for (std::size_t i = 0; i < pages->size(); ++i) page_index_.emplace((*pages)[i].id, i);
}

std::optional<std::uint64_t> DestinationResolver::destination_page(const Object& destination, std::uint32_t depth) {
    std::optional<Explicit> found = explicit_destination(destination, depth);
    if (!found) return std::nullopt;
    return found->page;
}

std::optional<DestinationResolver::Explicit> DestinationResolver::explicit_destination(const Object& destination,
                                                                                        std::uint32_t depth) {
    Object current = destination;
    for (; depth <= kMaxDestinationDepth; ++depth) {
        const cos::ObjectRef resolved = doc_.resolve(current);
        switch (resolved->kind()) {
            case ObjectKind::String:
            case ObjectKind::Name: {
                const std::string name =
                    resolved->as_string() ? resolved->as_string()->bytes : std::string(*resolved->as_name());
                std::optional<Object> found = named_destination(name);
                if (!found) return std::nullopt;
                current = std::move(*found);
                break;
            }
            case ObjectKind::Array: {
                const Array& array = *resolved->as_array();
                if (array.empty()) return std::nullopt;
                if (std::optional<ObjectId> page = array.front().as_reference()) {
                    auto it = page_index_.find(*page);
                    if (it == page_index_.end()) return std::nullopt;
                    return Explicit{it->second, array};
                }
                if (array.front().kind() == ObjectKind::Integer) {
                    const std::int64_t n = *array.front().as_integer();
                    if (n >= 0 && static_cast<std::uint64_t>(n) < page_index_.size())
                        return Explicit{static_cast<std::uint64_t>(n), array};
                }
                return std::nullopt;
            }
            case ObjectKind::Dictionary: {
                const Object* d = resolved->as_dictionary()->get("D");
                if (!d) return std::nullopt;
                current = *d;
                break;
            }
            default: return std::nullopt;
        }
    }
    return std::nullopt;
}

BookmarkListing read_bookmarks(const Document& doc, std::size_t max_depth, std::size_t skip, std::size_t limit) {
    BookmarkListing listing;
    const std::optional<ObjectId> root = outline_root(doc);
    if (!root) return listing;
    OutlineWalk walk(doc, *root, max_depth);
    for (std::size_t i = 0; i < skip; ++i)
        if (!walk.next()) return listing;
    DestinationResolver resolver(doc);
    while (listing.items.size() < limit) {
        std::optional<OutlineWalk::Step> step = walk.next();
        if (!step) return listing;
        const Dictionary& item = *step->object->as_dictionary();
        Bookmark bookmark{std::move(step->path), bookmark_title(doc, item), std::nullopt, step->id, false};
        const std::optional<std::int64_t> count = item.get_integer("Count");
        bookmark.open = count && *count > 0;
        if (const Object* dest = item.get("Dest")) bookmark.page = resolver.destination_page(*dest);
        if (!bookmark.page)
            if (const Object* a = item.get("A"))
                if (std::optional<Dictionary> action = doc.resolved_dictionary(*a))
                    if (const Object* d = action->get("D")) bookmark.page = resolver.destination_page(*d);
        listing.items.push_back(std::move(bookmark));
    }
    if (walk.next()) {
        const std::size_t returned = listing.items.size();
        listing.next_offset = skip > kNoLimit - returned ? kNoLimit : skip + returned;
    }
    return listing;
}

std::vector<Bookmark> top_level_bookmarks(const Document& doc) { return read_bookmarks(doc, 0, 0, kNoLimit).items; }

}  // namespace zantorel::organize
