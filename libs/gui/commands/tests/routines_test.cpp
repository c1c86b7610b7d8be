#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

#include "zantorel/gui/commands/routines.hpp"
#include "zantorel/gui/commands/save_targets.hpp"

namespace zantorel::gui::commands {
namespace {

namespace fs = std::filesystem;

TEST(ModeWords, OnlyTheExactLowerCaseWordsAreModes) {
    const struct {
        std::string_view word;
        std::optional<Mode> mode;
    } cases[] = {
        {"all", Mode::All},    {"read", Mode::Read},  {"edit", Mode::Edit}, {"convert", Mode::Convert},
        {"sign", Mode::Sign},  {"Read", std::nullopt}, {"READ", std::nullopt}, {" read", std::nullopt},
        {"", std::nullopt},    {"e-sign", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_workspace_mode(c.word), c.mode) << c.word;
}

TEST(CombineList, IdsRunOnAndRowsAreFoundOnlyForListedIds) {
    CombineItemId counter = 0;
    EXPECT_EQ(next_item_id(counter), 0u);
    EXPECT_EQ(next_item_id(counter), 1u);
    EXPECT_EQ(counter, 2u);

    const std::vector<CombineItemId> listed{7, 0, 3, 0};
    EXPECT_EQ(combine_row_of(listed, 3), 2u);
    EXPECT_EQ(combine_row_of(listed, 0), 1u) << "the first listed row";
    EXPECT_EQ(combine_row_of(listed, 9), std::nullopt);
    EXPECT_EQ(combine_row_of(listed, std::nullopt), std::nullopt) << "no id is not the id 0";
    EXPECT_EQ(combine_row_of({}, std::nullopt), std::nullopt);

    const CombineInputStatus status = unreadable_combine_input("bad header");
    EXPECT_TRUE(status.failed);
    EXPECT_EQ(status.page_count, std::nullopt);
    EXPECT_EQ(status.message, "Can't be read: bad header");
}

TEST(PickedFiles, BytesInMemoryComeBackAndFilesAreRead) {
    const PickedFileContent held = read_picked_file({"held.pdf", base::ByteVec{1, 2, 3}});
    EXPECT_EQ(held.name, "held.pdf");
    EXPECT_EQ(std::get<base::ByteVec>(held.content), (base::ByteVec{1, 2, 3}));

    const fs::path dir = fs::path(::testing::TempDir()) / ("picked-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "a.pdf") << "%PDF";
    const PickedFileContent read = read_picked_file({"a.pdf", dir / "a.pdf"});
    EXPECT_EQ(std::get<base::ByteVec>(read.content).size(), 4u);

    const PickedFileContent missing = read_picked_file({"gone.pdf", dir / "gone.pdf"});
    EXPECT_EQ(missing.name, "gone.pdf");
    ASSERT_TRUE(std::holds_alternative<std::string>(missing.content));
    EXPECT_EQ(std::get<std::string>(missing.content), std::strerror(ENOENT));

    const PickedFileContent folder = read_picked_file({"dir", dir});
    EXPECT_TRUE(std::holds_alternative<std::string>(folder.content)) << "a folder is not read as a file";

    // Neither a FIFO nor a file past 1 GiB is read (the large file is sparse: nothing is written).
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    const PickedFileContent pipe = read_picked_file({"pipe", dir / "pipe"});
    EXPECT_EQ(std::get<std::string>(pipe.content), "not a regular file");
    std::ofstream(dir / "huge.pdf").close();
    fs::resize_file(dir / "huge.pdf", kPickedFileLimit + 1);
    const PickedFileContent huge = read_picked_file({"huge.pdf", dir / "huge.pdf"});
    EXPECT_EQ(std::get<std::string>(huge.content), "the file is too large to open");
    fs::remove_all(dir);
}

TEST(MeasurementLabels, PagesAreNumberedFromOneAndTheLastIndexStays) {
    const std::vector<MeasurementRow> rows{{0, "3 cm"}, {2, "12.5 mm"}, {std::numeric_limits<std::uint64_t>::max(), "x"}};
    std::vector<std::string> labels{"kept"};
    measurement_labels(rows, labels);
    EXPECT_EQ(labels, (std::vector<std::string>{"kept", "Page 1: 3 cm", "Page 3: 12.5 mm",
                                                "Page 18446744073709551615: x"}));
}

TEST(ItemOutlines, GrownByTwoPointsAndNothingForAnItemWithoutARectangle) {
    // Page 1 lies 1000 points below page 0; y grows downwards on screen.
    const PageRectToScreen to_screen = [](std::uint64_t page, const geom::Rect& r) {
        const float top = 1000.f * float(page);
        return Rect{{float(r.x0), top + 800 - float(r.y1)}, {float(r.x1), top + 800 - float(r.y0)}};
    };
    const std::vector<PageItem> items{{0, geom::Rect{10, 20, 110, 70}}, {1, std::nullopt}, {1, geom::Rect{5, 5, 5, 5}}};
    std::vector<Rect> rects;
    item_screen_rects(items, to_screen, rects);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0], (Rect{{8, 728}, {112, 782}}));
    EXPECT_EQ(rects[1], empty_screen_rect());
    EXPECT_GT(rects[1].min.x, rects[1].max.x);
    EXPECT_EQ(rects[2], (Rect{{3, 1793}, {7, 1797}})) << "a point still gets a 4 by 4 outline";
}

TEST(SaveTargets, MailAttachmentFolders) {
    const struct {
        std::string_view path;
        bool mail;
    } cases[] = {
        {R"(C:\Users\a\AppData\Local\Microsoft\Windows\INetCache\Content.Outlook\X1\r.pdf)", true},
        {"/home/a/Temporary Internet Files/CONTENT.OUTLOOK/r.pdf", true},
        {"/home/a/.local/Microsoft.OutlookForWindows/r.pdf", true},
        {"/home/a/Content.Outlook/r.pdf", false},
        {"/home/a/INetCache/other/Content.Outlook/r.pdf", false},
        {"/home/a/report.pdf", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_mail_attachment_path(c.path), c.mail) << c.path;

    EXPECT_TRUE(save_needs_dialog(true, "/home/a/report.pdf")) << "save as always asks";
    EXPECT_TRUE(save_needs_dialog(false, std::nullopt)) << "never saved";
    EXPECT_TRUE(save_needs_dialog(false, std::string(cases[0].path)));
    EXPECT_FALSE(save_needs_dialog(false, "/home/a/report.pdf"));
}

TEST(SaveTargets, NamesOfSavedFiles) {
    EXPECT_EQ(proposed_save_name("Report"), "Report.pdf");
    EXPECT_EQ(proposed_save_name("scan.PDF"), "scan.PDF");
    EXPECT_EQ(proposed_save_name("notes.pdf.txt"), "notes.pdf.txt.pdf");
    EXPECT_EQ(proposed_save_name(".pdf"), ".pdf");

    EXPECT_EQ(file_display_name("/home/a/report.pdf"), "report.pdf");
    EXPECT_EQ(file_display_name("/"), "/");
    EXPECT_EQ(file_display_name("/home/a/caf\xE9.pdf"), "caf\uFFFD.pdf");
}

}  // namespace
}  // namespace zantorel::gui::commands
