#include "zantorel/redact/pages.hpp"

namespace zantorel::redact {

RedactResult<std::vector<ContentPiece>> read_page_contents(const cos::Document& document, const cos::Dictionary& page,
                                                          std::uint64_t index) {
    std::vector<ContentPiece> pieces;
    const cos::Object* contents = page.get("Contents");
    if (!contents) return pieces;
    cos::Array items;
    const cos::ObjectRef followed = contents->is_reference() ? document.resolve(*contents) : nullptr;
    if (followed && followed->as_array())
        items = *followed->as_array();
    else if (!followed && contents->as_array())
        items = *contents->as_array();
    else
        items.push_back(*contents);
    const std::uint64_t page_number = index + 1;
    for (cos::Object& item : items) {
        const cos::ObjectRef object = document.resolve(item);
        ContentPiece piece{std::move(item), {}};
        if (!object->is_null()) {
            const cos::Stream* stream = object->as_stream();
            if (!stream) return std::unexpected(RedactError::unreadable_content(page_number));
            auto data = stream->decoded_data_strict_limited(document.decode_limit());
            if (!data) return std::unexpected(RedactError::unreadable_content(page_number));
            piece.bytes = std::move(*data);
        }
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

std::vector<base::ByteVec> piece_bytes(std::span<const ContentPiece> pieces) {
    std::vector<base::ByteVec> out;
    out.reserve(pieces.size());
    for (const ContentPiece& piece : pieces) out.push_back(piece.bytes);
    return out;
}

}  // namespace zantorel::redact
