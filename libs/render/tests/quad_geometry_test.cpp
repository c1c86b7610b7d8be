#include <gtest/gtest.h>

#include "zantorel/render/geometry.hpp"

namespace zantorel::render {
namespace {

TEST(PageGeometry, QuadrilateralsThereAndBack) {
    for (std::uint16_t rotation : {0, 90, 180, 270}) {
        PageGeometry g;
        g.page_box = {10, 20, 622, 812};
        g.size = rotation % 180 ? std::array<float, 2>{1188, 918} : std::array<float, 2>{918, 1188};
        g.rotation = rotation;
        const std::array<std::pair<double, double>, 4> quad{{{72.25, 700.5}, {300.0, 690.0}, {310.0, 650.0}, {80.0, 655.75}}};
        auto shown = g.quad_pdf_to_view(quad);
        for (std::size_t i = 0; i < 4; ++i) {
            auto single = g.pdf_to_view(static_cast<float>(quad[i].first), static_cast<float>(quad[i].second));
            EXPECT_EQ(shown[i], single) << "corner " << i << " keeps its place in the order";
        }
        auto back = g.quad_view_to_pdf(shown);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(back[i].first, quad[i].first, 1e-3) << rotation;
            EXPECT_NEAR(back[i].second, quad[i].second, 1e-3) << rotation;
        }
    }
}

}  // namespace
}  // namespace zantorel::render
