#include <gtest/gtest.h>

#include "zantorel/gui/input/id_memory.hpp"

namespace zantorel::gui {

struct Zoom {
    float value = 1;
};
template <>
struct PersistCodec<Zoom> {
    static constexpr std::string_view name = "zoom";
    static std::string encode(const Zoom& z) { return std::to_string(z.value); }
    static std::optional<Zoom> decode(std::string_view t) {
        try {
            return Zoom{std::stof(std::string(t))};
        } catch (...) {
            return std::nullopt;
        }
    }
};

namespace {

TEST(IdMemory, EntriesAreKeyedByIdAndType) {
    IdMemory m;
    const WidgetId id = id_of("bookmark_search");
    EXPECT_FALSE(m.get<std::string>(id));
    m.insert<std::string>(id, "tax");
    m.insert<int>(id, 7);
    EXPECT_EQ(m.get<std::string>(id), "tax");
    EXPECT_EQ(m.get<int>(id), 7);
    EXPECT_FALSE(m.get<double>(id)) << "a value read with another type is absent";
    EXPECT_FALSE(m.get<int>(id_of("other")));
    m.insert<int>(id, 8);
    EXPECT_EQ(m.get<int>(id), 8) << "insert replaces the value of the same type";
    EXPECT_EQ(m.get<std::string>(id), "tax");
}

TEST(IdMemory, TakeAppliesAOneShotRequestOnce) {
    IdMemory m;
    const WidgetId to = salted(salted(id_of("tabs"), "tab_scroll"), "to");
    m.insert<float>(to, 180.0f);
    EXPECT_EQ(m.take<float>(to), 180.0f);
    EXPECT_FALSE(m.take<float>(to));
    EXPECT_FALSE(m.get<float>(to));
}

TEST(IdMemory, GetOrInsertDefaultUpdatesInPlace) {
    IdMemory m;
    const WidgetId id = id_of("owned");
    m.get_or_insert_default<std::vector<WidgetId>>(id).push_back(3);
    m.get_or_insert_default<std::vector<WidgetId>>(id).push_back(4);
    EXPECT_EQ(m.get<std::vector<WidgetId>>(id), (std::vector<WidgetId>{3, 4}));
}

TEST(IdMemory, RevisionMovesOnWheneverAFoundValueMayHaveMovedOrGone) {
    const WidgetId id = id_of("revision");
    struct Change {
        const char* name;
        void (*change)(IdMemory&, WidgetId);
        bool moves;
    };
    const Change changes[] = {
        {"reading", [](IdMemory& m, WidgetId i) { (void)m.get<int>(i); }, false},
        {"peeking", [](IdMemory& m, WidgetId i) { (void)m.peek<int>(i); }, false},
        {"updating in place", [](IdMemory& m, WidgetId i) { ++m.get_or_insert_default<int>(i); }, false},
        {"adding", [](IdMemory& m, WidgetId) { m.get_or_insert_default<int>(id_of("another")); }, true},
        {"replacing", [](IdMemory& m, WidgetId i) { m.insert<int>(i, 9); }, true},
        {"replacing a persisted one", [](IdMemory& m, WidgetId i) { m.insert_persisted(i, Zoom{2}); }, true},
        {"taking", [](IdMemory& m, WidgetId i) { (void)m.take<int>(i); }, true},
        {"clearing", [](IdMemory& m, WidgetId) { m.clear(); }, true},
        {"reading saved entries", [](IdMemory& m, WidgetId) { m.load_persisted("{}"); }, true},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        IdMemory m;
        m.insert<int>(id, 1);
        m.insert_persisted(id, Zoom{1});
        const std::uint64_t before = m.revision();
        c.change(m, id);
        EXPECT_EQ(m.revision() != before, c.moves);
    }
    // Two memories, and a copy, never share a revision.
    IdMemory a, b;
    EXPECT_NE(a.revision(), b.revision());
    const IdMemory copy = a;
    EXPECT_NE(copy.revision(), a.revision());
    b = a;
    EXPECT_NE(b.revision(), a.revision());
}

TEST(IdMemory, PersistedEntriesSurviveASaveAndTemporaryOnesDoNot) {
    IdMemory before;
    before.insert_persisted(id_of("zoom"), Zoom{1.5f});
    before.insert<int>(id_of("temporary"), 1);
    before.insert<Zoom>(id_of("temporary zoom"), Zoom{3});
    const std::string text = before.save_persisted();

    IdMemory after;
    after.load_persisted(text);
    EXPECT_FALSE(after.get<int>(id_of("temporary")));
    EXPECT_FALSE(after.get<Zoom>(id_of("temporary zoom")));
    ASSERT_TRUE(after.get<Zoom>(id_of("zoom")));
    EXPECT_FLOAT_EQ(after.get<Zoom>(id_of("zoom"))->value, 1.5f);
    // Entries not asked for yet are written back unchanged.
    IdMemory again;
    again.load_persisted(IdMemory().save_persisted());
    EXPECT_EQ(again.size(), 0u);
    IdMemory untouched;
    untouched.load_persisted(text);
    EXPECT_EQ(untouched.save_persisted(), text);
}

TEST(IdMemory, UnreadablePersistedTextIsIgnored) {
    for (std::string_view text : {"", "[1,2]", "{\"zz:zoom\": \"1\"}", "{\"1:zoom\": 5}", "{not json"}) {
        IdMemory m;
        m.load_persisted(text);
        EXPECT_FALSE(m.get<Zoom>(1)) << text;
    }
    IdMemory m;
    m.load_persisted(R"({"1:zoom": "not a number"})");
    EXPECT_FALSE(m.get<Zoom>(1)) << "an entry that does not decode reads as absent";
}

TEST(WidgetIds, EqualInputsGiveEqualIdsAndPathsDiffer) {
    EXPECT_EQ(id_of("zantorel-theme"), id_of("zantorel-theme"));
    EXPECT_NE(id_of("zantorel-theme"), id_of("palette_rect"));
    const WidgetId panel = id_of("bookmarks");
    const std::uint32_t a[] = {1, 0};
    const std::uint32_t b[] = {0, 1};
    const std::uint32_t c[] = {1};
    EXPECT_EQ(salted(panel, "outline", a), salted(panel, "outline", std::span<const std::uint32_t>(a)));
    EXPECT_NE(salted(panel, "outline", a), salted(panel, "outline", b));
    EXPECT_NE(salted(panel, "outline", a), salted(panel, "outline", c));
    EXPECT_NE(salted(panel, "tab", std::uint64_t{1}), salted(panel, "tab", std::uint64_t{2}));
    EXPECT_EQ(salted(salted(panel, "other-colour"), "value"), salted(panel, "other-colour", "value"));
}

}  // namespace
}  // namespace zantorel::gui
