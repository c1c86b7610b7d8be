#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/theme/document_fonts.hpp"
#include "zantorel/gui/theme/fonts.hpp"

namespace zantorel::gui {
namespace {

struct Repaints final : Repainter {
    std::atomic<int> n{0};
    void request_repaint() override { ++n; }
    void request_repaint_after(std::chrono::milliseconds) override {}
};

TEST(DocumentFontDiscovery, OneSearchPerProcessThenTheSameListEveryTime) {
    std::atomic<int> searches{0}, threads{0};
    std::atomic<bool> release{false};
    std::thread worker;
    DocumentFontDiscovery discovery(
        [&] {
            ++searches;
            while (!release) std::this_thread::yield();
            return DocumentFontList{{"/fonts/a.ttf", {}}, {"/fonts/b.otf", {}}};
        },
        [&](std::string name, std::function<void()> body) {
            EXPECT_EQ(name, "document-font-discovery");
            ++threads;
            worker = std::thread(std::move(body));
            return true;
        });
    auto repaints = std::make_shared<Repaints>();
    EXPECT_FALSE(discovery.snapshot(repaints)) << "none while the search runs";
    EXPECT_FALSE(discovery.snapshot(repaints));
    release = true;
    worker.join();
    const std::optional<DocumentFontList> list = discovery.snapshot(repaints);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(list->at(1).path, "/fonts/b.otf");
    EXPECT_EQ(discovery.snapshot(repaints)->size(), 2u);
    EXPECT_EQ(threads.load(), 1);
    EXPECT_EQ(searches.load(), 1);
    EXPECT_EQ(repaints->n.load(), 1);
}

TEST(DocumentFontDiscovery, AThreadThatCannotStartGivesAnEmptyList) {
    DocumentFontDiscovery discovery([] { return DocumentFontList{{"/x.ttf", {}}}; },
                                    [](std::string, std::function<void()>) { return false; });
    const std::optional<DocumentFontList> list = discovery.snapshot(nullptr);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->empty());
}

TEST(RegisterFont, ANameRegisteredAgainReplacesTheFaceAndOnlyBuiltInNamesAreTweaked) {
    FontSet set = register_fonts();
    const std::size_t faces = set.faces.size();
    EXPECT_TRUE(set.face("Inter")->light_hinting);
    EXPECT_FALSE(set.face("JetBrainsMono")->light_hinting) << "the monospaced face keeps full hinting";
    static const base::ByteVec first{1, 2, 3}, second{4, 5};
    register_font(set, false, "Extra", FontFace{{}, base::ByteView(first), 0, false, nullptr});
    register_font(set, false, "Extra", FontFace{{}, base::ByteView(second), 0, false, nullptr});
    EXPECT_EQ(set.faces.size(), faces + 1);
    EXPECT_EQ(set.face("Extra")->data.size(), 2u) << "the later font";
    EXPECT_FALSE(set.face("Extra")->light_hinting);
    register_font(set, true, "JetBrainsMono", FontFace{{}, embedded_face("JetBrainsMono"), 0, true, nullptr});
    EXPECT_TRUE(set.face("JetBrainsMono")->light_hinting);
    EXPECT_EQ(set.faces.size(), faces + 1);
}

}  // namespace
}  // namespace zantorel::gui
