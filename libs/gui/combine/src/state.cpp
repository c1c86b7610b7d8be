#include "zantorel/gui/combine/state.hpp"

#include <atomic>

#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/combine/password_copy.hpp"
#include "zantorel/print/page_range.hpp"

namespace zantorel::gui::combine {

Password make_password(std::string_view text) { return std::make_shared<const SecretText>(text); }

std::optional<std::string> password_text(const Password& password) {
    if (!password) return std::nullopt;
    return std::string(password->view());
}

void wipe_password_copy(std::optional<std::string>& copy) noexcept {
    if (!copy) return;
    volatile char* bytes = copy->data();
    for (std::size_t i = 0; i < copy->size(); ++i) bytes[i] = 0;
    copy.reset();
}

namespace {

// The range reader's own reading: the order as written, no labels, no reversal.
std::expected<std::vector<std::uint64_t>, std::string> read_range(std::string_view text, std::uint64_t page_count) {
    if (base::trim_white_space(text).empty()) {
        std::vector<std::uint64_t> every(page_count);
        for (std::uint64_t i = 0; i < page_count; ++i) every[i] = i;
        return every;
    }
    auto listed = print::parse_page_range(page_count, text, {}, print::PageSubset::All, false);
    if (!listed) return std::unexpected(listed.error().message());
    return std::move(*listed);
}

}  // namespace

PageRangeResult PageRangeInput::pages() {
    if (page_range_cache && page_range_cache->text == page_range) return page_range_cache->result;
    PageRangeResult result = PageRangeSummary{page_count, 0};
    if (!base::trim_white_space(page_range).empty()) {
        auto listed = read_range(page_range, page_count);
        if (!listed) result = std::unexpected(std::move(listed.error()));
        else result = PageRangeSummary{listed->size(), listed->empty() ? 0 : listed->front()};
    }
    page_range_cache = Cache{page_range, result};
    return result;
}

std::expected<std::vector<std::uint64_t>, std::string> PageRangeInput::page_list() const {
    return read_range(page_range, page_count);
}

std::optional<std::uint64_t> PageRangeInput::first_page() const {
    if (page_range_cache && page_range_cache->text == page_range) {
        if (!page_range_cache->result) return std::nullopt;
        return page_range_cache->result->first;
    }
    auto listed = page_list();
    if (!listed || listed->empty()) return std::nullopt;
    return listed->front();
}

const CombineFile* CombineState::row(std::uint64_t id) const {
    for (const CombineFile& r : rows)
        if (r.id == id) return &r;
    return nullptr;
}

CombineFile* CombineState::row(std::uint64_t id) {
    for (CombineFile& r : rows)
        if (r.id == id) return &r;
    return nullptr;
}

std::optional<std::size_t> CombineState::position(std::uint64_t id) const {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].id == id) return i;
    return std::nullopt;
}

bool combine_showing(const CombineState& state, bool document_tab_current) {
    return state.open && state.active && !document_tab_current;
}

CombineState closed_state(const CombineState& old) {
    CombineState fresh;
    fresh.revision = old.revision + 1;
    return fresh;
}

std::uint64_t next_generation() {
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace zantorel::gui::combine
