// The icon set, its rasters against librsvg's (rsvg-convert), and the icon widgets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <span>
#include <vector>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <new>
#include <sstream>
#include <thread>
#include <unistd.h>

#include <imgui_internal.h>
#include <png.h>

#include "early_icons.hpp"
#include "watchdog.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/input/texture_filler.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/icons.hpp"

namespace zantorel::gui {
namespace {

namespace fs = std::filesystem;
using testing::Harness;

std::optional<IconPixels> read_png(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
    image.format = PNG_FORMAT_RGBA;
    IconPixels out{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return std::nullopt;
    return out;
}

struct MaskComparison {
    double mean_difference = 0;  // of the alpha channels, 0..255
    double overlap = 0;          // coverage both draw over coverage either draws: sum(min) / sum(max)
};

MaskComparison compare_masks(const IconPixels& a, const IconPixels& b) {
    MaskComparison c;
    double both = 0, either = 0;
    const std::size_t n = static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height);
    for (std::size_t i = 0; i < n; ++i) {
        const int x = a.rgba[i * 4 + 3], y = b.rgba[i * 4 + 3];
        c.mean_difference += std::abs(x - y);
        both += std::min(x, y);
        either += std::max(x, y);
    }
    c.mean_difference /= static_cast<double>(n);
    c.overlap = either == 0 ? 1.0 : both / either;
    return c;
}

TEST(Icons, TheSetHasTheNamedIconsInTableOrderDrawnWhiteAndThinner) {
    const auto names = icon_names();
    ASSERT_EQ(names.size(), 186u);
    EXPECT_EQ(names.front(), "accessibility");
    EXPECT_EQ(names[3], "file-spreadsheet");
    EXPECT_EQ(names.back(), "zoom-out");
    for (std::string_view name : names) {
        const std::optional<std::string_view> svg = icon_svg(name);
        ASSERT_TRUE(svg) << name;
        EXPECT_EQ(svg->find("currentColor"), std::string_view::npos) << name;
        EXPECT_NE(svg->find("stroke=\"#ffffff\""), std::string_view::npos) << name;
        EXPECT_NE(svg->find("stroke-width=\"1.75\""), std::string_view::npos) << name;
    }
    EXPECT_FALSE(icon_svg("no-such-icon"));
    EXPECT_EQ(icon_uri("cloud"), "bytes://icons/cloud.svg");
}

TEST(Icons, EveryIconRastersAt24And48PixelsCloseToLibrsvg) {
    char templ[] = "/tmp/zt-icons-XXXXXX";
    const fs::path dir = mkdtemp(templ);
    double worst_difference = 0, worst_overlap = 1;
    std::string worst_name;
    for (std::string_view name : icon_names()) {
        const fs::path svg = dir / (std::string(name) + ".svg");
        std::ofstream(svg) << *icon_svg(name);
        for (int px : {24, 48}) {
            const std::optional<IconPixels> ours = rasterize_icon(name, px, px);
            ASSERT_TRUE(ours) << name;
            ASSERT_EQ(ours->width, px);
            ASSERT_EQ(ours->height, px);
            std::size_t covered = 0;
            for (std::size_t i = 3; i < ours->rgba.size(); i += 4) {
                covered += ours->rgba[i] > 0;
                if (ours->rgba[i] > 0) { ASSERT_EQ(ours->rgba[i - 3], 255) << name; }  // white wherever it draws
            }
            EXPECT_GT(covered, 0u) << name << " at " << px;

            const fs::path png = dir / (std::string(name) + "-" + std::to_string(px) + ".png");
            const std::string command = "rsvg-convert -w " + std::to_string(px) + " -h " + std::to_string(px) + " -o " +
                                        png.string() + " " + svg.string();
            ASSERT_EQ(std::system(command.c_str()), 0) << "rsvg-convert (librsvg2-bin) is needed";
            const std::optional<IconPixels> reference = read_png(png);
            ASSERT_TRUE(reference && reference->width == px && reference->height == px) << name;
            const MaskComparison c = compare_masks(*ours, *reference);
            EXPECT_LT(c.mean_difference, 10.0) << name << " at " << px;
            EXPECT_GT(c.overlap, 0.78) << name << " at " << px;
            if (c.mean_difference > worst_difference) worst_difference = c.mean_difference, worst_name = name;
            worst_overlap = std::min(worst_overlap, c.overlap);
        }
    }
    RecordProperty("worst_mean_alpha_difference", std::to_string(worst_difference) + " (" + worst_name + ")");
    RecordProperty("worst_overlap", std::to_string(worst_overlap));
    fs::remove_all(dir);
}

TEST(Icons, AnUnknownNameShowsTheSquare) {
    const std::optional<IconPixels> unknown = rasterize_icon("no-such-icon", 24, 24);
    const std::optional<IconPixels> square = rasterize_icon("square", 24, 24);
    ASSERT_TRUE(unknown && square);
    EXPECT_EQ(unknown->rgba, square->rgba);
    EXPECT_FALSE(rasterize_svg("<not svg", 24, 24));
}

TEST(Icons, TheTargetRectangleLiesOnWholePixels) {
    const Rect r = icon_target_rect({{10.2f - 5, 0}, {10.2f + 5, 20}}, 17, 1.5f);
    EXPECT_FLOAT_EQ(r.min.x, 2.0f);
    EXPECT_NEAR(r.max.x, 18.667f, 0.001f);
    EXPECT_EQ(std::lround(r.width() * 1.5f), 25);
}

TEST(Icons, TexturesAreMadeOncePerNameAndPixelSize) {
    Harness h;
    for (int i = 0; i < 3; ++i)
        h.frame([](Context& ctx) {
            icon_image(ctx, "cloud", 24, Color32::rgb(0, 0, 0));
            icon_image(ctx, "cloud", 24, Color32::rgb(255, 0, 0));  // another tint, the same texture
            icon_image(ctx, "cloud", 48, Color32::rgb(0, 0, 0));
        });
    EXPECT_EQ(h.textures().created(), 2);
    EXPECT_EQ(icon_textures_made(h.ui()), 2u);
}

// A texture host that draws pixels beside the frame, as the window's does.
class FillingTextures final : public TextureHost, public TextureFiller {
public:
    std::optional<ImTextureID> create_rgba(int width, int height, std::span<const std::uint8_t> rgba) override {
        const auto id = reinterpret_cast<ImTextureID>(next_++);
        textures[id] = std::vector<std::uint8_t>(rgba.begin(), rgba.end());
        sizes[id] = {width, height};
        return id;
    }
    void destroy(ImTextureID texture) override {
        fills_.forget(texture);
        textures.erase(texture);
    }
    int max_texture_size() const override { return 8192; }
    std::optional<ImTextureID> create_filled_later(int width, int height, TexturePixelsMaker make) override {
        std::optional<ImTextureID> id =
            create_rgba(width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4));
        fills_.add(*id, width, height, std::move(make));
        ++later;
        return id;
    }
    void complete_fills() override {
        fills_.complete([this](ImTextureID id, int, int, std::span<const std::uint8_t> rgba) {
            textures[id].assign(rgba.begin(), rgba.end());
        });
    }
    std::map<ImTextureID, std::vector<std::uint8_t>> textures;
    std::map<ImTextureID, std::pair<int, int>> sizes;
    int later = 0;

private:
    PendingFills fills_;
    std::uintptr_t next_ = 0x1000;
};

// Icons a frame shows for the first time are drawn beside it: once the frame's fills are
// complete each texture holds the very pixels drawn here, and a texture let go before that
// is never filled.
TEST(Icons, TexturesDrawnBesideTheFrameHoldTheIconsPixels) {
    Harness h;
    auto host = std::make_shared<FillingTextures>();
    h.ui().set_texture_host(host);
    const char* names[] = {"cloud", "plus", "search", "no-such-icon"};
    h.frame([&](Context& ctx) {
        for (const char* name : names) icon_image(ctx, name, 24, Color32::rgb(0, 0, 0));
        icon_image(ctx, "cloud", 24, Color32::rgb(255, 0, 0));  // the same texture
    });
    EXPECT_EQ(host->later, 4);
    host->complete_fills();
    ASSERT_EQ(host->textures.size(), 4u);
    std::vector<std::vector<std::uint8_t>> expected;
    for (const char* name : names) expected.push_back(rasterize_icon(name, 24, 24)->rgba);
    for (const auto& [id, pixels] : host->textures) {
        EXPECT_EQ(host->sizes[id], std::make_pair(24, 24));
        EXPECT_NE(std::ranges::find(expected, pixels), expected.end()) << "a texture with other pixels";
    }

    // Let go before its fill is complete: nothing is put into it.
    h.frame([&](Context& ctx) { icon_image(ctx, "cloud", 48, Color32::rgb(0, 0, 0)); });
    ASSERT_EQ(host->textures.size(), 5u);
    release_widget_textures(h.ui());
    host->complete_fills();
    EXPECT_TRUE(host->textures.empty());
}

// The list of the first frames' icons, as the cache file holds it: what is written reads
// back the same, and a line that is not an icon of the set at a usable size is skipped.
TEST(IconList, ReadsBackWhatIsWrittenAndSkipsWhatIsNotAnIcon) {
    const std::vector<IconAtSize> icons{{"cloud", 24, 24}, {"plus", 17, 18}, {"search", 1, 1024}};
    EXPECT_EQ(decode_icon_list(encode_icon_list(icons)), icons);
    struct Case {
        std::string_view text;
        std::vector<IconAtSize> read;
    };
    const Case cases[] = {
        {"", {}},
        {"cloud 24 24", {{"cloud", 24, 24}}},                           // no line end at the end
        {"cloud 24 24\ncloud 24 24\ncloud 24 25\n", {{"cloud", 24, 24}, {"cloud", 24, 25}}},  // listed twice
        {"no-such-icon 24 24\nplus 20 20\n", {{"plus", 20, 20}}},
        {"cloud 0 24\ncloud 24 1025\ncloud -3 24\ncloud 2x 24\ncloud 24\n", {}},
        {"cloud 24 24 24\ncloud  24 24\n cloud 24 24\ncloud 24 24 \ncloud\t24\t24\n", {}},
        {"\n\n\xff\xfe 1 1\nplus 16 16\r\nplus 16 16\n", {{"plus", 16, 16}}},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_icon_list(c.text), c.read) << c.text;
}

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The icons the first frames showed at the last start are drawn before the window's first
// frame asks: the frame takes the very pixels it would have drawn (no fill beside it), draws
// an icon not listed itself, and the icons of the first two frames are listed for the next
// start. Without a list, or with one of other icons, the frames draw theirs as always.
TEST(EarlyIcons, TheFirstFramesTakeTheIconsDrawnAheadAndListTheirOwn) {
    struct Case {
        std::optional<std::string> list;  // none: no file
        int drawn_beside_first_frame;     // of the four icons the first frame shows
    };
    const Case cases[] = {
        {std::nullopt, 4},
        {"cloud 24 24\nplus 24 24\nsearch 48 48\nx 18 18\n", 1},  // "search" is not shown again
        {"cloud 24 24\nplus 24 24\nx 18 18\ncheck 24 24\nminus 24 24\n", 0},  // as the frames show them
        {"cloud 30 30\n", 4},  // another size
    };
    const fs::path folder = fs::temp_directory_path() / ("zt-early-icons-" + std::to_string(getpid()));
    for (const Case& c : cases) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path file = folder / "first-icons";
        if (c.list) std::ofstream(file, std::ios::binary) << *c.list;
        std::shared_ptr<EarlyIcons> early = begin_early_icons(file);
        ASSERT_NE(early, nullptr);
        wait_early_icons_drawn(*early);

        Harness h;
        auto host = std::make_shared<FillingTextures>();
        h.ui().set_texture_host(host);
        use_early_icons(h.ui(), std::move(early));
        const std::vector<IconAtSize> shown{
            {"cloud", 24, 24}, {"plus", 24, 24}, {"check", 24, 24}, {"x", 18, 18}, {"minus", 24, 24}};
        h.frame([&](Context& ctx) {
            for (std::size_t i = 0; i < 4; ++i)
                icon_image(ctx, shown[i].name, static_cast<float>(shown[i].width), Color32::rgb(0, 0, 0));
        });
        EXPECT_EQ(host->later, c.drawn_beside_first_frame) << file_text(file);
        h.frame([&](Context& ctx) { icon_image(ctx, "minus", 24, Color32::rgb(0, 0, 0)); });
        h.frame([&](Context& ctx) { icon_image(ctx, "cloud", 24, Color32::rgb(0, 0, 0)); });
        h.frame([&](Context& ctx) { icon_image(ctx, "trash", 24, Color32::rgb(0, 0, 0)); });  // not listed
        host->complete_fills();
        // The textures in the order made, each with its icon's pixels.
        std::vector<IconAtSize> made = shown;
        made.push_back({"trash", 24, 24});
        ASSERT_EQ(host->textures.size(), made.size());
        auto texture = host->textures.begin();
        for (const IconAtSize& icon : made) {
            EXPECT_EQ(host->sizes[texture->first], std::make_pair(icon.width, icon.height)) << icon.name;
            EXPECT_EQ(texture->second, rasterize_icon(icon.name, icon.width, icon.height)->rgba) << icon.name;
            ++texture;
        }

        // The list is written beside the frames.
        const std::string want = encode_icon_list(shown);
        for (int i = 0; i < 500 && file_text(file) != want; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(file_text(file), want);
    }
    fs::remove_all(folder);
}

// A drawing ahead that fails (its memory ran out, say) ends the drawing ahead: the first
// frame, which waits for the icon being drawn, then draws it and the rest itself.
TEST(EarlyIcons, AFailedDrawingAheadLeavesTheIconsToTheFrame) {
    const fs::path folder = fs::temp_directory_path() / ("zt-early-icons-failing-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / "first-icons";
    std::ofstream(file, std::ios::binary) << "cloud 24 24\nplus 24 24\n";

    std::promise<void> frame_began;
    std::shared_future<void> began = frame_began.get_future().share();
    std::shared_ptr<EarlyIcons> early =
        begin_early_icons(file, [began](std::size_t, int, int) -> std::optional<std::vector<std::uint8_t>> {
            began.wait_for(std::chrono::milliseconds(200));
            throw std::bad_alloc();
        });
    ASSERT_NE(early, nullptr);
    Harness h;
    auto host = std::make_shared<FillingTextures>();
    h.ui().set_texture_host(host);
    use_early_icons(h.ui(), early);
    {
        const testwin::Watchdog watchdog(std::chrono::seconds(30), "the frame for the icons drawn ahead");
        frame_began.set_value();
        h.frame([&](Context& ctx) {
            icon_image(ctx, "cloud", 24, Color32::rgb(0, 0, 0));
            icon_image(ctx, "plus", 24, Color32::rgb(0, 0, 0));
        });
        wait_early_icons_drawn(*early);
    }
    EXPECT_EQ(host->later, 2);
    host->complete_fills();
    ASSERT_EQ(host->textures.size(), 2u);
    auto texture = host->textures.begin();
    for (const char* name : {"cloud", "plus"}) {
        EXPECT_EQ(texture->second, rasterize_icon(name, 24, 24)->rgba) << name;
        ++texture;
    }
    fs::remove_all(folder);
}

// An icon whose side is a power of two is kept in a texture one pixel larger (no icon
// texture has such a side), its pixels in the top left and the added column and row
// clear, and its quad reads only the icon's pixels; other sides keep their own size.
TEST(Icons, PowerOfTwoSidesGetATextureOneLargerThatShowsOnlyTheIcon) {
    struct Case {
        float size;
        int texture_side;
    };
    for (const Case c : {Case{16, 17}, Case{24, 24}, Case{32, 33}}) {
        Harness h;
        auto host = std::make_shared<FillingTextures>();
        h.ui().set_texture_host(host);
        auto draw = [&](Context& ctx) {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::Begin("w", nullptr, ImGuiWindowFlags_NoTitleBar);
            icon_image(ctx, "cloud", c.size, Color32::rgb(0, 0, 0));
            ImGui::End();
        };
        h.frame(draw);
        h.frame(draw);  // a new window is laid out in its first frame
        host->complete_fills();
        ASSERT_EQ(host->textures.size(), 1u) << c.size;
        const auto& [id, pixels] = *host->textures.begin();
        const int side = static_cast<int>(c.size);
        EXPECT_EQ(host->sizes[id], std::make_pair(c.texture_side, c.texture_side)) << c.size;
        const std::vector<std::uint8_t> icon = rasterize_icon("cloud", side, side)->rgba;
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(c.texture_side) * c.texture_side * 4) << c.size;
        for (int y = 0; y < c.texture_side; ++y)
            for (int x = 0; x < c.texture_side; ++x)
                for (int k = 0; k < 4; ++k) {
                    const std::uint8_t want =
                        x < side && y < side ? icon[(static_cast<std::size_t>(y) * side + x) * 4 + k] : 0;
                    ASSERT_EQ(pixels[(static_cast<std::size_t>(y) * c.texture_side + x) * 4 + k], want)
                        << c.size << " at " << x << "," << y;
                }

        // The quad covers the icon's pixels and reads the texture up to them.
        bool drawn = false;
        const ImDrawData* data = h.draw_data();
        for (int l = 0; l < data->CmdListsCount; ++l) {
            const ImDrawList* list = data->CmdLists[l];
            for (const ImDrawCmd& cmd : list->CmdBuffer) {
                if (cmd.TextureId != id) continue;
                float u = 0, v = 0, left = FLT_MAX, right = -FLT_MAX;
                for (unsigned i = 0; i < cmd.ElemCount; ++i) {
                    const ImDrawVert& vert = list->VtxBuffer[static_cast<int>(
                        cmd.VtxOffset + list->IdxBuffer[static_cast<int>(cmd.IdxOffset + i)])];
                    left = std::min(left, vert.pos.x);
                    right = std::max(right, vert.pos.x);
                    u = std::max(u, vert.uv.x);
                    v = std::max(v, vert.uv.y);
                }
                EXPECT_EQ(right - left, c.size);
                EXPECT_FLOAT_EQ(u, c.size / static_cast<float>(c.texture_side));
                EXPECT_FLOAT_EQ(v, c.size / static_cast<float>(c.texture_side));
                drawn = true;
            }
        }
        EXPECT_TRUE(drawn) << c.size;
    }
}

TEST(IconButton, SizesThatAreNotUsableGiveAnInertWidget) {
    Harness h;
    for (float size : {0.0f, -4.0f, std::nanf(""), 5000.0f}) {
        Response r;
        h.click({20, 20});
        h.frames_until_idle([&](Context& ctx) {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::Begin("w");
            r = icon_button(ctx, "plus", size, false, "");
            ImGui::End();
        });
        EXPECT_EQ(r.rect.width(), 0) << size;
        EXPECT_FALSE(r.clicked) << size;
    }
}

TEST(IconButton, ItReportsItselfAndShrinksItsIconWhilePressed) {
    Harness h;
    set_access_output(h.ui(), true);
    Response r;
    auto draw = [&](Context& ctx) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("w", nullptr, ImGuiWindowFlags_NoTitleBar);
        r = icon_button(ctx, "plus", 28, false, "Add page");
        ImGui::SameLine();
        icon_button(ctx, "minus", 28, true, "");
        ImGui::End();
    };
    set_motion_style(h.ui(), 0, 0, 0, unbounded_speed);
    h.frame(draw);
    h.frame(draw);  // a new window is laid out in its first frame
    EXPECT_EQ(r.rect.width(), 28);
    const WidgetDescription* node = access_node(h.ui(), r.id);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role, WidgetRole::Button);
    EXPECT_EQ(node->label, "Add page");
    const int before = h.textures().created();
    const Vec2 centre{(r.rect.min.x + r.rect.max.x) / 2, (r.rect.min.y + r.rect.max.y) / 2};
    h.move_to(centre);
    h.button(centre, true);
    h.frame(draw);
    h.frame(draw);
    // Held with motion off: the icon is 14 × 0.92 = 12.88 points, a new 13-pixel texture.
    EXPECT_EQ(h.textures().created(), before + 1);
    h.button(centre, false);
    h.frame(draw);
    EXPECT_TRUE(r.clicked);
    bool labelled_by_name = false;
    for (const auto& [id, d] : access_tree(h.ui())->nodes) labelled_by_name |= d.label == "minus" && d.selected == true;
    EXPECT_TRUE(labelled_by_name);
}

// "Expand all" pressed from the keyboard or a screen reader turns itself off in the next
// frame: it lets go of the press, so the pointer reaches the other widgets again.
TEST(IconButton, OneThatTurnsOffAfterAKeyboardPressLetsGoOfIt) {
    Harness h;
    set_access_output(h.ui(), true);
    set_motion_style(h.ui(), 0, 0, 0, unbounded_speed);
    bool first_enabled = true;
    Response first, second;
    int second_clicks = 0;
    auto draw = [&](Context& ctx) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("w", nullptr, ImGuiWindowFlags_NoTitleBar);
        first = icon_button(ctx, "maximize-2", 28, false, "Expand all", first_enabled);
        if (first.clicked) first_enabled = false;
        ImGui::SameLine();
        second = icon_button(ctx, "list", 28, false, "List view");
        second_clicks += second.clicked ? 1 : 0;
        ImGui::End();
    };
    h.frame(draw);
    h.frame(draw);
    h.queue(AccessActionEvent{AccessAction::Click, first.id});
    for (int i = 0; i < 4; ++i) h.frame(draw);
    ASSERT_FALSE(first_enabled) << "the keyboard press did not reach the button";
    EXPECT_EQ(GImGui->ActiveId, 0u);
    const Vec2 centre{(second.rect.min.x + second.rect.max.x) / 2, (second.rect.min.y + second.rect.max.y) / 2};
    h.move_to(centre);
    h.frame(draw);
    h.click(centre);
    h.frames_until_idle(draw);
    h.frame(draw);
    EXPECT_EQ(second_clicks, 1);
}

TEST(CanvasIconButton, ADisabledOneNeverClicksButStillShowsItsHoverText) {
    Harness h;
    set_motion_style(h.ui(), 0, 0, 0, unbounded_speed);
    bool enabled = true, clicked = false;
    Response r;
    auto draw = [&](Context& ctx) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("w", nullptr, ImGuiWindowFlags_NoTitleBar);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        clicked = canvas_icon_button(ctx, enabled, light_palette(), "rotate-ccw", "Rotate counterclockwise") || clicked;
        r.rect = {{at.x, at.y}, {at.x + ImGui::GetItemRectSize().x, at.y + ImGui::GetItemRectSize().y}};
        ImGui::End();
    };
    auto tooltip_shown = [] {
        ImGuiWindow* w = ImGui::FindWindowByName("##Tooltip_00");
        return w && w->Active;
    };
    h.frame(draw);
    h.frame(draw);
    EXPECT_EQ(r.rect.width(), 24) << "an 18-point icon with its margin";
    const Vec2 centre{(r.rect.min.x + r.rect.max.x) / 2, (r.rect.min.y + r.rect.max.y) / 2};
    h.click(centre);
    h.frames_until_idle(draw);
    EXPECT_TRUE(clicked);

    enabled = false;
    clicked = false;
    h.click(centre);
    h.frames_until_idle(draw);
    h.frame(draw);
    EXPECT_FALSE(clicked);
    EXPECT_TRUE(tooltip_shown()) << "the hover text shows on a disabled button";
}

}  // namespace
}  // namespace zantorel::gui
