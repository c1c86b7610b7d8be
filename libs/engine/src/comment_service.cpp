// The comment layer's lists and the display copy, in the engine's records.
#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>

#include "link_join.hpp"
#include "services.hpp"
#include "zantorel/annot/addressing.hpp"
#include "zantorel/annot/list.hpp"
#include "zantorel/annot/pages.hpp"
#include "zantorel/annot/redraw.hpp"
#include "zantorel/annot/updates.hpp"
#include "zantorel/render/dates.hpp"

namespace zantorel::engine {

namespace {

// The descriptions the comment layer gives most links that lead to no page or address
// (annot::list_links), by ListedDestination's codes.
constexpr std::array<std::string_view, 2> kCommonDescriptions{"named destination", "no action"};

}  // namespace

ListedDestination::ListedDestination(annot::LinkTarget target) {
    if (const auto* page = std::get_if<annot::LinkTarget::Page>(&target.value)) {
        held_ = *page;
        return;
    }
    if (const auto* other = std::get_if<annot::LinkTarget::Other>(&target.value))
        if (const auto common = std::ranges::find(kCommonDescriptions, other->description);
            common != kCommonDescriptions.end()) {
            held_ = Description(common - kCommonDescriptions.begin());
            return;
        }
    held_ = OutOfLine<annot::LinkTarget>(std::move(target));
}

annot::LinkTarget ListedDestination::operator*() const {
    if (const auto* page = std::get_if<annot::LinkTarget::Page>(&held_)) return *page;
    if (const auto* common = std::get_if<Description>(&held_))
        return annot::LinkTarget::Other{std::string(kCommonDescriptions[std::to_underlying(*common)])};
    return *std::get<OutOfLine<annot::LinkTarget>>(held_);
}

}  // namespace zantorel::engine

namespace zantorel::engine::services {

namespace {

CommentEntry entry_of(annot::CommentListEntry&& e) {
    CommentEntry c;
    c.page = e.page;
    c.index = e.index;
    c.id = e.id;
    c.subtype = std::move(e.subtype);
    c.rect = e.rect;
    c.colour = e.colour;
    c.quad_points = std::move(e.quad_points);
    c.contents = std::move(e.contents);
    c.author = std::move(e.author);
    if (e.modified) c.date = render::parse_pdf_date(*e.modified);
    c.modified = std::move(e.modified);
    c.name = std::move(e.name);
    c.in_reply_to = std::move(e.in_reply_to);
    c.state = std::move(e.state);
    c.intent = std::move(e.intent);
    c.locked = e.locked;
    c.fill_sign = e.fill_sign;
    return c;
}

// Where a click on a link goes, from where the comment layer says it goes.
LinkTarget click_target(const annot::LinkTarget& target) {
    LinkTarget out;
    if (const auto* page = std::get_if<annot::LinkTarget::Page>(&target.value)) out.page = page->page;
    else if (const auto* web = std::get_if<annot::LinkTarget::Web>(&target.value)) out.uri = web->address;
    return out;
}

}  // namespace

std::optional<cos::Document> display_copy(const cos::Document& document, annot::AppearanceCache& cache,
                                          const std::vector<CommentEntry>* comments) {
    if (!comments) return annot::display_copy(document, cache);
    std::vector<cos::ObjectId> ids;
    ids.reserve(comments->size());
    for (const CommentEntry& e : *comments)
        if (e.id) ids.push_back(*e.id);
    return annot::display_copy(document, cache, ids);
}

std::vector<CommentEntry> list_comments(const cos::Document& document) {
    std::vector<annot::CommentListEntry> listed = annot::list_comments(document);
    std::vector<CommentEntry> out;
    out.reserve(listed.size());
    for (annot::CommentListEntry& e : listed) out.push_back(entry_of(std::move(e)));
    return out;
}

std::vector<LinkRecord> join_link_lists(const std::vector<LinkRecord>& reader_links, const cos::Document& document) {
    return join_listed_links(reader_links, annot::list_links(document));
}

std::vector<LinkRecord> join_listed_links(const std::vector<LinkRecord>& reader_links,
                                          std::vector<annot::LinkInfo> listed) {
    // A long document has tens of thousands of links: both lookups are hashed.
    struct PositionHash {
        std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& p) const noexcept {
            return std::hash<std::uint64_t>{}(p.first * 0x9E3779B97F4A7C15ULL ^ p.second);
        }
    };
    std::unordered_map<cos::ObjectId, const LinkRecord*> by_id;
    std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, const LinkRecord*, PositionHash> by_position;
    by_id.reserve(reader_links.size());
    by_position.reserve(reader_links.size());
    for (const LinkRecord& r : reader_links) {
        if (r.id) by_id.emplace(*r.id, &r);
        by_position.emplace(std::pair{r.page, r.index}, &r);
    }
    std::vector<LinkRecord> out;
    out.reserve(listed.size());
    for (annot::LinkInfo& info : listed) {
        const LinkRecord* reader = nullptr;
        if (info.id)
            if (auto it = by_id.find(*info.id); it != by_id.end()) reader = it->second;
        if (!reader)
            if (auto it = by_position.find({info.page, info.index}); it != by_position.end() && !it->second->id)
                reader = it->second;
        LinkRecord record;
        record.page = info.page;
        record.rect = info.rect;
        record.target = reader ? reader->target : click_target(info.target);
        record.index = info.index;
        record.id = info.id;
        record.destination = std::move(info.target);
        record.style = info.style;
        out.push_back(std::move(record));
    }
    return out;
}

}  // namespace zantorel::engine::services
