// The objects a later state of a document holds otherwise than an earlier one.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "document_fixture.hpp"
#include "zantorel/cos/changes.hpp"

using namespace zantorel;
using namespace zantorel::cos;
using fixture::PdfBuilder;

namespace {

Document three_objects() {
    PdfBuilder b;
    fixture::add_catalog(b);
    for (std::uint32_t n = 3; n <= 5; ++n) b.obj(n, std::to_string(n));
    auto doc = fixture::open(b.finish());
    EXPECT_TRUE(doc);
    return std::move(*doc);
}

// Changed, deleted and added objects since a mark, an object changed before the mark
// and again after it, and another file.
TEST(ObjectChanges, AChangeMarkAndALaterState) {
    Document doc = three_objects();
    doc.set_object(3, 0, Object::from_i64(30));
    const ChangeMark mark = change_mark(doc);
    ASSERT_TRUE(changes_since(mark, doc));
    EXPECT_TRUE(changes_since(mark, doc)->empty());

    Document later = doc;
    later.set_object(5, 0, Object::from_i64(50));
    later.set_object(3, 0, Object::from_i64(31));
    later.remove_object(4, 0);
    const auto added = later.add_object(Object::from_i64(6));
    ASSERT_TRUE(added);
    const auto changes = changes_since(mark, later);
    ASSERT_TRUE(changes);
    EXPECT_EQ(changes->earlier, (std::vector<std::uint32_t>{3, 4, 5}));
    EXPECT_EQ(changes->added, std::vector<std::uint32_t>{added->number});
    // The mark's own document is unchanged by edits of the copy.
    EXPECT_TRUE(changes_since(mark, doc)->empty());

    EXPECT_FALSE(changes_since(mark, three_objects()));
}

// States of an overlay of thousands of entries that share most of their blocks: each
// state's entries read as a plain map of the same changes does, and the numbers two
// states differ in are exactly those the maps differ in, whichever blocks split or
// were copied on the way.
TEST(ObjectChanges, StatesSharingBlocksDifferInExactlyTheChangedEntries) {
    using Model = std::map<std::uint32_t, std::int64_t>;
    struct State {
        Overlay overlay;
        Model model;
    };
    const auto entry = [](std::int64_t value) { return OverlayEntry{OverlayEntry::Kind::Changed, 0, make_ref(Object::from_i64(value))}; };
    const auto read = [](const Overlay& overlay) {
        Model read;
        for (const auto& [number, e] : overlay) read[number] = *e.object->as_integer();
        return read;
    };
    const auto differing = [](const Model& a, const Model& b) {
        std::vector<std::uint32_t> numbers;
        for (const auto& [n, v] : a)
            if (!b.contains(n) || b.at(n) != v) numbers.push_back(n);
        for (const auto& [n, v] : b)
            if (!a.contains(n)) numbers.push_back(n);
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    };
    std::vector<State> states(1);
    for (std::uint32_t n = 1; n <= 3000; n += 2) {
        states[0].overlay.set(n, entry(n));
        states[0].model[n] = n;
    }
    std::mt19937 random(91);
    std::int64_t value = 100000;
    for (int round = 0; round < 40; ++round) {
        // Each state starts from an earlier one and changes a few entries: some
        // replaced, some new between or after the others (splitting full blocks).
        State next = states[random() % states.size()];
        const int changes = 1 + static_cast<int>(random() % (round % 5 == 0 ? 400 : 6));
        for (int c = 0; c < changes; ++c) {
            const std::uint32_t number = 1 + random() % 3400;
            next.overlay.set(number, entry(++value));
            next.model[number] = value;
        }
        states.push_back(std::move(next));
    }
    for (const State& state : states) {
        ASSERT_EQ(read(state.overlay), state.model);
        ASSERT_EQ(state.overlay.size(), state.model.size());
    }
    for (std::size_t a = 0; a < states.size(); a += 3)
        for (std::size_t b = 0; b < states.size(); b += 2) {
            std::vector<std::uint32_t> found;
            Overlay::for_each_difference(states[a].overlay, states[b].overlay,
                                         [&](std::uint32_t number) { found.push_back(number); });
            EXPECT_EQ(found, differing(states[a].model, states[b].model)) << a << " against " << b;
        }
    const Overlay& first = states[0].overlay;
    EXPECT_EQ(first.find(2), first.end());
    ASSERT_NE(first.find(2999), first.end());
    EXPECT_EQ(*first.at(2999).object->as_integer(), 2999);
    EXPECT_THROW((void)first.at(3001), std::out_of_range);
}

}  // namespace
