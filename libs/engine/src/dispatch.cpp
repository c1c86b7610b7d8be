#include "dispatch.hpp"

#include <cstdio>

#include "zantorel/crypt/primitives.hpp"

namespace zantorel::engine {

namespace {

std::uint64_t splitmix_at(std::uint64_t seed, std::uint64_t k) {
    std::uint64_t z = seed + k * 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::string hex_digits(std::uint64_t value, int digits) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%0*llx", digits, static_cast<unsigned long long>(value));
    return std::string(buf);
}

}  // namespace

CommentIdentity new_comment_identity(EditContext& context) {
    const std::uint64_t n = context.id_counter;
    context.id_counter = checked_add(n, 2);
    const std::uint64_t a = splitmix_at(context.id_seed, n + 1);
    const std::uint64_t b = splitmix_at(context.id_seed, n + 2);
    std::string id = hex_digits(a >> 32, 8) + "-" + hex_digits((a >> 16) & 0xFFFF, 4) + "-4" +
                     hex_digits(a & 0xFFF, 3) + "-" + hex_digits(((b >> 48) & 0x3FFF) | 0x8000, 4) + "-" +
                     hex_digits(b & 0xFFFFFFFFFFFFULL, 12);
    return CommentIdentity{std::move(id), context.now_text};
}

std::array<std::uint8_t, 32> random_block() {
    const base::ByteVec bytes = crypt::random_bytes(32);
    std::array<std::uint8_t, 32> out{};
    for (std::size_t i = 0; i < out.size() && i < bytes.size(); ++i) out[i] = bytes[i];
    return out;
}

std::string lower_hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

bool changes_pages(const Edit& edit) {
    if (const auto* batch = edit.get_if<edits::Batch>()) {
        for (const Edit& inner : batch->edits)
            if (changes_pages(inner)) return true;
        return false;
    }
    const EditTraits& traits = edit.traits();
    return (traits.area == EditArea::Organize && traits.permission == PermissionClass::Pages) ||
           addresses_page_content(edit);
}

namespace {

DispatchResult dispatch_request(cos::Document& document, const Edit& edit, EditContext& context) {
    if (const auto* batch = edit.get_if<edits::Batch>()) {
        const std::vector<Edit>& inner = batch->edits;
        for (std::size_t i = 0; i < inner.size();) {
            std::size_t end = i;
            while (end < inner.size() && inner[end].get_if<edits::FillField>()) ++end;
            if (end > i) {
                if (auto r = dispatch_field_fills(document, std::span(inner).subspan(i, end - i), context); !r) return r;
                i = end;
            } else {
                if (!inner[i].get_if<edits::AddComment>()) context.comment_page_ids.reset();
                if (auto r = dispatch_request(document, inner[i++], context); !r) return r;
            }
        }
        context.comment_page_ids.reset();
        return {};
    }
    switch (edit.traits().area) {
        case EditArea::Organize: return dispatch_organize(document, edit, context);
        case EditArea::Comments: return dispatch_comments(document, edit, context);
        case EditArea::Forms: return dispatch_forms(document, edit, context);
        case EditArea::Accessibility: return dispatch_accessibility(document, edit, context);
        case EditArea::PageEdit: return dispatch_page_edit(document, edit, context);
        case EditArea::Redaction: return dispatch_redaction(document, edit, context);
        case EditArea::Exchange: return dispatch_exchange(document, edit, context);
        case EditArea::Protection: return dispatch_protection(document, edit, context);
        case EditArea::Batch: break;  // handled above
    }
    return {};
}

}  // namespace

DispatchResult dispatch_edit(cos::Document& document, const Edit& edit, EditContext& context) {
    // Checked once, before anything changed: inside a batch the shown pages are
    // those before the batch.
    if (auto refusal = check_page_count_agrees(document, edit, context)) return std::unexpected(*refusal);
    if (auto refusal = check_comment_pages_agree(document, edit, context)) return std::unexpected(*refusal);
    return dispatch_request(document, edit, context);
}

}  // namespace zantorel::engine
