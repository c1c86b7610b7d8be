// The listing of a folder's input files, names without their extension, and times.
#include <gtest/gtest.h>

#include <fstream>

#include "engine_fixture.hpp"
#include "zantorel/gui/combine/inputs.hpp"

namespace zantorel::gui::combine {
namespace {

namespace fs = std::filesystem;
using engine::testing::TempDir;

void touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

std::vector<std::string> relative(const InputFiles& files, const fs::path& root) {
    std::vector<std::string> out;
    for (const fs::path& p : files.paths) out.push_back(fs::relative(p, root).string());
    return out;
}

TEST(ListInputFiles, AcceptedFilesInNaturalOrderWithoutDotFolders) {
    TempDir dir;
    const fs::path root = dir.file("in");
    for (const char* name : {"Scan.PDF", "notes.txt", "photo.jpeg", "readme.md", ".pdf", "file10.pdf", "file2.pdf",
                             ".git/inside.pdf", "sub/deeper.png"})
        touch(root / name);
    const std::vector<std::string> flat{"file2.pdf", "file10.pdf", "notes.txt", "photo.jpeg", "Scan.PDF"};
    EXPECT_EQ(relative(list_input_files(root, false), root), flat);
    std::vector<std::string> deep = flat;
    deep.push_back("sub/deeper.png");
    EXPECT_EQ(relative(list_input_files(root, true), root), deep);
}

TEST(ListInputFiles, SixteenLevelsDownAndLinksNotFollowed) {
    TempDir dir;
    fs::path level = dir.file("top");
    for (int i = 0; i <= 20; ++i) {
        touch(level / ("level" + std::to_string(i) + ".pdf"));
        level /= "d";
    }
    EXPECT_EQ(list_input_files(dir.file("top"), true).paths.size(), 17u);
    EXPECT_EQ(list_input_files(dir.file("top"), false).paths.size(), 1u);
    // A link back up is a loop when followed; it is passed over, and so is a link to a folder named like a PDF.
    fs::create_directory_symlink(dir.file("top"), dir.file("top") / "d" / "loop");
    fs::create_directory_symlink(dir.file("top"), dir.file("top") / "folder.pdf");
    fs::create_symlink(dir.file("top") / "level0.pdf", dir.file("top") / "linked.pdf");
    const InputFiles found = list_input_files(dir.file("top"), true);
    EXPECT_EQ(found.paths.size(), 18u);  // the link to a file counts
    EXPECT_FALSE(found.stopped_at_limit);
}

TEST(ListInputFiles, StopsAtAThousand) {
    TempDir dir;
    for (int i = 0; i < 1000; ++i) touch(dir.file("exact") / ("f" + std::to_string(i) + ".pdf"));
    const InputFiles exact = list_input_files(dir.file("exact"), false);
    EXPECT_EQ(exact.paths.size(), 1000u);
    EXPECT_FALSE(exact.stopped_at_limit);
    touch(dir.file("exact") / "one-more.pdf");
    const InputFiles more = list_input_files(dir.file("exact"), false);
    EXPECT_EQ(more.paths.size(), 1000u);
    EXPECT_TRUE(more.stopped_at_limit);
    EXPECT_FALSE(list_input_files(dir.file("missing"), true).stopped_at_limit);
}

TEST(InputNames, StripOnlyAcceptedExtensions) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Report.PDF", "Report"}, {"notes.final", "notes.final"}, {".pdf", ".pdf"},
        {"a.b.TIFF", "a.b"},      {"scan.text", "scan"},          {"plain", "plain"}};
    for (const auto& [name, stripped] : cases) EXPECT_EQ(strip_input_extension(name), stripped) << name;
}

TEST(InputTimes, RelativeTimesAndUtcMinutes) {
    using namespace std::chrono;
    const system_clock::time_point now = sys_days{2024y / 3 / 12} + 9h;
    const std::vector<std::pair<long long, std::string>> cases{
        {59, "just now"},         {60, "1 min ago"},   {3599, "59 min ago"}, {3600, "1 h ago"},
        {86399, "23 h ago"},      {86400, "yesterday"}, {172800, "2 days ago"}, {604799, "6 days ago"},
        {604800, "2024-03-05"},   {-3600, "just now"}};
    for (const auto& [age, text] : cases) EXPECT_EQ(relative_time_text(now - seconds(age), now), text) << age;
    EXPECT_EQ(format_utc_minutes(sys_days{2024y / 3 / 5} + 14h + 7min + 59s), "2024-03-05 14:07 UTC");
    EXPECT_EQ(format_utc_minutes(sys_days{1969y / 12 / 31}), "1970-01-01 00:00 UTC");
}

}  // namespace
}  // namespace zantorel::gui::combine
