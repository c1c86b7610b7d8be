#include <algorithm>
#include <span>

#include "zantorel/base/kept_threads.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/cos/reader_cache.hpp"
#include "zantorel/sign/algorithms.hpp"
#include "zantorel/sign/pdf_lookups.hpp"

namespace zantorel::sign {

std::string next_free_signature_name(const std::set<std::string, std::less<>>& existing, std::int32_t first) {
    for (std::int64_t n = first;; ++n) {
        std::string name = "Signature" + std::to_string(n);
        if (!existing.contains(name)) return name;
    }
}

FieldKids split_field_kids(const cos::Document& document, const cos::Array& kids) {
    FieldKids split;
    for (const cos::Object& kid : kids) {
        const cos::ObjectRef resolved = document.resolve(kid);
        const cos::Dictionary* dictionary = resolved ? resolved->as_dictionary() : nullptr;
        (dictionary && dictionary->contains_key("T") ? split.fields : split.widgets).push_back(kid);
    }
    return split;
}

namespace {

// Objects a slice of the scan reads, and the slices read side by side at most: a
// form of thousands of fields has some ten thousand objects, each parsed once here.
constexpr std::size_t kScanSlice = 1024;
constexpr std::size_t kScanSlices = 4;

// The object under the number: the one an earlier walk loaded, or read here.
cos::CosResult<cos::ObjectRef> scanned_object(const cos::Document& document, std::uint32_t number,
                                              cos::ReaderStreamCache& streams, const LoadedObjects* loaded) {
    if (loaded)
        if (const auto found = loaded->find(number); found != loaded->end() && found->second) return found->second;
    return cos::load_object_uncached(document, number, streams);
}

void scan_for_document_timestamps(const cos::Document& document, std::span<const std::uint32_t> numbers,
                                  cos::ReaderStreamCache& streams, const LoadedObjects* known,
                                  std::vector<cos::ObjectId>& found, bool& all_read) {
    for (const std::uint32_t number : numbers) {
        const std::uint16_t generation = document.generation(number);
        auto loaded = scanned_object(document, number, streams, known);
        if (!loaded || !*loaded) {
            all_read = false;
            continue;
        }
        const cos::Dictionary* dictionary = (*loaded)->as_dictionary();
        if (dictionary && is_document_timestamp(*dictionary) && dictionary->contains_key("ByteRange"))
            found.push_back({number, generation});
    }
}

}  // namespace

std::vector<cos::ObjectId> find_document_timestamps(const cos::Document& document,
                                                    const std::vector<std::uint32_t>& numbers, bool& all_read,
                                                    const LoadedObjects* loaded) {
    const std::size_t slices = std::clamp<std::size_t>(numbers.size() / kScanSlice, 1, kScanSlices);
    std::vector<std::vector<cos::ObjectId>> found(slices);
    // Plain flags, not vector<bool>: each slice writes its own from its own thread.
    std::vector<char> read(slices, 1);
    const std::span<const std::uint32_t> all(numbers);
    // Each object is read once: past the document's object cache, which the walks
    // beside this one use.
    cos::ReaderStreamCache streams;
    base::run_beside(slices, [&](std::size_t slice) {
        const std::size_t begin = numbers.size() * slice / slices;
        const std::size_t end = numbers.size() * (slice + 1) / slices;
        bool slice_read = true;
        scan_for_document_timestamps(document, all.subspan(begin, end - begin), streams, loaded, found[slice],
                                     slice_read);
        read[slice] = slice_read ? 1 : 0;
    });
    std::vector<cos::ObjectId> joined;
    for (std::size_t slice = 0; slice < slices; ++slice) {
        joined.insert(joined.end(), found[slice].begin(), found[slice].end());
        if (!read[slice]) all_read = false;
    }
    return joined;
}

std::optional<cos::Dictionary> docmdp_transform(const cos::Document& document, const cos::Object& reference) {
    const cos::ObjectRef resolved = document.resolve(reference);
    const cos::Dictionary* dictionary = resolved ? resolved->as_dictionary() : nullptr;
    if (!dictionary || dictionary->get_name("TransformMethod") != "DocMDP") return std::nullopt;
    return *dictionary;
}

std::optional<base::ByteVec> decode_hex_text(base::ByteView text) {
    base::ByteVec bytes;
    bytes.reserve((text.size() + 1) / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = base::hex_digit_value(static_cast<char>(text[i]));
        const int low = i + 1 < text.size() ? base::hex_digit_value(static_cast<char>(text[i + 1])) : 0;
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<base::Byte>(high << 4 | low));
    }
    return bytes;
}

std::vector<base::ByteView> fingerprint_windows(base::ByteView file) {
    const std::uint64_t length = file.size();
    const std::uint64_t spread = length > kFingerprintWindowBytes ? length - kFingerprintWindowBytes : 0;
    std::vector<base::ByteView> windows;
    windows.reserve(kFingerprintWindows);
    for (std::uint64_t i = 0; i < kFingerprintWindows; ++i) {
        const std::uint64_t start = i * spread / (kFingerprintWindows - 1);
        const std::uint64_t end = std::min<std::uint64_t>(start + kFingerprintWindowBytes, length);
        windows.push_back(file.subspan(start, end - start));
    }
    return windows;
}

base::ByteVec document_fingerprint(base::ByteView file) {
    std::vector<base::ByteView> parts = fingerprint_windows(file);
    base::Byte length[8];
    for (std::size_t i = 0; i < 8; ++i) length[i] = static_cast<base::Byte>(std::uint64_t{file.size()} >> (56 - 8 * i));
    parts.push_back(base::ByteView(length, 8));
    return DigestAlgorithm(DigestAlgorithm::Sha256).digest(std::span<const base::ByteView>(parts));
}

std::vector<ReportLine> report_lines(const std::vector<std::string_view>& templates) {
    std::vector<ReportLine> lines;
    lines.reserve(templates.size());
    for (const std::string_view text : templates) lines.emplace_back(std::string(text), ValidationMessage(text));
    return lines;
}

std::vector<ResolvedDictionary> resolved_dictionaries(const cos::Document& document, const cos::Array& elements) {
    std::vector<ResolvedDictionary> found;
    for (const cos::Object& element : elements) {
        const cos::ObjectRef resolved = document.resolve(element);
        const cos::Dictionary* dictionary = resolved ? resolved->as_dictionary() : nullptr;
        if (dictionary) found.push_back({element.as_reference(), *dictionary});
    }
    return found;
}

std::vector<cos::ObjectId> ids_not_in(const std::vector<cos::ObjectId>& ids, const std::vector<std::uint32_t>& sorted) {
    std::vector<cos::ObjectId> kept;
    for (const cos::ObjectId& id : ids)
        if (!std::ranges::binary_search(sorted, id.number)) kept.push_back(id);
    return kept;
}

}  // namespace zantorel::sign
