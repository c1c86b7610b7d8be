// ztpdf pages FILE [--password P]: one line per page with its object id, media box,
// crop box, rotation and user unit, e.g.
//   page 1 (4 0 R): media 0.00 0.00 612.00 792.00 crop 0.00 0.00 612.00 792.00 rotate 0 unit 1
#include <cstdio>

#include "cmd_common_open.hpp"
#include "command.hpp"
#include "zantorel/content/page.hpp"

namespace {

using namespace zantorel;

int run(std::span<const std::string> args) {
    auto a = ztpdf::parse_open_args(args);
    if (!a || !a->positional.empty() || !a->flags.empty()) {
        std::fprintf(stderr, "usage: ztpdf pages FILE [--password P]\n");
        return 2;
    }
    auto doc = ztpdf::open_document(*a, cos::kReadOnlyDecodeLimit);
    if (!doc) return 1;
    const auto pages = content::list_pages(*doc);
    std::size_t n = 0;
    for (const content::PageRef& page : pages) {
        const geom::Rect media =
            content::read_box(page.dict.get("MediaBox"), *doc).value_or(geom::Rect{0, 0, 612, 792});
        const geom::Rect crop = content::page_crop_box(page.dict, *doc);
        std::printf("page %zu (%s): media %.2f %.2f %.2f %.2f crop %.2f %.2f %.2f %.2f rotate %d unit %g\n", ++n,
                    page.id.to_string().c_str(), media.x0, media.y0, media.x1, media.y1, crop.x0, crop.y0, crop.x1,
                    crop.y1, content::page_rotation(page.dict, *doc), content::page_user_unit(page.dict, *doc));
    }
    if (pages.empty()) std::printf("no pages\n");
    return 0;
}

ztpdf::Registration reg({"pages", "FILE [--password P]", run});

}  // namespace
