// ztpdfa: the PDF/A library from the command line.
//
//   ztpdfa check FILE 2b|3b        the report: one finding a line, page (from 1) or "-",
//                                  clause, "fixable" or "not fixable", message
//   ztpdfa convert IN 2b|3b OUT    the changes, the findings that remain, and OUT saved
//                                  in full with today's ModDate in Info and metadata
//   ztpdfa claims FILE             the declared conformance and output intents
//   ztpdfa icc OUT                 the built-in sRGB profile
//
// Every command that reads a file takes --password P. The exit status of check and
// convert is 0 whether or not findings remain; 2 is a usage error, 3 a failure.
#include <cstdio>
#include <ctime>
#include <expected>
#include <string>
#include <string_view>

#include "args.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/organize/xmp.hpp"
#include "zantorel/preflight/claims.hpp"
#include "zantorel/preflight/convert.hpp"
#include "zantorel/preflight/icc.hpp"
#include "zantorel/preflight/report.hpp"

namespace {

namespace cos = zantorel::cos;
namespace preflight = zantorel::preflight;
namespace base = zantorel::base;

constexpr int kUsage = 2;
constexpr int kFailed = 3;

int usage() {
    std::fputs(
        "usage: ztpdfa check FILE 2b|3b\n"
        "       ztpdfa convert IN 2b|3b OUT\n"
        "       ztpdfa claims FILE\n"
        "       ztpdfa icc OUT\n"
        "  commands that read a file take --password P\n",
        stderr);
    return kUsage;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "ztpdfa: %s\n", message.c_str());
    return kFailed;
}

std::optional<preflight::PdfaLevel> level_of(std::string_view word) {
    if (word == "2b") return preflight::PdfaLevel::A2b;
    if (word == "3b") return preflight::PdfaLevel::A3b;
    return std::nullopt;
}

std::expected<cos::Document, std::string> open_document(const std::string& path, const std::optional<std::string>& password) {
    auto bytes = base::read_file(path);
    if (!bytes) return std::unexpected(bytes.error());
    auto doc = cos::Document::open(base::SharedBytes(std::move(*bytes)), password);
    if (!doc) return std::unexpected(path + ": " + doc.error().message());
    return std::move(*doc);
}

void print_findings(const std::vector<preflight::PdfaFinding>& findings) {
    for (const preflight::PdfaFinding& f : findings)
        std::printf("%s\t%s\t%s\t%s\n", f.page ? std::to_string(*f.page + 1).c_str() : "-", f.clause.c_str(),
                    f.fixable ? "fixable" : "not fixable", f.message.c_str());
}

int check(const cos::Document& doc, preflight::PdfaLevel level) {
    print_findings(preflight::check_pdfa(doc, level));
    return 0;
}

// Saved as the program saves: today's date as Info's ModDate and the packet's
// xmp:ModifyDate alike.
int convert(cos::Document doc, preflight::PdfaLevel level, const std::string& out) {
    if (auto refusal = preflight::conversion_refusal(doc)) return fail(*refusal);
    auto converted = preflight::convert_to_pdfa(doc, level);
    if (!converted) return fail(converted.error().message());
    for (const std::string& change : converted->changes) std::printf("change\t%s\n", change.c_str());
    print_findings(converted->remaining);
    cos::SaveOptions options;
    options.mod_date = cos::format_pdf_date(static_cast<std::int64_t>(std::time(nullptr)));
    zantorel::organize::sync_xmp_modify_date(doc, *options.mod_date);
    auto bytes = cos::write_full(doc, options);
    if (!bytes) return fail(bytes.error().message());
    if (auto written = base::write_file_atomic(out, *bytes); !written) return fail(written.error());
    return 0;
}

int claims(const cos::Document& doc) {
    const preflight::ConformanceClaims claims = preflight::read_conformance_claims(doc);
    if (claims.pdfa) std::printf("pdfa\t%u\t%s\n", unsigned(claims.pdfa->part), claims.pdfa->conformance.c_str());
    if (claims.pdfua_part) std::printf("pdfua\t%u\n", unsigned(*claims.pdfua_part));
    for (const std::string& intent : claims.output_intents) std::printf("intent\t%s\n", intent.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string_view command = argv[1];
    static constexpr std::string_view kOptions[] = {"password"};
    const auto args = zantorel::tools::parse_args(argc, argv, 2, kOptions);
    if (!args) return usage();
    const std::vector<std::string>& words = args->positional;
    if (command == "icc") {
        if (words.size() != 1) return usage();
        const std::vector<std::uint8_t> profile = preflight::build_srgb_profile();
        if (auto written = base::write_file_atomic(words[0], base::ByteView(profile)); !written) return fail(written.error());
        return 0;
    }
    const std::size_t wanted = command == "check" ? 2 : command == "convert" ? 3 : command == "claims" ? 1 : 0;
    if (wanted == 0 || words.size() != wanted) return usage();
    std::optional<preflight::PdfaLevel> level;
    if (wanted >= 2 && !(level = level_of(words[1]))) return usage();
    auto doc = open_document(words[0], args->option("password"));
    if (!doc) return fail(doc.error());
    if (command == "check") return check(*doc, *level);
    if (command == "convert") return convert(std::move(*doc), *level, words[2]);
    return claims(*doc);
}
