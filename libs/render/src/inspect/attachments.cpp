// Attachment extraction and the text-keyed name-tree walk.
#include "zantorel/render/attachments.hpp"

#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/crypt/handler.hpp"
#include "inspect/inspect.hpp"
#include "zantorel/render/raster.hpp"
#include "inspect/structure_source.hpp"

namespace zantorel::render {

namespace {

constexpr int kMaxNameTreeDepth = 32;

using Found = std::expected<SObjectPtr, std::string>;

Found find_embedded(const InspectContext& ctx, const std::string& key) {
    StructureSource& source = ctx.source();
    auto catalog = source.catalog();
    if (!catalog) return std::unexpected(std::string("no /Names"));
    SObjectPtr names_entry = (*catalog)->as_dict()->get("Names");
    if (!names_entry) return std::unexpected(std::string("no /Names"));
    auto names = source.resolve(names_entry);
    if (!names || !names->object->as_dict()) return std::unexpected(std::string("no /Names"));
    SObjectPtr ef_entry = names->object->as_dict()->get("EmbeddedFiles");
    if (!ef_entry) return std::unexpected(std::string("no /EmbeddedFiles"));
    auto ef = source.resolve(ef_entry);
    if (!ef || !ef->object->as_dict()) return std::unexpected(std::string("no /EmbeddedFiles"));
    NodeSet visited;
    for (auto& [k, filespec] : collect_text_name_tree(ctx, ef->object, visited, 0))
        if (k == key) return filespec;
    return std::unexpected(std::string("attachment not found"));
}

Found find_in_annotation(const InspectContext& ctx, std::size_t page, std::size_t index) {
    StructureSource& source = ctx.source();
    if (page >= ctx.page_ids().size()) return std::unexpected(std::string("page not found"));
    auto page_dict = source.get_dictionary(ctx.page_ids()[page]);
    if (!page_dict) return std::unexpected(page_dict.error().message());
    SObjectPtr annots = (*page_dict)->as_dict()->get("Annots");
    if (!annots) return std::unexpected(std::string("key /Annots not found"));
    auto arr = source.resolve(annots);
    if (!arr) return std::unexpected(arr.error().message());
    const SArray* list = arr->object->as_array();
    if (!list) return std::unexpected(std::string("/Annots is not an array"));
    if (index >= list->size()) return std::unexpected(std::string("annotation not found"));
    auto annot = source.resolve((*list)[index]);
    if (!annot) return std::unexpected(annot.error().message());
    if (!annot->object->as_dict()) return std::unexpected(std::string("the annotation is not a dictionary"));
    SObjectPtr fs = file_spec_entry(annot->object->as_dict());
    if (!fs) return std::unexpected(std::string("annotation has no file"));
    return fs;
}

// The object layer's reading of a file whose password guards only its embedded
// files; none for other files. The page reader hands such embedded files out as
// stored, still encrypted, and without the password refuses the whole file.
std::optional<cos::Document> attachment_only_encryption(const base::SharedBytes& bytes,
                                                        const std::optional<std::string>& password) {
    auto document = cos::Document::open(bytes, password);
    if (!document || !document->security_handler() ||
        !crypt::only_attachments_encrypted(document->security_handler()->params()))
        return std::nullopt;
    return std::move(*document);
}

std::expected<base::ByteVec, std::string> decrypted_attachment(const cos::Document& document, ObjectId id,
                                                               std::uint64_t limit) {
    if (document.security_handler()->attachments_locked()) return std::unexpected(std::string(kAttachmentLocked));
    const cos::ObjectRef object = document.get_object(id.number);
    const cos::Stream* stream = object ? object->as_stream() : nullptr;
    if (!stream) return std::unexpected(std::string("the embedded file is not a stream"));
    auto data = stream->decoded_data_limited(limit);
    if (!data) return std::unexpected(data.error().message());
    return std::move(*data);
}

std::expected<base::ByteVec, std::string> extract(const base::SharedBytes& bytes,
                                                  const std::optional<std::string>& password,
                                                  const AttachmentInfo& info, std::uint64_t limit) {
    auto reader = ReaderSource::load(bytes, password, kStructureLoadLimit);
    if (!reader) {
        // The reader opens such a file only with the password its embedded files need:
        // none or a wrong one leaves the attachment locked.
        if (attachment_only_encryption(bytes, std::nullopt)) return std::unexpected(std::string(kAttachmentLocked));
        return std::unexpected(reader.error());
    }
    InspectContext ctx(**reader);
    StructureSource& source = **reader;
    Found filespec = std::visit(
        [&](const auto& s) -> Found {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, AttachmentSource::EmbeddedFile>)
                return find_embedded(ctx, s.key);
            else
                return find_in_annotation(ctx, s.page, s.index);
        },
        info.source.value);
    if (!filespec) return std::unexpected(filespec.error());
    auto file_obj = source.resolve(*filespec);
    const SDict* file_dict = file_obj ? file_obj->object->as_dict() : nullptr;
    if (!file_dict) return std::unexpected(std::string("bad file specification"));
    SObjectPtr ef_entry = file_dict->get("EF");
    auto ef = ef_entry ? source.resolve(ef_entry) : StructureResult<Resolved>(std::unexpected(StructureError{}));
    if (!ef || !ef->object->as_dict())
        return std::unexpected(std::string("the file is not embedded (external reference)"));
    const SDict& files = *ef->object->as_dict();
    SObjectPtr entry = files.has("UF") ? files.get("UF") : files.get("F");
    if (!entry) return std::unexpected(std::string("no embedded stream"));
    auto stream = source.resolve(entry);
    if (!stream) return std::unexpected(stream.error().message());
    if (!stream->object->as_stream() || !stream->id)
        return std::unexpected(std::string("the embedded file is not a stream"));
    if ((*reader)->is_encrypted())
        if (auto document = attachment_only_encryption(bytes, password))
            return decrypted_attachment(*document, *stream->id, limit);
    // Stored data is still decrypted by the reader; filtered data is decoded.
    const bool filtered = stream->object->as_stream()->dict.has("Filter");
    return (*reader)->stream_data(*stream->id, filtered, limit);
}

}  // namespace

std::vector<std::pair<std::string, SObjectPtr>> collect_text_name_tree(const InspectContext& ctx,
                                                                       const SObjectPtr& node, NodeSet& visited,
                                                                       int depth) {
    std::vector<std::pair<std::string, SObjectPtr>> out;
    if (depth > kMaxNameTreeDepth || !node || !node->as_dict()) return out;
    if (!visited.insert(node.get()).second) return out;
    StructureSource& source = ctx.source();
    const SDict& dict = *node->as_dict();
    if (SObjectPtr names = dict.get("Names")) {
        auto arr = source.resolve(names);
        if (arr && arr->object->as_array()) {
            const SArray& a = *arr->object->as_array();
            for (std::size_t i = 0; i + 1 < a.size(); i += 2) {
                std::string key;
                auto k = source.resolve(a[i]);
                if (k && k->object->as_string())
                    key = cos::decode_text_string(std::string_view(k->object->as_string()->bytes));
                out.emplace_back(std::move(key), a[i + 1]);
            }
        }
    }
    if (SObjectPtr kids = dict.get("Kids")) {
        auto arr = source.resolve(kids);
        if (arr && arr->object->as_array()) {
            for (const SObjectPtr& kid : *arr->object->as_array()) {
                auto k = source.resolve(kid);
                if (!k || !k->object->as_dict()) continue;
                auto sub = collect_text_name_tree(ctx, k->object, visited, depth + 1);
                for (auto& e : sub) out.push_back(std::move(e));
            }
        }
    }
    return out;
}

std::expected<base::ByteVec, std::string> extract_attachment(const base::SharedBytes& bytes,
                                                             const std::optional<std::string>& password,
                                                             const AttachmentInfo& info) {
    return extract_attachment(bytes, password, info, kMaxAttachmentBytes);
}

std::expected<base::ByteVec, std::string> extract_shown_attachment(const base::SharedBytes& shown,
                                                                   const std::optional<base::SharedBytes>& own,
                                                                   const std::optional<std::string>& password,
                                                                   const AttachmentInfo& info) {
    if (!own) return extract_attachment(shown, password, info);
    auto content = extract_attachment(*own, password, info);
    if (content || content.error() == kAttachmentLocked) return content;
    return extract_attachment(shown, password, info);
}

std::expected<base::ByteVec, std::string> extract_attachment(const base::SharedBytes& bytes,
                                                             const std::optional<std::string>& password,
                                                             const AttachmentInfo& info, std::uint64_t limit) {
    try {
        return extract(bytes, password, info, std::min(limit, kMaxAttachmentBytes));
    } catch (...) {
        return std::unexpected("reading the attachment crashed: " + crash_message(std::current_exception()));
    }
}

std::string attachment_file_name(std::string_view name) {
    std::size_t cut = name.find_last_of("/\\");
    std::string_view last = cut == std::string_view::npos ? name : name.substr(cut + 1);
    std::string out;
    for (std::size_t i = 0; i < last.size(); ++i) {
        const auto c = static_cast<unsigned char>(last[i]);
        if (c < 0x20 || c == 0x7F) continue;
        // C1 controls U+0080..U+009F are C2 80..C2 9F in UTF-8.
        if (c == 0xC2 && i + 1 < last.size()) {
            const auto n = static_cast<unsigned char>(last[i + 1]);
            if (n >= 0x80 && n <= 0x9F) {
                ++i;
                continue;
            }
        }
        out.push_back(static_cast<char>(c));
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
    while (!out.empty() && out.front() == ' ') out.erase(out.begin());
    if (out.empty() || out == "." || out == "..") return "attachment";
    return out;
}

}  // namespace zantorel::render
