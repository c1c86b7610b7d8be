// ztcreate: tells what an input file is, and makes new documents the way the program
// does: one page per image (JPEGs turned upright first), US Letter pages of text, or
// blank pages. Each document is written in full to OUT.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "args.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/create/assembly.hpp"
#include "zantorel/create/images.hpp"
#include "zantorel/create/text.hpp"
#include "zantorel/engine/create_files.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/engine/input_kind.hpp"

namespace {

namespace base = zantorel::base;
namespace create = zantorel::create;
namespace engine = zantorel::engine;

constexpr int kFailed = 1;
constexpr int kUsage = 2;

int usage() {
    std::fputs(
        "usage: ztcreate kind FILE\n"
        "       ztcreate images OUT IMAGE... [--dpi N]\n"
        "       ztcreate text FILE OUT [--report]\n"
        "       ztcreate blank OUT [WIDTH HEIGHT [COUNT]]   (points; default one 612 x 792 page)\n",
        stderr);
    return kUsage;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "ztcreate: %s\n", message.c_str());
    return kFailed;
}


std::string file_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<base::SharedBytes> read(const std::string& path, std::string& error) {
    auto bytes = base::read_file(path);
    if (!bytes) {
        error = path + ": " + bytes.error();
        return std::nullopt;
    }
    return base::SharedBytes(std::move(*bytes));
}

int write(const std::string& path, const std::expected<base::SharedBytes, engine::EngineError>& bytes) {
    if (!bytes) return fail(bytes.error().message());
    if (auto written = base::write_file_atomic(path, bytes->view()); !written) return fail(path + ": " + written.error());
    return 0;
}

int kind(const std::vector<std::string>& args) {
    if (args.size() != 1) return usage();
    std::string error;
    const auto bytes = read(args[0], error);
    if (!bytes) return fail(error);
    const auto found = engine::detect_input_kind(file_name(args[0]), bytes->view());
    const char* names[] = {"pdf", "image", "text"};
    std::puts(found ? names[static_cast<int>(*found)] : "none");
    return 0;
}

int images(const engine::Engine& zt, std::vector<std::string> args) {
    std::optional<double> dpi;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--dpi") continue;
        if (i + 1 >= args.size()) return usage();
        dpi = zantorel::tools::parse_bounded(args[i + 1], create::kMinImageDpi, create::kMaxImageDpi);
        if (!dpi) return usage();
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        break;
    }
    if (args.size() < 2) return usage();
    std::vector<create::ImageInput> inputs;
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string error;
        auto bytes = read(args[i], error);
        if (!bytes) return fail(error);
        inputs.push_back({file_name(args[i]), std::move(*bytes)});
    }
    // Written into the file as it is made: the pictures are held once, by the document.
    if (auto written = engine::write_images_pdf(zt, inputs, dpi, args[0]); !written)
        return fail(written.error().message());
    return 0;
}

int text(const engine::Engine& zt, const std::vector<std::string>& args) {
    const bool report = args.size() == 3 && args[2] == "--report";
    if (args.size() != 2 && !report) return usage();
    std::string error;
    const auto bytes = read(args[0], error);
    if (!bytes) return fail(error);
    const std::string name = file_name(args[0]);
    const std::string decoded = create::decode_text_bytes(bytes->view());
    const std::string title(create::title_of_file_name(name));
    if (!report) return write(args[1], zt.create_from_text(title, decoded));
    auto made = create::text_report_to_pdf(title, decoded, 612, 792, 11);
    if (!made) return fail(made.error().message());
    if (made->replaced != 0) std::printf("%llu characters written as code points\n",
                                         static_cast<unsigned long long>(made->replaced));
    return write(args[1], zt.write_document(made->document));
}

int blank(const engine::Engine& zt, const std::vector<std::string>& args) {
    if (args.empty() || args.size() == 2 || args.size() > 4) return usage();
    double width = 612, height = 792;
    std::uint64_t count = 1;
    const auto side = [](const std::string& text) {
        return zantorel::tools::parse_bounded(text, create::kMinBlankSide, create::kMaxPageSide);
    };
    if (args.size() >= 3) {
        const auto w = side(args[1]), h = side(args[2]);
        if (!w || !h) return usage();
        width = *w;
        height = *h;
    }
    if (args.size() == 4) {
        const auto n = zantorel::tools::parse_bounded<std::uint64_t>(args[3], 1, create::kMaxBlankPages);
        if (!n) return usage();
        count = *n;
    }
    return write(args[0], zt.new_blank_document(width, height, count));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "kind") return kind(args);
    const engine::Engine zt;
    if (command == "images") return images(zt, args);
    if (command == "text") return text(zt, args);
    if (command == "blank") return blank(zt, args);
    return usage();
}
