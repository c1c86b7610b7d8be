#include "zantorel/cos/overlay.hpp"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>

namespace zantorel::cos {

namespace {

bool below(const Overlay::value_type& entry, std::uint32_t number) { return entry.first < number; }

}  // namespace

Overlay::const_iterator Overlay::find(std::uint32_t number) const noexcept {
    if (!blocks_) return end();
    const BlockList& list = blocks_->list;
    const auto block = std::lower_bound(list.begin(), list.end(), number, [](const std::shared_ptr<Block>& b, std::uint32_t n) {
        return b->entries.back().first < n;
    });
    if (block == list.end()) return end();
    const std::vector<value_type>& entries = (*block)->entries;
    const auto at = std::lower_bound(entries.begin(), entries.end(), number, below);
    if (at == entries.end() || at->first != number) return end();
    return const_iterator(&list, static_cast<std::size_t>(block - list.begin()),
                          static_cast<std::size_t>(at - entries.begin()));
}

const OverlayEntry& Overlay::at(std::uint32_t number) const {
    const const_iterator found = find(number);
    if (found == end()) throw std::out_of_range("no overlay entry for object " + std::to_string(number));
    return found->second;
}

// The list of blocks this overlay alone holds: a shared one is copied (sharing its
// blocks) before a change.
Overlay::Blocks& Overlay::own_blocks() {
    if (!blocks_) blocks_ = std::make_shared<Blocks>();
    else if (blocks_.use_count() > 1) blocks_ = std::make_shared<Blocks>(*blocks_);
    else std::atomic_thread_fence(std::memory_order_acquire);  // after the last other holder let go
    return *blocks_;
}

Overlay::Block& Overlay::own_block(std::shared_ptr<Block>& block) {
    if (block.use_count() > 1) block = std::make_shared<Block>(*block);
    else std::atomic_thread_fence(std::memory_order_acquire);
    return *block;
}

void Overlay::set(std::uint32_t number, OverlayEntry entry) {
    Blocks& blocks = own_blocks();
    BlockList& list = blocks.list;
    if (list.empty()) {
        list.push_back(std::make_shared<Block>(Block{{value_type{number, std::move(entry)}}}));
        blocks.count = 1;
        return;
    }
    // The first block that reaches the number, else the last one (a number above all).
    auto place = std::lower_bound(list.begin(), list.end(), number, [](const std::shared_ptr<Block>& b, std::uint32_t n) {
        return b->entries.back().first < n;
    });
    if (place == list.end()) --place;
    std::vector<value_type>& entries = own_block(*place).entries;
    const auto at = std::lower_bound(entries.begin(), entries.end(), number, below);
    if (at != entries.end() && at->first == number) {
        at->second = std::move(entry);
        return;
    }
    entries.insert(at, value_type{number, std::move(entry)});
    ++blocks.count;
    if (entries.size() <= kMaxBlock) return;
    const auto half = entries.begin() + static_cast<std::ptrdiff_t>(entries.size() / 2);
    auto upper = std::make_shared<Block>(Block{{std::make_move_iterator(half), std::make_move_iterator(entries.end())}});
    entries.erase(half, entries.end());
    list.insert(place + 1, std::move(upper));
}

}  // namespace zantorel::cos
