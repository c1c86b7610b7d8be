// The optimiser run: the image stage, the clean-up steps behind their switches and
// the re-encoding of streams stored without compression, in that order.
#include <limits>

#include "zantorel/optimize/cleanup.hpp"
#include "zantorel/annot/pages.hpp"
#include "zantorel/cos/writer.hpp"
#include "zantorel/optimize/images.hpp"
#include "zantorel/optimize/optimize.hpp"

namespace zantorel::optimize {

namespace {

// Streams shorter than this are not worth compressing.
constexpr std::size_t kMinCompressedStream = 64;

std::optional<std::uint64_t> serialized_stream_size(const cos::Stream& stream) {
    const std::uint64_t length = stream.raw_data().size();
    if (length > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    cos::Dictionary dict = stream.dict;
    dict.set("Length", cos::Object::from_i64(static_cast<std::int64_t>(length)));
    base::ByteVec written;
    cos::write_object(cos::Object::from_dictionary(std::move(dict)), written);
    if (written.size() > std::numeric_limits<std::uint64_t>::max() - length) return std::nullopt;
    return written.size() + length;
}

// The stream without its leading ASCII layer when that makes it smaller.
std::optional<cos::Stream> strip_ascii_filter(const cos::Stream& stream) {
    const cos::Dictionary& dict = stream.dict;
    if (dict.contains_key("DecodeParms")) return std::nullopt;
    if (dict.get_name("Type") == "ObjStm" || dict.get_name("Subtype") == "Image") return std::nullopt;
    const cos::Object* filter = dict.get("Filter");
    const cos::Array* names = filter ? filter->as_array() : nullptr;
    if (!names || names->size() < 2) return std::nullopt;
    const auto listed = cos::array_names(*names);
    if (listed.size() != names->size()) return std::nullopt;
    if (listed[0] != "ASCIIHexDecode" && listed[0] != "ASCII85Decode") return std::nullopt;
    for (std::size_t i = 1; i < listed.size(); ++i)
        if (listed[i] == "Crypt") return std::nullopt;
    auto decoded = stream.decode_first_filter_strict(stream.raw_data().size());
    if (!decoded) return std::nullopt;
    cos::Dictionary copy = dict;
    copy.remove("Length");
    cos::Array rest;
    for (std::size_t i = 1; i < listed.size(); ++i) rest.push_back(cos::Object::name(listed[i]));
    copy.set("Filter", cos::Object::array(std::move(rest)));
    auto stripped = cos::Stream::make(std::move(copy), std::move(*decoded));
    const auto old_size = serialized_stream_size(stream);
    const auto new_size = serialized_stream_size(stripped);
    if (!old_size || !new_size || *new_size >= *old_size) return std::nullopt;
    return stripped;
}

std::optional<cos::Stream> reencoded_stream(const cos::Stream& stream) {
    const auto type = stream.dict.get_name("Type");
    if (type == "Metadata" || type == "XRef") return std::nullopt;
    const auto data = stream.raw_data();
    if (data.size() < kMinCompressedStream) return std::nullopt;
    if (stream.dict.contains_key("Filter")) return strip_ascii_filter(stream);
    cos::Dictionary copy = stream.dict;
    copy.remove("Length");
    auto flate = cos::Stream::new_flate(std::move(copy), data);
    if (flate.raw_data().size() >= data.size()) return std::nullopt;
    return flate;
}

// Asks whether the run is still wanted: before every stream, and every so many
// other objects of a loop over all of them.
constexpr std::uint64_t kObjectsBetweenChecks = 1024;

bool still_wanted(const ProgressFn& progress) { return progress(OptimizeProgress{1, 0, 1, true}); }

OptimizeResult<std::uint64_t> reencode_streams(cos::Document& doc, const ProgressFn& progress) {
    std::uint64_t count = 0;
    std::uint64_t seen = 0;
    for (const std::uint32_t number : doc.object_numbers()) {
        auto object = doc.get_object(number);
        const auto* stream = object->as_stream();
        if (!stream) {
            if (++seen % kObjectsBetweenChecks == 0 && !still_wanted(progress))
                return std::unexpected(OptimizeError::cancelled());
            continue;
        }
        if (!still_wanted(progress)) return std::unexpected(OptimizeError::cancelled());
        auto replacement = reencoded_stream(*stream);
        if (!replacement) continue;
        doc.set_object(number, doc.generation(number), cos::Object::stream(std::move(*replacement)));
        ++count;
    }
    return count;
}

OptimizeResult<std::uint64_t> discard_alternates(cos::Document& doc, const ProgressFn& progress) {
    std::uint64_t count = 0;
    std::uint64_t seen = 0;
    for (const std::uint32_t number : doc.object_numbers()) {
        if (++seen % kObjectsBetweenChecks == 0 && !still_wanted(progress))
            return std::unexpected(OptimizeError::cancelled());
        auto object = doc.get_object(number);
        const auto* stream = object->as_stream();
        if (!stream || stream->dict.get_name("Subtype") != "Image" || !stream->dict.contains_key("Alternates"))
            continue;
        cos::Stream copy = *stream;
        copy.dict.remove("Alternates");
        doc.set_object(number, doc.generation(number), cos::Object::stream(std::move(copy)));
        ++count;
    }
    return count;
}

bool page_has(const cos::Document& doc, cos::ObjectId page, std::string_view key) {
    auto object = doc.get_object(page.number);
    const auto* dict = object->as_dictionary();
    return dict && dict->contains_key(key);
}

OptimizeResult<void> discard_tags(cos::Document& doc, cos::ObjectId catalog, const std::vector<cos::ObjectId>& pages,
                                  OptimizeReport& report) {
    auto object = doc.get_object(catalog.number);
    const auto* dict = object->as_dictionary();
    if (!dict || !dict->contains_key("StructTreeRoot")) return {};
    if (auto removed = remove_structure_tree(doc, catalog); !removed) return removed;
    for (const auto& page : pages)
        if (page_has(doc, page, "StructParents"))
            if (auto removed = remove_struct_parents(doc, page); !removed) return removed;
    report.tags_removed = true;
    return {};
}

OptimizeResult<void> discard_print_settings(cos::Document& doc, cos::ObjectId catalog, OptimizeReport& report) {
    auto object = doc.get_object(catalog.number);
    const auto* dict = object->as_dictionary();
    const cos::Object* prefs = dict ? dict->get("ViewerPreferences") : nullptr;
    if (!prefs) return {};
    OptimizeResult<std::uint64_t> removed = 0;
    if (prefs->as_dictionary()) removed = remove_print_settings_in_catalog(doc, catalog);
    else if (const auto id = prefs->as_reference()) removed = remove_print_settings_in_object(doc, *id);
    if (!removed) return std::unexpected(removed.error());
    report.print_settings_removed += *removed;
    return {};
}

OptimizeResult<void> run_cleanups(cos::Document& doc, const OptimizeOptions& options,
                                  const std::vector<cos::ObjectId>& pages, const ProgressFn& progress,
                                  OptimizeReport& report) {
    auto unused = remove_unused_xobjects(doc, pages, progress);
    if (!unused) return std::unexpected(unused.error());
    report.unused_xobjects_removed = *unused;
    if (options.discard_thumbnails) {
        for (const auto& page : pages) {
            if (!page_has(doc, page, "Thumb")) continue;
            if (auto removed = remove_page_thumbnail(doc, page); !removed) return removed;
            ++report.thumbnails_removed;
        }
    }
    if (options.discard_alternates) {
        auto removed = discard_alternates(doc, progress);
        if (!removed) return std::unexpected(removed.error());
        report.alternates_removed = *removed;
    }
    if (const auto catalog = doc.catalog_id()) {
        if (options.discard_tags)
            if (auto done = discard_tags(doc, *catalog, pages, report); !done) return done;
        if (options.discard_print_settings)
            if (auto done = discard_print_settings(doc, *catalog, report); !done) return done;
    }
    if (!still_wanted(progress)) return std::unexpected(OptimizeError::cancelled());
    if (options.remove_invalid_links) {
        auto removed = remove_broken_links(doc, pages);
        if (!removed) return std::unexpected(removed.error());
        report.links_removed = removed->links;
        report.bookmarks_removed = removed->bookmarks;
    }
    if (!still_wanted(progress)) return std::unexpected(OptimizeError::cancelled());
    if (options.remove_unreferenced_dests) {
        auto removed = remove_unreferenced_named_destinations(doc);
        if (!removed) return std::unexpected(removed.error());
        report.destinations_removed = *removed;
    }
    if (options.encode_unencoded_streams) {
        auto reencoded = reencode_streams(doc, progress);
        if (!reencoded) return std::unexpected(reencoded.error());
        report.streams_recompressed = *reencoded;
    }
    return {};
}

}  // namespace

std::string OptimizeError::message() const {
    switch (kind) {
        case Kind::NoPageTree: return "the document has no page tree";
        case Kind::Pdf: return pdf.message();
        case Kind::Cancelled: return "the optimization was cancelled";
        case Kind::MeasureTooLong:
            return "the pages draw their Forms inside each other too often to measure their images (more than " +
                   std::to_string(kMeasureStepBudget) + " steps and " + std::to_string(kMeasureStepsPerPage) +
                   " for each page)";
    }
    return {};
}

OptimizeResult<OptimizeReport> optimize_document(cos::Document& doc, const OptimizeOptions& options,
                                                 const ProgressFn& progress) {
    auto pages = annot::annot_page_ids(doc);
    if (!pages) return std::unexpected(OptimizeError::no_page_tree());
    OptimizeReport report;
    if (auto images = recompress_images(doc, *pages, options, report, progress); !images)
        return std::unexpected(images.error());
    if (!progress(OptimizeProgress{1, 0, 1})) return std::unexpected(OptimizeError::cancelled());
    if (auto cleaned = run_cleanups(doc, options, *pages, progress, report); !cleaned)
        return std::unexpected(cleaned.error());
    return report;
}

}  // namespace zantorel::optimize
