// ztprint: the print-ready PDF of a document, the same file read back as the print
// back end reads it, and printing it through CUPS.
//
//   ztprint ready IN OUT [options]   writes the print-ready PDF of IN
//   ztprint read FILE                its sheets: boxes and rotations, object_count,
//                                    newest_is_stream, or the back end's message
//   ztprint printers                 the printers, the default one, two-sided or not
//   ztprint send FILE [options]      prints a print-ready PDF as one job
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tavrin/print/job/printers.hpp"
#include "tavrin/print/sheets/reader.hpp"
#include "args.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/organize/labels.hpp"
#include "zantorel/print/document.hpp"
#include "zantorel/print/printing.hpp"

using namespace zantorel;

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

int usage() {
    std::fputs(
        "usage: ztprint ready IN OUT [options]\n"
        "       ztprint read FILE\n"
        "       ztprint printers\n"
        "       ztprint send FILE [--printer P] [--copies N] [--fit]\n"
        "options of ready:\n"
        "  --pages RANGE         pages to print (\"1-3, 7\", \"ii-2\", \"5-\"); every page when absent\n"
        "  --labels              match the range against the document's page labels\n"
        "  --subset all|odd|even --reverse\n"
        "  --layout LAYOUT       fit (default), actual, shrink, scale:PERCENT,\n"
        "                        multiple:N[:ORDER][:borders][:no-rotate] with ORDER horizontal,\n"
        "                          horizontal-reversed, vertical, vertical-reversed or cut-and-stack,\n"
        "                        booklet[:both|front|back][:right], poster:PERCENT[:OVERLAP][:marks]\n"
        "  --paper NAME|WxH      a named paper (\"A4\", \"US Letter\", ...) or width x height in points\n"
        "  --orientation auto|portrait|landscape\n"
        "  --content document|markups|stamps|forms\n"
        "  --password P\n"
        "options of send (FILE is a print-ready PDF, as ready writes it):\n"
        "  --printer P           the printer (ztprint printers lists them); the default printer when absent\n"
        "  --copies N            copies, collated (1 when absent)\n"
        "  --fit                 fit the sheets onto the printer's paper when it has none of their size\n",
        stderr);
    return kUsage;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "ztprint: %s\n", message.c_str());
    return kFailed;
}

struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    bool has(const std::string& flag) const { return options.count(flag) != 0; }
    std::optional<std::string> option(const std::string& name) const {
        auto it = options.find(name);
        return it == options.end() ? std::nullopt : std::optional(it->second);
    }
};

// The arguments after the command, with the options it takes.
std::optional<Args> parse_args(int argc, char** argv, const std::vector<std::string>& with_value,
                               const std::vector<std::string>& flags) {
    Args args;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::string name = arg.starts_with("--") ? arg.substr(2) : std::string();
        if (std::find(flags.begin(), flags.end(), name) != flags.end()) {
            args.options[name] = "";
        } else if (std::find(with_value.begin(), with_value.end(), name) != with_value.end()) {
            if (i + 1 >= argc) return std::nullopt;
            args.options[name] = argv[++i];
        } else if (!name.empty()) {
            return std::nullopt;
        } else {
            args.positional.push_back(arg);
        }
    }
    return args;
}

// A size or percentage of the command line: a number above 0.
std::optional<double> number(std::string_view text) {
    const std::optional<double> value = zantorel::tools::parse_value<double>(text);
    if (!value || !(*value > 0)) return std::nullopt;
    return value;
}

std::optional<print::PageOrder> page_order(std::string_view word) {
    if (word == "horizontal") return print::PageOrder::Horizontal;
    if (word == "horizontal-reversed") return print::PageOrder::HorizontalReversed;
    if (word == "vertical") return print::PageOrder::Vertical;
    if (word == "vertical-reversed") return print::PageOrder::VerticalReversed;
    if (word == "cut-and-stack") return print::PageOrder::CutAndStack;
    return std::nullopt;
}

std::optional<print::SheetLayout> parse_layout(std::string_view text) {
    const std::vector<std::string_view> parts = base::split_at_any(text, ":");
    const std::string_view kind = parts[0];
    if (parts.size() == 1 && kind == "fit") return print::SheetLayout{print::SizeLayout{print::Scaling::Fit}};
    if (parts.size() == 1 && kind == "actual") return print::SheetLayout{print::SizeLayout{print::Scaling::ActualSize}};
    if (parts.size() == 1 && kind == "shrink")
        return print::SheetLayout{print::SizeLayout{print::Scaling::ShrinkOversized}};
    if (parts.size() == 2 && kind == "scale") {
        const auto percent = number(parts[1]);
        if (!percent) return std::nullopt;
        return print::SheetLayout{print::SizeLayout{print::Scaling::Custom, *percent}};
    }
    if (parts.size() >= 2 && kind == "multiple") {
        const auto n = zantorel::tools::parse_value<std::uint64_t>(parts[1]);
        if (!n) return std::nullopt;
        print::SheetLayout layout = print::pages_per_sheet_layout(*n);
        auto& multiple = std::get<print::MultipleLayout>(layout.value);
        for (std::size_t i = 2; i < parts.size(); ++i) {
            if (parts[i] == "borders") multiple.borders = true;
            else if (parts[i] == "no-rotate") multiple.auto_rotate = false;
            else if (const auto order = page_order(parts[i])) multiple.order = *order;
            else return std::nullopt;
        }
        return layout;
    }
    if (kind == "booklet") {
        print::BookletLayout booklet;
        for (std::size_t i = 1; i < parts.size(); ++i) {
            if (parts[i] == "both") booklet.subset = print::BookletSubset::BothSides;
            else if (parts[i] == "front") booklet.subset = print::BookletSubset::FrontOnly;
            else if (parts[i] == "back") booklet.subset = print::BookletSubset::BackOnly;
            else if (parts[i] == "right") booklet.bind_right = true;
            else return std::nullopt;
        }
        return print::SheetLayout{booklet};
    }
    if (parts.size() >= 2 && kind == "poster") {
        print::PosterLayout poster;
        const auto percent = number(parts[1]);
        if (!percent) return std::nullopt;
        poster.tile_percent = *percent;
        for (std::size_t i = 2; i < parts.size(); ++i) {
            if (parts[i] == "marks") poster.cut_marks = true;
            else if (const auto overlap = zantorel::tools::parse_value<double>(parts[i]); overlap && *overlap >= 0 && i == 2)
                poster.overlap = *overlap;
            else return std::nullopt;
        }
        return print::SheetLayout{poster};
    }
    return std::nullopt;
}

std::optional<std::pair<double, double>> parse_paper(std::string_view text) {
    for (const print::PaperSize& paper : print::PAPER_SIZES)
        if (base::ascii_lower(paper.name) == base::ascii_lower(text)) return std::pair{paper.width, paper.height};
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const auto w = number(text.substr(0, x)), h = number(text.substr(x + 1));
    if (!w || !h) return std::nullopt;
    return std::pair{*w, *h};
}

template <class T>
std::optional<T> choice(const std::optional<std::string>& value, const std::vector<std::pair<std::string, T>>& table,
                        T fallback) {
    if (!value) return fallback;
    for (const auto& [word, v] : table)
        if (word == *value) return v;
    return std::nullopt;
}

int run_ready(const Args& args) {
    if (args.positional.size() != 2) return usage();
    const auto subset = choice<print::PageSubset>(
        args.option("subset"),
        {{"all", print::PageSubset::All}, {"odd", print::PageSubset::Odd}, {"even", print::PageSubset::Even}},
        print::PageSubset::All);
    const auto orientation = choice<print::Orientation>(args.option("orientation"),
                                                        {{"auto", print::Orientation::Auto},
                                                         {"portrait", print::Orientation::Portrait},
                                                         {"landscape", print::Orientation::Landscape}},
                                                        print::Orientation::Auto);
    const auto content = choice<print::CommentsAndForms>(args.option("content"),
                                                         {{"document", print::CommentsAndForms::DocumentOnly},
                                                          {"markups", print::CommentsAndForms::DocumentAndMarkups},
                                                          {"stamps", print::CommentsAndForms::DocumentAndStamps},
                                                          {"forms", print::CommentsAndForms::FormFieldsOnly}},
                                                         print::CommentsAndForms::DocumentOnly);
    const auto layout = args.option("layout") ? parse_layout(*args.option("layout"))
                                              : std::optional(print::SheetLayout{print::SizeLayout{}});
    const auto paper = args.option("paper") ? parse_paper(*args.option("paper"))
                                            : std::optional(std::pair{print::PAPER_SIZES[0].width,
                                                                      print::PAPER_SIZES[0].height});
    if (!subset || !orientation || !content || !layout || !paper) return usage();

    const std::string& in = args.positional[0];
    auto bytes = base::read_file(in);
    if (!bytes) return fail(bytes.error());
    auto doc = cos::Document::open(base::SharedBytes(std::move(*bytes)), args.option("password"));
    if (!doc) return fail(in + ": " + doc.error().message());

    print::PageLabels labels;
    if (args.has("labels")) {
        auto texts = organize::page_label_texts(*doc);
        if (!texts) return fail(in + ": " + texts.error().message());
        labels = std::move(*texts);
    }
    const std::uint64_t page_count = content::list_pages(*doc).size();
    const auto range = args.option("pages");
    auto pages = print::parse_page_range(page_count, range ? std::optional<std::string_view>(*range) : std::nullopt,
                                         labels, *subset, args.has("reverse"));
    if (!pages) return fail(pages.error().message());

    print::PrintOptions options;
    options.pages = std::move(*pages);
    options.layout = *layout;
    options.paper = *paper;
    options.orientation = *orientation;
    options.annotations = *content;
    auto ready = print::build_print_document(*doc, options);
    if (!ready) return fail(ready.error().message());
    if (auto written = base::write_file_atomic(args.positional[1], *ready); !written) return fail(written.error());
    std::printf("wrote %s (%zu bytes)\n", args.positional[1].c_str(), ready->size());
    return 0;
}

int run_read(const Args& args) {
    if (args.positional.size() != 1 || !args.options.empty()) return usage();
    auto bytes = base::read_file(args.positional[0]);
    if (!bytes) return fail(bytes.error());
    const auto pdf = tavrin::print::read_print_ready_pdf(base::SharedBytes(std::move(*bytes)));
    if (!pdf) return fail(pdf.error());
    std::printf("sheets %zu\nobject_count %u\nnewest_is_stream %s\n", pdf->pages.size(), pdf->object_count,
                pdf->newest_is_stream ? "yes" : "no");
    for (std::size_t i = 0; i < pdf->pages.size(); ++i) {
        const tavrin::print::ReadyPage& page = pdf->pages[i];
        using tavrin::print::format_number;
        std::printf("sheet %zu: box %s %s %s %s rotate %u\n", i + 1, format_number(page.box.x0).c_str(),
                    format_number(page.box.y0).c_str(), format_number(page.box.x1).c_str(),
                    format_number(page.box.y1).c_str(), page.rotation);
    }
    return 0;
}

int run_printers(const Args& args) {
    if (!args.positional.empty() || !args.options.empty()) return usage();
    const auto printers = tavrin::print::list_printers(tavrin::print::system_print_service());
    if (printers.empty()) std::printf("no printers\n");
    for (const tavrin::print::PrinterEntry& printer : printers)
        std::printf("%s%s, two-sided: %s\n", printer.name.c_str(), printer.is_default ? " (default)" : "",
                    printer.two_sided ? (*printer.two_sided ? "yes" : "no") : "unknown");
    return 0;
}

int run_send(const Args& args) {
    if (args.positional.size() != 1) return usage();
    print::PrintJobSettings settings;
    settings.printer = args.option("printer");
    if (const auto copies = args.option("copies")) {
        const auto n = zantorel::tools::parse_bounded<std::uint32_t>(*copies, 1, 999);
        if (!n) return usage();
        settings.copies = *n;
    }
    settings.fit_to_paper = args.has("fit");
    const std::filesystem::path file = args.positional[0];
    settings.document_name = file.filename().string();
    auto bytes = base::read_file(file);
    if (!bytes) return fail(bytes.error());
    const auto sent = print::send_to_printer(base::SharedBytes(std::move(*bytes)), settings);
    if (!sent) return fail(sent.error().message());
    std::printf("%s\n", sent->c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    std::vector<std::string> with_value, flags;
    if (command == "ready") {
        with_value = {"pages", "subset", "layout", "paper", "orientation", "content", "password"};
        flags = {"labels", "reverse"};
    } else if (command == "send") {
        with_value = {"printer", "copies"};
        flags = {"fit"};
    }
    const auto args = parse_args(argc, argv, with_value, flags);
    if (!args) return usage();
    if (command == "ready") return run_ready(*args);
    if (command == "read") return run_read(*args);
    if (command == "printers") return run_printers(*args);
    if (command == "send") return run_send(*args);
    return usage();
}
