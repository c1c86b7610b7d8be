// ztpdf admit FONT: whether a font file may be used for added text, and the names
// it would be shown and embedded under.
#include <cstdio>

#include "command.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/fonts/admission.hpp"

namespace {

int run_admit(std::span<const std::string> args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: ztpdf admit FONT\n");
        return 2;
    }
    auto bytes = zantorel::base::read_file(args[0]);
    if (!bytes) {
        std::fprintf(stderr, "ztpdf admit: %s\n", bytes.error().c_str());
        return 1;
    }
    if (auto ok = zantorel::fonts::admit_user_font(*bytes); !ok) {
        std::printf("refused: %s\n", ok.error().c_str());
        return 1;
    }
    auto names = zantorel::fonts::load_embeddable_font(*bytes);
    std::printf("admitted: %s (%s)\n", names->family.c_str(), names->postscript_name.c_str());
    return 0;
}

ztpdf::Registration registration({"admit", "FONT", run_admit});

}  // namespace
