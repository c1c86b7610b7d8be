// ztxfdf: form data files from the command line.
//   ztxfdf export FILE FORMAT [--comments] [--no-fields] OUT
//       writes the document's field values (and comments) as xfdf, fdf, xml, csv or txt
//   ztxfdf import FILE DATA OUT
//       fills the document from a data file and saves the result
//   ztxfdf merge OUT DATA...
//       collects the field values of data files (FDF, XFDF, PDF forms) into one CSV file
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/base/atomic_write.hpp"
#include "zantorel/base/regular_file.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/xfdf/export.hpp"
#include "zantorel/xfdf/import.hpp"
#include "zantorel/xfdf/readers.hpp"

using namespace zantorel;

namespace {

// Data files and documents are read whole; anything larger is refused.
constexpr std::uint64_t kMaxFileBytes = 256ULL * 1024 * 1024;

int usage() {
    std::fputs("usage: ztxfdf export FILE FORMAT [--comments] [--no-fields] OUT\n"
               "       ztxfdf import FILE DATA OUT\n"
               "       ztxfdf merge OUT DATA...\n",
               stderr);
    return 2;
}

int fail(const std::string& text) {
    std::fprintf(stderr, "ztxfdf: %s\n", text.c_str());
    return 1;
}

std::expected<base::ByteVec, std::string> read_file(const std::string& path) {
    auto bytes = base::read_regular_file(path, kMaxFileBytes);
    if (!bytes) return std::unexpected(path + ": " + bytes.error().message());
    return std::move(*bytes);
}

int write_file(const std::string& path, base::ByteView bytes) {
    if (auto written = base::write_file_atomically(path, bytes); !written)
        return fail("couldn't write " + path + ": " + written.error().message());
    return 0;
}

int export_command(const std::vector<std::string>& args) {
    if (args.size() < 3) return usage();
    xfdf::ExportSwitches switches{false, true};
    for (std::size_t i = 2; i + 1 < args.size(); ++i) {
        if (args[i] == "--comments") switches.comments = true;
        else if (args[i] == "--no-fields") switches.fields = false;
        else return usage();
    }
    const auto format = xfdf::format_from_extension(args[1]);
    if (!format) return fail("unknown format " + args[1] + " (use xfdf, fdf, xml, csv or txt)");
    if (*format == xfdf::FormDataFormat::Xdp) return fail(std::string(xfdf::kXdpRefusal));
    auto bytes = read_file(args[0]);
    if (!bytes) return fail(bytes.error());
    auto doc = cos::Document::open_without_password(base::SharedBytes(std::move(*bytes)));
    if (!doc) return fail(args[0] + ": " + doc.error().message());
    const std::string name = std::filesystem::path(args[0]).filename().string();
    const base::ByteVec out = xfdf::export_form_data(*doc, *format, switches, name);
    return write_file(args.back(), out);
}

// The document with the data file's values and comments, saved when the import
// changed it; what was set and what failed on standard output.
int import_command(const std::vector<std::string>& args) {
    if (args.size() != 3) return usage();
    auto bytes = read_file(args[0]);
    if (!bytes) return fail(bytes.error());
    auto data = read_file(args[1]);
    if (!data) return fail(data.error());
    auto doc = cos::Document::open_without_password(base::SharedBytes(std::move(*bytes)));
    if (!doc) return fail(args[0] + ": " + doc.error().message());
    const auto summary = xfdf::import_form_data(*doc, base::as_chars(base::ByteView(*data)));
    if (!summary) return fail(summary.error().message());
    std::printf("annotations %llu\nfields %llu\n", static_cast<unsigned long long>(summary->annotations),
                static_cast<unsigned long long>(summary->fields));
    for (const std::string& name : summary->failed) std::printf("failed %s\n", name.c_str());
    auto saved = doc->save(cos::SaveOptions::defaults());
    if (!saved) return fail("couldn't save " + args[2] + ": " + saved.error().message());
    return write_file(args[2], *saved);
}

int merge_command(const std::vector<std::string>& args) {
    if (args.size() < 2) return usage();
    std::vector<std::vector<xfdf::FieldRecord>> files;
    for (std::size_t i = 1; i < args.size(); ++i) {
        auto bytes = read_file(args[i]);
        if (!bytes) return fail(bytes.error());
        auto records = xfdf::data_file_records(base::as_chars(base::ByteView(*bytes)));
        const std::string name = std::filesystem::path(args[i]).filename().string();
        if (!records) return fail(name + ": " + records.error().message());
        files.push_back(std::move(*records));
    }
    const std::string csv = xfdf::merge_spreadsheet(files);
    return write_file(args[0], base::as_bytes(std::string_view(csv)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string_view command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "export") return export_command(args);
    if (command == "merge") return merge_command(args);
    if (command == "import") return import_command(args);
    return usage();
}
