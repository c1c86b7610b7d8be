// links: zt_compare
// Compares two word lists made from arbitrary bytes (any texts, pages and boxes): the
// comparison counts each list's words, finds no change between two empty lists, and
// its report is written whatever the words hold.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "byte_reader.hpp"
#include "zantorel/compare/compare.hpp"

using namespace zantorel;

namespace {

std::vector<compare::CompareWord> words(fuzzing::ByteReader& in) {
    std::vector<compare::CompareWord> out(in.count(200));
    std::uint32_t page = 0;
    for (compare::CompareWord& w : out) {
        // A small alphabet, so that the two lists share words.
        const std::uint8_t b = in.byte();
        w.text = b < 0xF0 ? std::string(1, static_cast<char>('a' + b % 6)) : in.text(8);
        if (in.byte() < 8) ++page;
        w.page = page;
        w.x0 = in.number(600);
        w.y0 = in.number(800);
        w.x1 = w.x0 + in.number(50);
        w.y1 = w.y0 + in.number(12);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::ByteReader in(data, size);
    const std::vector<compare::CompareWord> old_words = words(in);
    const std::vector<compare::CompareWord> new_words = words(in);
    const compare::Comparison result = compare::compare_texts(old_words, new_words);
    if (result.old_word_count != old_words.size() || result.new_word_count != new_words.size()) {
        std::fprintf(stderr, "counted %zu and %zu words of %zu and %zu\n", result.old_word_count,
                     result.new_word_count, old_words.size(), new_words.size());
        std::abort();
    }
    if (old_words.empty() && new_words.empty() && !result.changes.empty()) {
        std::fprintf(stderr, "changes between two empty lists\n");
        std::abort();
    }
    (void)result.report_text("old.pdf", "new.pdf");
    return 0;
}
