// The Unicode full case mappings of the root locale, character by character from
// tables that ICU fills. In the root locale upper case has no context, and lower case
// only the final sigma: a capital sigma after a cased letter and not before one (each
// side skipping case-ignorable characters) becomes a final sigma. So a text maps as its
// characters do alone, the sigma apart, which is what ICU's whole-text mapping gives
// too, at the speed of a table lookup a character. Invalid UTF-8 stays as it is.
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <array>
#include <cstring>
#include <memory>
#include <mutex>

#include "formcalc/text.hpp"
#include "zantorel/base/utf8.hpp"

namespace zantorel::js {

namespace {

constexpr char32_t kCapitalSigma = 0x03A3;
constexpr std::string_view kFinalSigmaUtf8 = "\u03C2";
// A character's full mapping takes at most three times its UTF-8 bytes ("\u0390" is
// two bytes, its capital form six), and at most kMappingRoom bytes.
constexpr std::size_t kMostGrowth = 3;
constexpr std::size_t kMappingRoom = 16;
constexpr unsigned kBlockBits = 8;
constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;
constexpr std::size_t kBlocks = (0x10FFFF >> kBlockBits) + 1;

// One character of a block: where its mapping lies in the block's bytes and how long
// it is, and the two properties the final sigma looks at.
struct CaseEntry {
    std::uint16_t offset = 0;
    std::uint8_t length = 0;
    bool cased = false;
    bool ignorable = false;  // Case_Ignorable
};

struct CaseBlock {
    std::array<CaseEntry, kBlockSize> entries;
    std::string bytes;  // the UTF-8 mappings, one after another
};

std::size_t utf8_length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// The mapping of one character alone through ICU, as UTF-8; none when ICU fails.
std::optional<std::string> icu_mapping(char32_t c, FormCalcCase to) {
    UChar in[2];
    std::int32_t in_length = 0;
    UBool error = false;
    U16_APPEND(in, in_length, 2, static_cast<UChar32>(c), error);
    UChar out[16];
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t out_length = to == FormCalcCase::Upper ? u_strToUpper(out, 16, in, in_length, "", &status)
                                                             : u_strToLower(out, 16, in, in_length, "", &status);
    if (error || U_FAILURE(status) || out_length > 16) return std::nullopt;
    std::string utf8;
    for (std::int32_t i = 0; i < out_length;) {
        UChar32 unit;
        U16_NEXT(out, i, out_length, unit);
        base::append_utf8(utf8, static_cast<char32_t>(unit));
    }
    return utf8;
}

// The blocks of 256 characters, each filled the first time a text needs it; runs on
// several session threads share them.
class CaseTable {
public:
    explicit CaseTable(FormCalcCase to) : to_(to) {}

    const CaseBlock* block(std::size_t index) {
        std::call_once(filled_[index], [&] { blocks_[index] = fill(index); });
        return blocks_[index].get();
    }

private:
    std::unique_ptr<CaseBlock> fill(std::size_t index) const {
        auto block = std::make_unique<CaseBlock>();
        for (std::size_t k = 0; k < kBlockSize; ++k) {
            const auto c = static_cast<char32_t>((index << kBlockBits) | k);
            CaseEntry& entry = block->entries[k];
            entry.offset = static_cast<std::uint16_t>(block->bytes.size());
            if (c >= 0xD800 && c <= 0xDFFF) continue;  // no character; UTF-8 never decodes to one
            const std::optional<std::string> mapped = icu_mapping(c, to_);
            // The result's room is reckoned with these bounds; a mapping beyond them
            // fails the text rather than write past its room.
            if (!mapped || mapped->size() > kMappingRoom || mapped->size() > kMostGrowth * utf8_length(c))
                return nullptr;
            entry.length = static_cast<std::uint8_t>(mapped->size());
            entry.cased = u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CASED);
            entry.ignorable = u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CASE_IGNORABLE);
            block->bytes += *mapped;
        }
        block->bytes.append(kMappingRoom, '\0');  // each mapping can be copied kMappingRoom bytes at once
        return block;
    }

    FormCalcCase to_;
    std::array<std::once_flag, kBlocks> filled_;
    std::array<std::unique_ptr<CaseBlock>, kBlocks> blocks_;
};

CaseTable& table_for(FormCalcCase to) {
    static CaseTable upper(FormCalcCase::Upper);
    static CaseTable lower(FormCalcCase::Lower);
    return to == FormCalcCase::Upper ? upper : lower;
}

// Reads characters through the table, keeping the blocks it met last at hand: texts
// mix a few blocks (ASCII, an alphabet, punctuation) again and again.
class CaseReader {
public:
    explicit CaseReader(FormCalcCase to) : table_(table_for(to)) {}

    // The entry of a character and its block; none when ICU could not fill the block.
    const CaseEntry* entry(char32_t c, const CaseBlock*& block) {
        const std::size_t index = c >> kBlockBits;
        Slot& slot = slots_[index % slots_.size()];
        if (slot.index != index || !slot.block) {
            slot.block = table_.block(index);
            slot.index = index;
            if (!slot.block) return nullptr;
        }
        block = slot.block;
        return &slot.block->entries[c & (kBlockSize - 1)];
    }

private:
    struct Slot {
        std::size_t index = 0;
        const CaseBlock* block = nullptr;
    };
    CaseTable& table_;
    std::array<Slot, 64> slots_{};
};

// Whether a cased letter follows byte `i`, past case-ignorable characters. Nothing
// follows an invalid part. Stops at the first character that is not case-ignorable.
std::optional<bool> cased_follows(std::string_view text, std::size_t i, CaseReader& reader) {
    while (i < text.size()) {
        const base::Utf8Char ch = base::decode_utf8(text, i);
        if (!ch.valid) return false;
        const CaseBlock* block = nullptr;
        const CaseEntry* entry = reader.entry(ch.c, block);
        if (!entry) return std::nullopt;
        if (!entry->ignorable) return entry->cased;
        i += ch.length;
    }
    return false;
}

}  // namespace

std::optional<std::string> formcalc_unicode_change_case(std::string_view text, FormCalcCase to) {
    CaseReader reader(to);
    CaseReader context(to);
    const CaseBlock* ascii_block = nullptr;
    if (!reader.entry(0, ascii_block)) return std::nullopt;
    // ASCII characters map to one byte; kept here, where no write into the result can
    // be taken for a change of them.
    std::array<char, 0x80> ascii_to;
    std::array<CaseEntry, 0x80> ascii;
    for (std::size_t c = 0; c < 0x80; ++c) {
        ascii[c] = ascii_block->entries[c];
        ascii_to[c] = ascii_block->bytes[ascii[c].offset];
    }
    // Written through a pointer into room for the longest result, kMappingRoom bytes of
    // each mapping copied at once.
    std::string out(text.size() * kMostGrowth + kMappingRoom, '\0');
    char* put = out.data();
    bool after_cased = false;  // the last character that is not case-ignorable was cased
    for (std::size_t i = 0; i < text.size();) {
        if (const auto byte = static_cast<unsigned char>(text[i]); byte < 0x80) {
            *put++ = ascii_to[byte];
            if (!ascii[byte].ignorable) after_cased = ascii[byte].cased;
            ++i;
            continue;
        }
        const base::Utf8Char ch = base::decode_utf8(text, i);
        if (!ch.valid) {
            std::memcpy(put, text.data() + i, ch.length);
            put += ch.length;
            after_cased = false;
            i += ch.length;
            continue;
        }
        const CaseBlock* block = nullptr;
        const CaseEntry* entry = reader.entry(ch.c, block);
        if (!entry) return std::nullopt;
        i += ch.length;
        if (to == FormCalcCase::Lower && ch.c == kCapitalSigma && after_cased) {
            const std::optional<bool> followed = cased_follows(text, i, context);
            if (!followed) return std::nullopt;
            if (!*followed) {
                std::memcpy(put, kFinalSigmaUtf8.data(), kFinalSigmaUtf8.size());
                put += kFinalSigmaUtf8.size();
                continue;  // a sigma is cased: after_cased stays true
            }
        }
        std::memcpy(put, block->bytes.data() + entry->offset, kMappingRoom);
        put += entry->length;
        if (!entry->ignorable) after_cased = entry->cased;
    }
    out.resize(static_cast<std::size_t>(put - out.data()));
    if (out.capacity() > 2 * out.size()) out.shrink_to_fit();
    return out;
}

}  // namespace zantorel::js
