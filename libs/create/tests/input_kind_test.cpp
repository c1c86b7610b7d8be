#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zantorel/create/input_kind.hpp"

namespace zantorel::create {
namespace {

std::string bmp(std::uint32_t header_size) {
    std::string out = "BM" + std::string(12, '\0');
    for (int i = 0; i < 4; ++i) out += static_cast<char>((header_size >> (8 * i)) & 0xFF);
    return out + std::string(40, '\0');
}

TEST(InputKindTest, ContentDecidesBeforeTheName) {
    using K = InputKind;
    struct Case {
        std::string name;
        std::string bytes;
        std::optional<InputKind> expected;
    };
    const std::string junk(200, 'x');
    const std::vector<Case> cases = {
        {"a.bin", junk + "%PDF-1.7\n", K::Pdf},
        {"a.bin", std::string(1019, ' ') + "%PDF-1.7", K::Pdf},
        {"a.bin", std::string(1020, ' ') + "%PDF-1.7", std::nullopt},
        {"a.txt", std::string(1020, ' ') + "%PDF-1.7", K::Text},
        {"report.txt", "%PDF-1.4\n", K::Pdf},
        {"photo.txt", "\xFF\xD8\xFF\xE0", K::Image},
        {"a", std::string("\x89PNG\r\n\x1A\n", 8), K::Image},
        {"a", std::string("II*\0\x08", 5), K::Image},
        {"a", std::string("MM\0*", 4), K::Image},
        {"a", std::string("II+\0", 4), K::Image},
        {"a", std::string("MM\0+", 4), K::Image},
        {"a", "GIF87a", K::Image},
        {"a", "GIF89a...", K::Image},
        {"a", "GIF88a", std::nullopt},
        {"a", std::string("\0\0\0\x0CjP  \r\n\x87\n", 12), K::Image},
        {"a", std::string("\0\0\0\x0CjP  \r\n\x87", 11), std::nullopt},
        {"a", "\xFF\x4F\xFF\x51", K::Image},
        {"a.bmp", bmp(40), K::Image},
        {"a.bmp", bmp(124), K::Image},
        {"a.bmp", bmp(12), K::Image},
        {"a.bmp", bmp(64), std::nullopt},
        {"a.txt", bmp(64), K::Text},
        {"a.bmp", bmp(40).substr(0, 17), std::nullopt},
        {"Notes.TXT", "hello", K::Text},
        {"Notes.Text", "hello", K::Text},
        {"notes.md", "hello", std::nullopt},
        {"a.txt", "", K::Text},
        {"a.pdf", "", std::nullopt},
        {"a.pdf", "%PDF", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto bytes = base::as_bytes(c.bytes);
        EXPECT_EQ(detect_input_kind(c.name, bytes), c.expected) << c.name << " (" << c.bytes.size() << " bytes)";
    }
}

}  // namespace
}  // namespace zantorel::create
