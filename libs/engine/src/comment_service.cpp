// The comment layer's lists and the display copy, in the engine's records.
#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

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
    if (const auto* page = std::get_if<annot::LinkTarget::Page>(&target.value);
        page && page->page <= (std::numeric_limits<std::uintptr_t>::max() >> 2)) {
        bits_ = (std::uintptr_t(page->page) << 2) | std::to_underlying(Held::Page);
        return;
    }
    if (const auto* other = std::get_if<annot::LinkTarget::Other>(&target.value))
        if (const auto common = std::ranges::find(kCommonDescriptions, other->description);
            common != kCommonDescriptions.end()) {
            bits_ = (std::uintptr_t(common - kCommonDescriptions.begin()) << 2) | std::to_underlying(Held::Description);
            return;
        }
    static_assert(alignof(annot::LinkTarget) > kHeldBits, "the held bits must be free in the address");
    bits_ = reinterpret_cast<std::uintptr_t>(new annot::LinkTarget(std::move(target)));
}

ListedDestination::ListedDestination(const ListedDestination& other) {
    bits_ = other.has_value() && other.held() == Held::OutOfLine
                ? reinterpret_cast<std::uintptr_t>(new annot::LinkTarget(*other.out_of_line()))
                : other.bits_;
}

ListedDestination& ListedDestination::operator=(const ListedDestination& other) {
    if (this != &other) *this = ListedDestination(other);
    return *this;
}

ListedDestination& ListedDestination::operator=(ListedDestination&& other) noexcept {
    if (this != &other) {
        release();
        bits_ = std::exchange(other.bits_, 0);
    }
    return *this;
}

ListedDestination::~ListedDestination() { release(); }

void ListedDestination::release() noexcept {
    if (has_value() && held() == Held::OutOfLine) delete out_of_line();
    bits_ = 0;
}

annot::LinkTarget ListedDestination::operator*() const {
    switch (held()) {
        case Held::Page: return annot::LinkTarget::Page{std::size_t(bits_ >> 2)};
        case Held::Description: return annot::LinkTarget::Other{std::string(kCommonDescriptions[bits_ >> 2])};
        case Held::OutOfLine: break;
    }
    return *out_of_line();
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
    if (const auto* page = std::get_if<annot::LinkTarget::Page>(&target.value))
        out.page = static_cast<std::uint32_t>(page->page);
    else if (const auto* web = std::get_if<annot::LinkTarget::Web>(&target.value)) out.uri = web->address;
    return out;
}

// The looks of one list of links, each kept once: nearly all links of a document look
// alike, and the few that differ are kept apart.
class SharedLooks {
public:
    SharedLinkStyle shared(const annot::LinkStyle& style) {
        if (style == annot::LinkStyle{}) return {};
        for (const std::shared_ptr<const annot::LinkStyle>& seen : seen_)
            if (*seen == style) return seen;
        if (seen_.size() == kKept) return style;
        return seen_.emplace_back(std::make_shared<const annot::LinkStyle>(style));
    }

private:
    // A document whose links all look different keeps each look with its link.
    static constexpr std::size_t kKept = 64;
    std::vector<std::shared_ptr<const annot::LinkStyle>> seen_;
};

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
    SharedLooks looks;
    for (annot::LinkInfo& info : listed) {
        const LinkRecord* reader = nullptr;
        if (info.id)
            if (auto it = by_id.find(*info.id); it != by_id.end()) reader = it->second;
        if (!reader)
            if (auto it = by_position.find({info.page, info.index}); it != by_position.end() && !it->second->id)
                reader = it->second;
        LinkRecord record;
        record.page = static_cast<std::uint32_t>(info.page);
        record.rect = info.rect;
        record.target = reader ? reader->target : click_target(info.target);
        record.index = static_cast<std::uint32_t>(info.index);
        record.id = info.id;
        record.destination = std::move(info.target);
        record.style = looks.shared(info.style);
        out.push_back(std::move(record));
    }
    return out;
}

}  // namespace zantorel::engine::services
