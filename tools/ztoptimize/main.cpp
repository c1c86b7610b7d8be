// ztoptimize: runs the optimiser over a PDF file and writes the smaller copy: the
// images the pages draw are downsampled and recompressed, optional entries, broken
// links and unreferenced destinations removed, duplicate objects merged and only
// the reachable objects written. The optimiser's report is printed. `audit` prints
// how the file's bytes are spent, one row per category.
//   ztoptimize run IN OUT [--options FILE] [--json]
//   ztoptimize audit IN [--json]
// FILE is a JSON object with any of the option fields; the others keep their defaults.
#include <cstdio>
#include <string>
#include <vector>

#include "zantorel/base/json.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/optimize/audit.hpp"
#include "zantorel/optimize/optimize.hpp"
#include "zantorel/organize/dedupe.hpp"

namespace {

namespace cos = zantorel::cos;
namespace base = zantorel::base;
namespace optimize = zantorel::optimize;

constexpr int kFailed = 1;
constexpr int kUsage = 2;

int usage() {
    std::fputs("usage: ztoptimize run IN OUT [--options FILE] [--json]\n"
               "       ztoptimize audit IN [--json]\n",
               stderr);
    return kUsage;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "ztoptimize: %s\n", message.c_str());
    return kFailed;
}

std::expected<void, std::string> read_group(const base::Json& json, optimize::ImageGroupOptions& group,
                                            const std::string& where) {
    if (!json.is_object()) return std::unexpected(where + " must be an object");
    for (const auto& [key, value] : json.items()) {
        if (key == "target_ppi" && value.is_number()) group.target_ppi = value.get<double>();
        else if (key == "threshold_ppi" && value.is_number()) group.threshold_ppi = value.get<double>();
        else if (key == "quality" && value.is_number_unsigned() && value.get<std::uint64_t>() <= 255)
            group.quality = static_cast<std::uint8_t>(value.get<std::uint64_t>());
        else if (key == "downsample" && value.is_boolean()) group.downsample = value.get<bool>();
        else if (key == "compression" && value == "jpeg") group.compression = optimize::ImageCompression::Jpeg;
        else if (key == "compression" && value == "zip") group.compression = optimize::ImageCompression::Zip;
        else if (key == "compression" && value == "retain")
            group.compression = optimize::ImageCompression::RetainExisting;
        else return std::unexpected(where + "." + key + ": not an option or not a valid value");
    }
    return {};
}

std::expected<optimize::OptimizeOptions, std::string> read_options(const std::string& path) {
    optimize::OptimizeOptions options;
    auto bytes = base::read_file(path);
    if (!bytes) return std::unexpected(bytes.error());
    auto json = base::parse_json(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!json) return std::unexpected(path + ": " + json.error());
    if (!json->is_object()) return std::unexpected(path + ": the options must be a JSON object");
    std::pair<const char*, bool*> switches[] = {
        {"discard_thumbnails", &options.discard_thumbnails},
        {"discard_alternates", &options.discard_alternates},
        {"discard_tags", &options.discard_tags},
        {"discard_print_settings", &options.discard_print_settings},
        {"encode_unencoded_streams", &options.encode_unencoded_streams},
        {"remove_invalid_links", &options.remove_invalid_links},
        {"remove_unreferenced_dests", &options.remove_unreferenced_dests},
    };
    for (const auto& [key, value] : json->items()) {
        if (key == "color_images" || key == "gray_images") {
            auto& group = key == "color_images" ? options.color_images : options.gray_images;
            if (auto read = read_group(value, group, key); !read) return std::unexpected(path + ": " + read.error());
            continue;
        }
        bool known = false;
        for (auto& [name, field] : switches) {
            if (key != name || !value.is_boolean()) continue;
            *field = value.get<bool>();
            known = true;
        }
        if (!known) return std::unexpected(path + ": " + key + ": not an option or not a valid value");
    }
    return options;
}

base::Json report_json(const optimize::OptimizeReport& r, std::uint64_t size_before, std::uint64_t size_after,
                       std::uint64_t merged) {
    base::Json out;
    out["images_examined"] = r.images_examined;
    out["images_downsampled"] = r.images_downsampled;
    out["images_recompressed"] = r.images_recompressed;
    out["image_bytes_before"] = r.image_bytes_before;
    out["image_bytes_after"] = r.image_bytes_after;
    out["thumbnails_removed"] = r.thumbnails_removed;
    out["alternates_removed"] = r.alternates_removed;
    out["print_settings_removed"] = r.print_settings_removed;
    out["streams_recompressed"] = r.streams_recompressed;
    out["links_removed"] = r.links_removed;
    out["bookmarks_removed"] = r.bookmarks_removed;
    out["destinations_removed"] = r.destinations_removed;
    out["unused_xobjects_removed"] = r.unused_xobjects_removed;
    out["tags_removed"] = r.tags_removed;
    out["duplicates_merged"] = merged;
    out["size_before"] = size_before;
    out["size_after"] = size_after;
    return out;
}

int run(const std::vector<std::string>& args) {
    if (args.size() < 2) return usage();
    const std::string& in_path = args[0];
    const std::string& out_path = args[1];
    optimize::OptimizeOptions options;
    bool json = false;
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--json") {
            json = true;
        } else if (args[i] == "--options" && i + 1 < args.size()) {
            auto read = read_options(args[++i]);
            if (!read) return fail(read.error());
            options = *read;
        } else {
            return usage();
        }
    }
    auto bytes = base::read_file(in_path);
    if (!bytes) return fail(bytes.error());
    const std::uint64_t size_before = bytes->size();
    auto doc = cos::Document::open(base::SharedBytes(std::move(*bytes)), std::nullopt);
    if (!doc) return fail(in_path + ": " + doc.error().message());
    // What opening repaired is said, so that a copy of a damaged file is no surprise.
    for (const std::string& warning : doc->warnings())
        std::fprintf(stderr, "ztoptimize: %s: %s\n", in_path.c_str(), warning.c_str());
    auto report = optimize::optimize_document(*doc, options, [](const optimize::OptimizeProgress&) { return true; });
    if (!report) return fail("couldn't optimize " + in_path + ": " + report.error().message());
    const std::uint64_t merged =
        zantorel::organize::merge_duplicate_resources(*doc, zantorel::organize::all_object_ids(*doc), false);
    doc->require_full_rewrite();
    auto written = cos::write_full(*doc, cos::SaveOptions::defaults());
    if (!written) return fail(out_path + ": " + written.error().message());
    if (auto saved = base::write_file_atomic(out_path, *written); !saved) return fail(saved.error());
    const auto out = report_json(*report, size_before, written->size(), merged);
    if (json) {
        std::puts(base::write_json(out).c_str());
        return 0;
    }
    for (const auto& [key, value] : out.items()) std::printf("%s: %s\n", key.c_str(), value.dump().c_str());
    return 0;
}

int audit(const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != "--json")) return usage();
    auto bytes = base::read_file(args[0]);
    if (!bytes) return fail(bytes.error());
    const std::uint64_t size = bytes->size();
    auto doc = cos::Document::open(base::SharedBytes(std::move(*bytes)), std::nullopt);
    if (!doc) return fail(args[0] + ": " + doc.error().message());
    const auto rows = optimize::audit_space(*doc, size);
    if (args.size() == 2) {
        base::Json out = base::Json::array();
        for (const auto& row : rows)
            out.push_back({{"category", optimize::label(row.category)}, {"bytes", row.bytes}, {"percent", row.percent}});
        std::puts(base::write_json(out).c_str());
        return 0;
    }
    for (const auto& row : rows)
        std::printf("%-26s %12llu %7.2f%%\n", std::string(optimize::label(row.category)).c_str(),
                    static_cast<unsigned long long>(row.bytes), row.percent);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    const std::string command = args.front();
    args.erase(args.begin());
    if (command == "run") return run(args);
    if (command == "audit") return audit(args);
    return usage();
}
