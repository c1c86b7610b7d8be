// The edits of a document by object number: what replaced or deleted each stored
// object, and the objects added, in number order.
//
// Copies share their entries: the entries lie in blocks of at most kMaxBlock, a copy
// shares the list of blocks, and a change copies only the list and the one block it
// falls in. Copying a document with many changes and comparing two states of one
// (for_each_difference) so cost what differs between them, not every change made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "zantorel/cos/object.hpp"

namespace zantorel::cos {

struct OverlayEntry {
    enum class Kind : std::uint16_t { Changed = 0, Deleted = 1 };
    Kind kind = Kind::Changed;
    std::uint16_t generation = 0;  // Deleted: the generation a free entry must carry
    ObjectRef object;              // Changed only

    bool is_deleted() const noexcept { return kind == Kind::Deleted; }
    // The same kind, generation and object (the same shared object, not an equal one).
    bool same_as(const OverlayEntry& other) const noexcept {
        return kind == other.kind && generation == other.generation && object == other.object;
    }
};

class Overlay {
public:
    using value_type = std::pair<std::uint32_t, OverlayEntry>;
    // Entries a block holds at most; a full block is split in two halves.
    static constexpr std::size_t kMaxBlock = 128;

private:
    struct Block {
        std::vector<value_type> entries;  // ascending numbers, never empty
    };
    using BlockList = std::vector<std::shared_ptr<Block>>;
    struct Blocks {
        BlockList list;  // ascending: every number of a block lies below the next block's
        std::size_t count = 0;
    };

public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Overlay::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;

        const_iterator() = default;
        reference operator*() const noexcept { return (*list_)[block_]->entries[at_]; }
        pointer operator->() const noexcept { return &**this; }
        const_iterator& operator++() noexcept {
            if (++at_ == (*list_)[block_]->entries.size()) {
                ++block_;
                at_ = 0;
            }
            return *this;
        }
        const_iterator operator++(int) noexcept {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) noexcept {
            return a.block_ == b.block_ && a.at_ == b.at_;
        }

    private:
        friend class Overlay;
        const_iterator(const BlockList* list, std::size_t block, std::size_t at) : list_(list), block_(block), at_(at) {}
        const BlockList* list_ = nullptr;
        std::size_t block_ = 0;
        std::size_t at_ = 0;
    };
    using iterator = const_iterator;

    bool empty() const noexcept { return size() == 0; }
    std::size_t size() const noexcept { return blocks_ ? blocks_->count : 0; }
    const_iterator begin() const noexcept { return blocks_ ? const_iterator(&blocks_->list, 0, 0) : const_iterator(); }
    const_iterator end() const noexcept {
        return blocks_ ? const_iterator(&blocks_->list, blocks_->list.size(), 0) : const_iterator();
    }
    const_iterator find(std::uint32_t number) const noexcept;
    bool contains(std::uint32_t number) const noexcept { return find(number) != end(); }
    // The entry of the number; throws std::out_of_range without one.
    const OverlayEntry& at(std::uint32_t number) const;

    // Stores the entry under the number, replacing the one there.
    void set(std::uint32_t number, OverlayEntry entry);
    void clear() noexcept { blocks_.reset(); }

    // Calls fn(number) for every number whose entry differs between the two, ascending:
    // in one of them only, or another entry in each. Blocks both share are skipped.
    template <class Fn>
    static void for_each_difference(const Overlay& a, const Overlay& b, Fn&& fn);

private:
    Blocks& own_blocks();
    static Block& own_block(std::shared_ptr<Block>& block);

    std::shared_ptr<Blocks> blocks_;
};

template <class Fn>
void Overlay::for_each_difference(const Overlay& a, const Overlay& b, Fn&& fn) {
    if (a.blocks_ == b.blocks_) return;
    static const BlockList none;
    const BlockList& left = a.blocks_ ? a.blocks_->list : none;
    const BlockList& right = b.blocks_ ? b.blocks_->list : none;
    std::size_t i = 0, j = 0;    // blocks
    std::size_t p = 0, q = 0;    // entries within them
    const auto step = [](const BlockList& list, std::size_t& block, std::size_t& at) {
        if (++at == list[block]->entries.size()) {
            ++block;
            at = 0;
        }
    };
    while (i < left.size() || j < right.size()) {
        if (p == 0 && q == 0 && i < left.size() && j < right.size() && left[i] == right[j]) {
            ++i;
            ++j;
            continue;
        }
        if (j == right.size()) {
            fn(left[i]->entries[p].first);
            step(left, i, p);
            continue;
        }
        if (i == left.size()) {
            fn(right[j]->entries[q].first);
            step(right, j, q);
            continue;
        }
        const value_type& x = left[i]->entries[p];
        const value_type& y = right[j]->entries[q];
        if (x.first < y.first) {
            fn(x.first);
            step(left, i, p);
        } else if (y.first < x.first) {
            fn(y.first);
            step(right, j, q);
        } else {
            if (!x.second.same_as(y.second)) fn(x.first);
            step(left, i, p);
            step(right, j, q);
        }
    }
}

}  // namespace zantorel::cos
