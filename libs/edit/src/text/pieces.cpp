// A page's content pieces and the Contents rebuilt from them.
#include <algorithm>

#include "../lib/objects.hpp"
#include "zantorel/edit/lib.hpp"
#include "zantorel/edit/text_runs.hpp"

namespace zantorel::edit {

std::vector<ContentPiece> page_content_pieces(const cos::Document& document, const cos::Dictionary& page) {
    std::vector<ContentPiece> pieces;
    const cos::Object* contents = page.get("Contents");
    if (!contents) return pieces;
    const cos::ObjectRef resolved = document.resolve(*contents);
    if (const cos::Array* array = resolved ? resolved->as_array() : nullptr) {
        for (const cos::Object& element : *array) pieces.push_back({element, {}});
    } else {
        pieces.push_back({*contents, {}});
    }
    // Decoded strictly, so that a damaged stream is never taken for its prefix, and
    // all of them together within the document's decode limit.
    const std::uint64_t limit = std::min(document.decode_limit(), cos::kMaxDecodeLimit);
    std::uint64_t total = 0;
    for (ContentPiece& piece : pieces) {
        const cos::ObjectRef object = document.resolve(piece.entry);
        const cos::Stream* stream = object ? object->as_stream() : nullptr;
        if (!stream || total >= limit) continue;
        auto data = stream->decoded_data_strict_limited(limit - total);
        if (!data) continue;
        total += data->size() + 1;
        piece.data = std::move(*data);
    }
    return pieces;
}

content::PageContent join_content_pieces(std::span<const ContentPiece> pieces) {
    std::vector<base::ByteView> views;
    views.reserve(pieces.size());
    for (const ContentPiece& piece : pieces) views.emplace_back(piece.data);
    return content::join_lines_with_offsets(std::span<const base::ByteView>(views));
}

EditResult<cos::Object> rebuild_page_contents(cos::Document& document, std::span<const ContentPiece> pieces,
                                              std::span<const base::ByteVec> data) {
    cos::Array entries;
    const std::size_t count = std::min(pieces.size(), data.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (data[i] == pieces[i].data) {
            entries.push_back(pieces[i].entry);
            continue;
        }
        const cos::ObjectRef old = document.resolve(pieces[i].entry);
        const cos::Stream* stream = old ? old->as_stream() : nullptr;
        cos::Dictionary dict = stream ? stream->dict : cos::Dictionary();
        (void)dict.remove("Length");
        auto id = detail::add_new_object(document, cos::Object::stream(cos::Stream::new_flate(std::move(dict), data[i])));
        if (!id) return std::unexpected(id.error());
        entries.push_back(cos::Object::reference(*id));
    }
    if (entries.size() == 1) return std::move(entries.front());
    return cos::Object::array(std::move(entries));
}

EditResult<void> store_page_contents(cos::Document& document, cos::ObjectId page, cos::Object contents,
                                     const cos::Dictionary* resources) {
    return update_dictionary_object(document, page, [&](cos::Dictionary& dict) {
        dict.set("Contents", std::move(contents));
        if (resources) dict.set("Resources", cos::Object::from_dictionary(*resources));
    });
}

}  // namespace zantorel::edit
