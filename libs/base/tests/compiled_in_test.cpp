#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "zantorel/base/compiled_in.hpp"

using namespace zantorel::base;

namespace {

constexpr std::size_t kBytes = 64 * 4096;

constexpr std::uint8_t pattern(std::size_t i) { return static_cast<std::uint8_t>(i * 7 + 1); }

constexpr std::array<std::uint8_t, kBytes> patterned() {
    std::array<std::uint8_t, kBytes> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = pattern(i);
    return bytes;
}

// Read-only data of the program, where compiled-in files lie.
alignas(4096) constexpr std::array<std::uint8_t, kBytes> kReadOnly = patterned();
// Data the program writes.
alignas(4096) std::array<std::uint8_t, kBytes> writable = patterned();
// Read-only data the loader relocates first (pointers, in a position-independent program).
constexpr std::array<const std::uint8_t*, 2048> pointers() {
    std::array<const std::uint8_t*, 2048> table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = &kReadOnly[i];
    return table;
}
alignas(4096) constexpr std::array<const std::uint8_t*, 2048> kRelocated = pointers();

// Whether each page of `bytes` is mapped in this process (/proc/self/pagemap).
std::vector<bool> mapped(ByteView bytes) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(bytes.data()) / page;
    const auto last = (reinterpret_cast<std::uintptr_t>(bytes.data()) + bytes.size() - 1) / page;
    std::vector<bool> out;
    const int fd = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    for (std::uintptr_t p = first; p <= last; ++p) {
        std::uint64_t entry = 0;
        if (pread(fd, &entry, sizeof entry, static_cast<off_t>(p * sizeof entry)) != sizeof entry) break;
        out.push_back((entry >> 63) != 0);
    }
    close(fd);
    return out;
}

std::size_t sum(ByteView bytes) {
    std::size_t total = 0;
    for (Byte b : bytes) total += b;
    return total;
}

TEST(CompiledIn, ReleasedPagesLeaveTheProcessAndReadTheSameAgain) {
    const ByteView bytes(kReadOnly.data(), kReadOnly.size());
    ASSERT_GT(sum(bytes), 0u);
    ASSERT_EQ(mapped(bytes), std::vector<bool>(kBytes / 4096, true));

    EXPECT_EQ(release_compiled_pages(bytes), kBytes);
    EXPECT_EQ(mapped(bytes), std::vector<bool>(kBytes / 4096, false));
    for (std::size_t i = 0; i < kBytes; ++i) ASSERT_EQ(kReadOnly[i], pattern(i)) << "byte " << i;

    // Only the whole pages inside the bytes go: the partial pages at both ends stay.
    EXPECT_EQ(release_compiled_pages(bytes.subspan(100, 3 * 4096)), 2u * 4096);
    const std::vector<bool> after = mapped(bytes.first(4 * 4096));
    EXPECT_EQ(after, (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(release_compiled_pages(bytes.subspan(100, 4000)), 0u);
}

TEST(CompiledIn, MemoryOutsideReadOnlyFileDataIsLeftAsItIs) {
    std::vector<std::uint8_t> heap(kBytes);
    for (std::size_t i = 0; i < heap.size(); ++i) heap[i] = pattern(i + 3);
    for (std::size_t i = 0; i < writable.size(); ++i) writable[i] = pattern(i + 5);
    std::array<std::uint8_t, 3 * 4096> stack{};
    for (std::size_t i = 0; i < stack.size(); ++i) stack[i] = pattern(i + 9);
    const ByteView relocated(reinterpret_cast<const Byte*>(kRelocated.data()), sizeof kRelocated);
    struct Case {
        std::string what;
        ByteView bytes;
    };
    const Case cases[] = {
        {"the heap", ByteView(heap.data(), heap.size())},
        {"written data", ByteView(writable.data(), writable.size())},
        {"relocated data", relocated},
        {"the stack", ByteView(stack.data(), stack.size())},
        {"nothing", ByteView()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(release_compiled_pages(c.bytes), 0u);
    }
    for (std::size_t i = 0; i < heap.size(); ++i) ASSERT_EQ(heap[i], pattern(i + 3)) << "heap byte " << i;
    for (std::size_t i = 0; i < writable.size(); ++i) ASSERT_EQ(writable[i], pattern(i + 5)) << "data byte " << i;
    for (std::size_t i = 0; i < stack.size(); ++i) ASSERT_EQ(stack[i], pattern(i + 9)) << "stack byte " << i;
    for (std::size_t i = 0; i < kRelocated.size(); ++i) ASSERT_EQ(kRelocated[i], &kReadOnly[i]) << "pointer " << i;
}

}  // namespace
