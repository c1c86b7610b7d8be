#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "engine_fixture.hpp"
#include "zantorel/engine/links.hpp"

namespace zantorel::engine {

void PrintTo(const FileLinkError& error, std::ostream* out) { *out << error.message(); }

namespace {

using E = FileLinkError::Kind;
namespace fs = std::filesystem;

FileLinkError error(E kind) { return {kind, {}}; }

TEST(FileLinkErrorTest, EveryKindReadsAsItsMessage) {
    const std::vector<std::pair<FileLinkError, std::string>> cases = {
        {error(E::Empty), "the file specification is empty"},
        {error(E::TooLong), "the file specification is too long"},
        {error(E::HiddenCharacters), "the file specification contains hidden or control characters"},
        {error(E::NotLocal), "only local document paths are supported"},
        {error(E::NeedsSourcePath), "a relative link needs a source document path"},
        {error(E::NotPdf), "the linked file is not a .pdf file"},
        {error(E::NotRegularFile), "the linked path is not a regular file"},
        {error(E::TooLarge), "the linked file is too large to open"},
        {{E::Unreadable, "Permission denied"}, "the linked file couldn't be read: Permission denied"},
    };
    for (const auto& [e, text] : cases) EXPECT_EQ(e.message(), text);
}

TEST(FileLinkTest, ReferencesResolveByWindowsRules) {
    const std::optional<fs::path> doc = fs::path("/docs/report.pdf");
    struct Case {
        std::optional<fs::path> source;
        std::string reference;
        std::variant<std::string, E> expected;
    };
    const std::string at_limit = std::string(kMaxFileLinkBytes - 4, 'b') + ".pdf";
    const std::vector<Case> cases = {
        {doc, "", E::Empty},
        {doc, "   ", E::Empty},
        {doc, "b.pdf\n", E::HiddenCharacters},
        {doc, "\tb.pdf", E::HiddenCharacters},
        {doc, "b\u00A0.pdf", E::HiddenCharacters},
        {doc, at_limit, "/docs/" + at_limit},
        {doc, at_limit + "x", E::TooLong},
        {doc, "\\\\server\\share\\b.pdf", E::NotLocal},
        {doc, "//server/share/b.pdf", E::NotLocal},
        {doc, "/\\server\\b.pdf", E::NotLocal},
        {doc, "\\/server/b.pdf", E::NotLocal},
        {doc, "file:///C:/b.pdf", E::NotLocal},
        {doc, "http://example.com/b.pdf", E::NotLocal},
        {doc, "x-y+z.1:b.pdf", E::NotLocal},
        {doc, "C:b.pdf", E::NotLocal},
        {doc, "C:\\docs\\b.pdf", "C:\\docs\\b.pdf"},
        {std::nullopt, "c:/docs/b.pdf", "c:/docs/b.pdf"},
        {doc, "b.pdf", "/docs/b.pdf"},
        {doc, " b.pdf ", "/docs/ b.pdf "},
        {doc, "sub\\b.pdf", "/docs/sub/b.pdf"},
        {doc, "..\\up/../b.pdf", "/docs/../up/../b.pdf"},
        {doc, "./b.pdf", "/docs/./b.pdf"},
        {doc, "\\other\\b.pdf", "/other/b.pdf"},
        {doc, "/C/docs/b.pdf", "/C/docs/b.pdf"},
        {doc, "1:b.pdf", "/docs/1:b.pdf"},
        {fs::path("docs/report.pdf"), "b.pdf", "docs/b.pdf"},
        {std::nullopt, "b.pdf", E::NeedsSourcePath},
        {fs::path("/"), "b.pdf", E::NeedsSourcePath},
        {fs::path("report.pdf"), "b.pdf", E::NeedsSourcePath},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference.size() > 80 ? c.reference.substr(0, 20) + "..." : c.reference);
        auto resolved = resolve_file_link(c.source, c.reference);
        if (std::holds_alternative<std::string>(c.expected)) {
            ASSERT_TRUE(resolved.has_value()) << resolved.error().message();
            EXPECT_EQ(resolved->string(), std::get<std::string>(c.expected));
        } else {
            ASSERT_FALSE(resolved.has_value()) << resolved->string();
            EXPECT_EQ(resolved.error(), error(std::get<E>(c.expected)));
        }
    }
}

TEST(FileLinkTest, AbsoluteMeansAPrefixWithItsRoot) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"C:\\x.pdf", true},        {"c:/x.pdf", true},          {"C:", false},
        {"C:x.pdf", false},         {"\\x.pdf", false},          {"/x.pdf", false},
        {"x.pdf", false},           {"", false},                 {"1:\\x.pdf", false},
        {"\\\\server\\share", true}, {"//server/share/x.pdf", true}, {"\\\\?\\C:\\x.pdf", true},
        {"\\\\?\\UNC\\s\\x", true}, {"\\\\.\\COM1", true},
    };
    for (const auto& [reference, absolute] : cases) EXPECT_EQ(is_absolute_file_spec(reference), absolute) << reference;
}

class LinkedFileTest : public ::testing::Test {
protected:
    testing::TempDir dir;

    fs::path write(const std::string& name, const std::string& content) {
        const fs::path path = dir.file(name);
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
};

TEST_F(LinkedFileTest, ARegularPdfIsReadWhateverTheCaseOfItsExtension) {
    const auto path = write("Target.PDF", "%PDF-1.4 body");
    auto bytes = read_linked_file(path);
    ASSERT_TRUE(bytes.has_value()) << bytes.error().message();
    EXPECT_EQ(base::as_chars(*bytes), "%PDF-1.4 body");
    const auto empty = write("empty.pdf", "");
    ASSERT_TRUE(read_linked_file(empty).has_value());
    EXPECT_TRUE(read_linked_file(empty)->empty());
}

TEST_F(LinkedFileTest, OtherNamesAreRefusedBeforeTheDiskIsTouched) {
    const auto text = write("notes.pdf.txt", "%PDF-1.4");
    EXPECT_EQ(read_linked_file(text).error(), error(E::NotPdf));
    EXPECT_EQ(read_linked_file(dir.file("missing")).error(), error(E::NotPdf));
    EXPECT_EQ(read_linked_file(dir.file("missing.txt")).error(), error(E::NotPdf));
    EXPECT_EQ(read_linked_file(dir.file(".pdf")).error(), error(E::NotPdf));
}

TEST_F(LinkedFileTest, OnlyRegularFilesAreRead) {
    fs::create_directory(dir.file("folder.pdf"));
    fs::create_symlink(dir.file("nowhere.pdf"), dir.file("dangling.pdf"));
    fs::create_symlink("/dev/zero", dir.file("zero.pdf"));
    ASSERT_EQ(::mkfifo(dir.file("pipe.pdf").c_str(), 0600), 0);
    // A FIFO or a device would otherwise hold the reader for good.
    for (const char* name : {"folder.pdf", "dangling.pdf", "zero.pdf", "pipe.pdf"})
        EXPECT_EQ(read_linked_file(dir.file(name)).error(), error(E::NotRegularFile)) << name;
}

TEST_F(LinkedFileTest, FilesOverOneGibibyteAreRefusedWithoutReading) {
    const auto big = write("big.pdf", "");
    fs::resize_file(big, kMaxLinkedFileBytes + 1);
    EXPECT_EQ(read_linked_file(big).error(), error(E::TooLarge));
}

TEST_F(LinkedFileTest, SystemFailuresCarryTheSystemsMessage) {
    const auto missing = read_linked_file(dir.file("missing.pdf"));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message(), "the linked file couldn't be read: No such file or directory");
    if (::geteuid() != 0) {
        const auto locked = write("locked.pdf", "%PDF-1.4");
        fs::permissions(locked, fs::perms::none);
        EXPECT_EQ(read_linked_file(locked).error().message(), "the linked file couldn't be read: Permission denied");
    }
}

}  // namespace
}  // namespace zantorel::engine
