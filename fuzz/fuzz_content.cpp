// links: zt_content
// Parses arbitrary bytes as page content, writes the operations back and parses
// the result again: the second parse must give the same operations.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "zantorel/content/content.hpp"

using namespace zantorel;
using cos::Object;

namespace {

// Numbers compare by value (3.0 is written as 3; infinities and NaN as 0).
bool equivalent(const Object& a, const Object& b) {
    auto x = a.as_f64(), y = b.as_f64();
    if (x && y) return *x == *y || (!std::isfinite(*x) && *y == 0);
    if (a.kind() != b.kind()) return false;
    if (auto* aa = a.as_array()) {
        auto* ba = b.as_array();
        if (aa->size() != ba->size()) return false;
        for (std::size_t i = 0; i < aa->size(); ++i)
            if (!equivalent((*aa)[i], (*ba)[i])) return false;
        return true;
    }
    if (a.kind() == cos::ObjectKind::Dictionary) {
        auto* ad = a.as_dictionary();
        auto* bd = b.as_dictionary();
        if (ad->size() != bd->size()) return false;
        auto it = bd->begin();
        for (const auto& [k, v] : *ad) {
            if (k != it->first || !equivalent(v, it->second)) return false;
            ++it;
        }
        return true;
    }
    if (auto* s = a.as_string()) return s->bytes == b.as_string()->bytes;
    return a == b;
}

bool has_ei(const base::ByteVec& data) {
    std::string_view s(reinterpret_cast<const char*>(data.data()), data.size());
    return s.find("EI") != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const base::ByteView input(data, size);
    const content::ParsedContent first = content::parse_content(input);
    std::size_t previous_end = 0;
    bool exact = true;
    for (const content::Operation& op : first.operations) {
        if (op.range.start > op.range.end || op.range.end > size || op.range.start < previous_end) std::abort();
        previous_end = op.range.end;
        if (op.op.empty()) std::abort();
        // Two integers in front of a standalone R read as a reference once written together;
        // image data holding EI may end early when read again.
        if (op.is("R") || (op.inline_image && has_ei(op.inline_image->data))) exact = false;
    }
    // With tight limits the parse ends early but agrees with the full parse up to there.
    const content::ContentLimits tight{first.operations.size() / 2 + 1, size / 8 + 1};
    const content::ParsedContent limited = content::parse_content(input, tight);
    if (limited.operations.size() > first.operations.size() || limited.operations.size() > tight.max_operations)
        std::abort();
    if (!limited.limit_message && limited.operations.size() != first.operations.size()) std::abort();
    for (std::size_t i = 0; i < limited.operations.size(); ++i)
        if (!(limited.operations[i] == first.operations[i])) std::abort();

    const base::ByteVec written = content::write_content(first.operations);
    const content::ParsedContent second = content::parse_content(written);
    if (!exact) return 0;
    if (second.skipped != 0 || second.operations.size() != first.operations.size()) std::abort();
    for (std::size_t i = 0; i < first.operations.size(); ++i) {
        const content::Operation& a = first.operations[i];
        const content::Operation& b = second.operations[i];
        if (a.op != b.op || a.operands.size() != b.operands.size()) std::abort();
        for (std::size_t k = 0; k < a.operands.size(); ++k)
            if (!equivalent(a.operands[k], b.operands[k])) std::abort();
        if (a.inline_image.has_value() != b.inline_image.has_value()) std::abort();
        if (a.inline_image) {
            if (a.inline_image->data != b.inline_image->data) std::abort();
            if (!equivalent(Object::from_dictionary(a.inline_image->dict),
                            Object::from_dictionary(b.inline_image->dict)))
                std::abort();
        }
    }
    return 0;
}
