#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

#include "zantorel/gui/stamps/stamps.hpp"

namespace zantorel::gui::stamps {
namespace {

std::filesystem::path scratch(std::string_view name) {
    const auto dir = std::filesystem::temp_directory_path() / ("zt-stamps-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir / name;
}

TEST(StampFiles, SizeIsCheckedBeforeTheFileIsRead) {
    for (std::uint64_t size : {kMaxCustomStampBytes, kMaxCustomStampBytes + 1}) {
        const auto path = scratch("s" + std::to_string(size) + ".pdf");
        { std::ofstream(path, std::ios::binary); }
        std::filesystem::resize_file(path, size);
        const StampFileRead read = read_stamp_file(path);
        if (size == kMaxCustomStampBytes) {
            ASSERT_TRUE(std::holds_alternative<StampFile>(read));
            EXPECT_EQ(std::get<StampFile>(read).data.size(), size);
            EXPECT_EQ(std::get<StampFile>(read).file, path.filename().string());
        } else {
            ASSERT_TRUE(std::holds_alternative<StampFileRefused>(read));
            EXPECT_EQ(std::get<StampFileRefused>(read).toast, path.filename().string() +
                                                                  " is too large for a stamp (at most 4 MB)");
        }
        std::filesystem::remove(path);
    }
    const auto fifo = scratch("pipe.png");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const StampFileRead read = read_stamp_file(fifo);  // would hang if it were opened
    ASSERT_TRUE(std::holds_alternative<StampFileRefused>(read));
    EXPECT_EQ(std::get<StampFileRefused>(read).toast, "Couldn't read " + fifo.string() + ": not a regular file");
    std::filesystem::remove(fifo);
}

TEST(CustomStamps, OfferProposesNameAndCategoryAndGuardsTheTotal) {
    std::vector<CustomStamp> stamps;
    const auto offer = [&](std::string file, std::size_t size) {
        return offer_custom_stamp(std::move(file), base::SharedBytes(base::ByteVec(size)), stamps);
    };
    ASSERT_TRUE(std::holds_alternative<PendingStamp>(offer("x.pdf", kMaxCustomStampBytes)));
    EXPECT_EQ(std::get<StampFileRefused>(offer("y.png", kMaxCustomStampBytes + 1)).toast,
              "y.png is too large for a stamp (at most 4 MB)");
    PendingStamp first = std::get<PendingStamp>(offer("a.b.png", 10));
    EXPECT_EQ(first.name, "a.b");
    EXPECT_EQ(first.category, "My stamps");
    EXPECT_EQ(std::get<PendingStamp>(offer(".png", 1)).name, "");
    EXPECT_EQ(std::get<PendingStamp>(offer("noext", 1)).name, "noext");

    first.category = "  Zeta  ";
    EXPECT_EQ(add_custom_stamp(stamps, first), 0u);
    EXPECT_EQ(stamps[0].category, "Zeta");
    EXPECT_EQ(stamps[0].page, 0u);
    EXPECT_EQ(std::get<PendingStamp>(offer("c.png", 1)).category, "Zeta") << "the newest stamp's category";

    PendingStamp blank = first;
    blank.category = "   ";
    EXPECT_FALSE(stamp_dialog_valid(blank));
    blank.category = "b";
    blank.name = "";
    EXPECT_FALSE(stamp_dialog_valid(blank));
    blank.name = "n";
    EXPECT_TRUE(stamp_dialog_valid(blank));
    add_custom_stamp(stamps, blank);
    blank.category = "B";
    add_custom_stamp(stamps, blank);
    EXPECT_EQ(stamp_categories(stamps), (std::vector<std::string>{"B", "Zeta", "b"}));

    // Sixteen stamps of 4 MiB fill the 64 MiB; one more byte is refused.
    std::vector<CustomStamp> full(16);
    for (CustomStamp& s : full) s.data = base::SharedBytes(base::ByteVec(kMaxCustomStampBytes));
    stamps = full;
    stamps.back().data = base::SharedBytes(base::ByteVec(kMaxCustomStampBytes - 1));
    EXPECT_TRUE(std::holds_alternative<PendingStamp>(offer("fits.png", 1)));
    EXPECT_EQ(std::get<StampFileRefused>(offer("over.png", 2)).toast,
              "Custom stamps may take 64 MB in all; delete a stamp to make room for this one");
}

TEST(StampPalette, FixedOrderInThreeGroups) {
    const auto order = palette_order();
    ASSERT_EQ(order.size(), 22u);
    EXPECT_EQ(annot::label(order[0]), "APPROVED");
    EXPECT_EQ(annot::group(order[0]), annot::StampGroup::Dynamic);
    EXPECT_EQ(annot::label(order[5]), "ACCEPTED");
    EXPECT_EQ(annot::group(order[9]), annot::StampGroup::SignHere);
    EXPECT_EQ(annot::label(order[21]), "VOID");
    for (std::size_t i = 1; i < order.size(); ++i)
        EXPECT_LE(static_cast<int>(annot::group(order[i - 1])), static_cast<int>(annot::group(order[i])));
}

}  // namespace
}  // namespace zantorel::gui::stamps
