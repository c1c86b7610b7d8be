#include "zantorel/gui/widgets/icons.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <unordered_map>
#include <memory>
#include <mutex>
#include <system_error>

#include <imgui.h>

#include "compiled_icons.hpp"
#include "early_icons.hpp"
#include "zantorel/base/atomic_write.hpp"
#include "zantorel/base/kept_threads.hpp"
#include "zantorel/base/regular_file.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/gui/input/texture_filler.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/logo.hpp"
#include "zantorel/render/picture.hpp"

namespace zantorel::gui {

namespace {

constexpr float max_button_size = 4096;

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The value of the attribute `name` on the first element that has it, or none.
std::optional<std::string_view> attribute(std::string_view svg, std::string_view name) {
    const std::string key = " " + std::string(name) + "=\"";
    const std::size_t at = svg.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t start = at + key.size();
    const std::size_t end = svg.find('"', start);
    if (end == std::string_view::npos) return std::nullopt;
    return svg.substr(start, end - start);
}

// MuPDF's SVG reader does not pass stroke-linecap and stroke-linejoin down from the
// root element, which the icons set there; each shape gets them itself, so that the
// round caps and joins are drawn.
std::string with_inherited_stroke_style(std::string_view svg) {
    std::string extra;
    for (std::string_view name : {"stroke-linecap", "stroke-linejoin"})
        if (auto value = attribute(svg, name)) extra += " " + std::string(name) + "=\"" + std::string(*value) + "\"";
    std::string out(svg);
    if (extra.empty()) return out;
    for (std::string_view tag : {"<path", "<circle", "<rect", "<line", "<polyline", "<polygon", "<ellipse"}) {
        for (std::size_t at = out.find(tag); at != std::string::npos; at = out.find(tag, at + 1)) {
            const std::size_t after = at + tag.size();
            if (after < out.size() && (out[after] == ' ' || out[after] == '\n' || out[after] == '/'))
                out.insert(after, extra);
        }
    }
    return out;
}

struct IconSet {
    std::vector<std::string_view> names;
    std::vector<std::string> svg;                            // by index
    std::unordered_map<std::string_view, std::size_t> index;  // name to index
};

// Built once, at the first use of any icon: white strokes of 1.75.
const IconSet& icon_set() {
    static const IconSet set = [] {
        IconSet s;
        for (const base::CompiledFile& file : detail::lucide_icon_files()) {
            std::string text(base::as_chars(file.bytes));
            text = replace_all(std::move(text), "currentColor", "#ffffff");
            text = replace_all(std::move(text), "stroke-width=\"2\"", "stroke-width=\"1.75\"");
            s.index.emplace(file.name, s.names.size());
            s.names.push_back(file.name);
            s.svg.push_back(std::move(text));
        }
        return s;
    }();
    return set;
}

std::optional<std::size_t> icon_index(std::string_view name) {
    const IconSet& set = icon_set();
    // Most names come from literals of the caller: a small table by the text's address
    // answers them again without hashing, checked against the name it gave.
    struct Remembered {
        const char* data = nullptr;
        std::size_t index = 0;
    };
    thread_local std::array<Remembered, 64> remembered;
    Remembered& slot = remembered[(reinterpret_cast<std::uintptr_t>(name.data()) >> 3) % remembered.size()];
    if (slot.data == name.data() && set.names[slot.index] == name) return slot.index;
    auto it = set.index.find(name);
    if (it == set.index.end()) return std::nullopt;
    slot = {name.data(), it->second};
    return it->second;
}

float round_away(float x) { return std::round(x); }

// The window's icon textures by icon and pixel size; none where none could be made.
struct IconTextures {
    std::unordered_map<std::uint64_t, std::optional<ImTextureID>> textures;
    std::size_t made = 0;
    // The last textures asked for, by a few bits of their key, in front of the map.
    struct Recent {
        std::uint64_t key = ~std::uint64_t{0};
        std::optional<ImTextureID> texture;
    };
    std::array<Recent, 64> recent;
    // The icons drawn ahead for the first frames, and the pass of the first frame that
    // showed an icon with them.
    std::shared_ptr<EarlyIcons> early;
    std::optional<std::uint64_t> early_from_pass;

    void clear(TextureHost& host) {
        for (auto& [k, texture] : textures)
            if (texture) host.destroy(*texture);
        textures.clear();
        recent.fill({});
    }
};

// The side of an icon's texture for an icon side of `pixels`: one more, left clear, where
// `pixels` is a power of two, so that no icon texture has such a side, as the page
// textures have none. Drivers that build a program for each kind of texture drawn, and
// count power-of-two sides as a kind of its own (Mesa's software renderer does), then
// build one program fewer for the interface; the first frame that shows a 16-pixel icon
// waits for none. The icon's pixels keep their place: the quad shows only them.
int texture_side(int pixels) { return std::has_single_bit(static_cast<unsigned>(pixels)) ? pixels + 1 : pixels; }

// The `width` x `height` RGBA pixels of an icon in the rows of its texture's size, the
// rest clear.
std::vector<std::uint8_t> in_texture_rows(std::vector<std::uint8_t> rgba, int width, int height) {
    const int texture_width = texture_side(width), texture_height = texture_side(height);
    if (texture_width == width && texture_height == height) return rgba;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(texture_width) * static_cast<std::size_t>(texture_height) * 4);
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
    for (std::size_t row = 0; row < static_cast<std::size_t>(height); ++row)
        std::memcpy(out.data() + row * static_cast<std::size_t>(texture_width) * 4, rgba.data() + row * row_bytes,
                    row_bytes);
    return out;
}

std::uint64_t texture_key(std::size_t icon, int width, int height) {
    return (static_cast<std::uint64_t>(icon) << 32) | (static_cast<std::uint64_t>(width & 0xFFFF) << 16) |
           static_cast<std::uint64_t>(height & 0xFFFF);
}
constexpr std::size_t max_icon_textures = 2048;

// The pixels of the texture of `icon` at width x height pixels, or none.
std::optional<std::vector<std::uint8_t>> icon_texture_pixels(std::size_t icon, int width, int height) {
    std::optional<IconPixels> pixels = rasterize_svg(icon_set().svg[icon], width, height);
    if (!pixels) return std::nullopt;
    return in_texture_rows(std::move(pixels->rgba), width, height);
}

// The frames that take icons drawn ahead and are listed for the next start: the first
// two that show icons (a window new to the toolkit is laid out in its first frame and
// shows its icons in the second).
constexpr std::uint64_t early_frames = 2;

// While the first frames run: the early icons they take from; after them, none (the
// list is written where it changed and what is left is let go).
EarlyIcons* early_icons_for(Context& ctx, IconTextures& cache);

}  // namespace

class EarlyIcons {
public:
    EarlyIcons(std::filesystem::path file, IconDrawing draw) : file_(std::move(file)), draw_(std::move(draw)) {}

    // Reads the list, then draws its icons in order, but none a frame has taken. Always
    // ends what the frames may wait for, whatever the reading or a drawing does.
    void read_and_draw() noexcept {
        try {
            read_and_draw_listed();
        } catch (...) {
            give_up();  // out of memory, say: the frames draw the icons themselves
        }
    }

    // The same for a start without a thread to draw on.
    void end_without_thread() noexcept { give_up(); }

    // The texture pixels of an icon of the list: taken when drawn, waited for while being
    // drawn; none when it is not listed or not begun yet (the caller draws it then, and
    // it is not drawn here).
    std::optional<std::vector<std::uint8_t>> take(std::size_t icon, int width, int height) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return read_; });
        for (Entry& e : entries_) {
            if (e.icon != icon || e.width != width || e.height != height || e.state == State::Taken) continue;
            if (e.state == State::Waiting) {
                e.state = State::Taken;
                return std::nullopt;
            }
            changed_.wait(lock, [&e] { return e.state == State::Ready; });
            e.state = State::Taken;
            return std::exchange(e.pixels, std::nullopt);
        }
        return std::nullopt;
    }

    // An icon a first frame shows (the interface thread's only).
    void note_shown(std::size_t icon, int width, int height) {
        shown_.push_back({std::string(icon_set().names[icon]), width, height});
    }

    // After the first frames: the icons not drawn yet are not drawn, and the list is
    // written, on a kept thread, where it changed.
    void finish() {
        std::vector<IconAtSize> listed;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return read_; });
            for (Entry& e : entries_)
                if (e.state != State::Drawing) {
                    e.state = State::Taken;
                    e.pixels.reset();
                }
            listed = listed_;
        }
        if (listed == shown_) return;
        try {
            (void)base::run_on_kept_thread([file = file_, text = encode_icon_list(shown_)] {
                std::error_code ec;
                std::filesystem::create_directories(file.parent_path(), ec);
                (void)base::write_file_atomically(file, base::as_bytes(text));
            });
        } catch (const std::system_error&) {
            // No thread: the list stays as it was.
        }
    }

    void wait_drawn() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return drawn_; });
    }

private:
    void read_and_draw_listed() {
        std::vector<IconAtSize> listed;
        if (auto bytes = base::read_regular_file(file_, max_list_bytes))
            listed = decode_icon_list(base::as_chars(*bytes));
        {
            std::lock_guard lock(mutex_);
            for (const IconAtSize& icon : listed)
                if (std::optional<std::size_t> index = icon_index(icon.name))
                    entries_.push_back({*index, icon.width, icon.height});
            listed_ = std::move(listed);
            read_ = true;
        }
        changed_.notify_all();
        for (std::size_t i = 0;; ++i) {
            Entry* entry = nullptr;
            {
                std::lock_guard lock(mutex_);
                if (i >= entries_.size()) break;
                if (entries_[i].state != State::Waiting) continue;
                entry = &entries_[i];  // the entries are not added to once read
                entry->state = State::Drawing;
            }
            std::optional<std::vector<std::uint8_t>> pixels = draw_(entry->icon, entry->width, entry->height);
            {
                std::lock_guard lock(mutex_);
                entry->pixels = std::move(pixels);
                entry->state = State::Ready;
            }
            changed_.notify_all();
        }
        {
            std::lock_guard lock(mutex_);
            drawn_ = true;
        }
        changed_.notify_all();
    }

    // Nothing more is drawn ahead: the list counts as read, an icon being drawn as drawn
    // without pixels, and the frames draw the icons themselves.
    void give_up() noexcept {
        {
            std::lock_guard lock(mutex_);
            read_ = drawn_ = true;
            for (Entry& e : entries_)
                if (e.state == State::Drawing) {
                    e.pixels.reset();
                    e.state = State::Ready;
                }
        }
        changed_.notify_all();
    }

    static constexpr std::uint64_t max_list_bytes = 64 * 1024;
    enum class State : std::uint8_t { Waiting, Drawing, Ready, Taken };
    struct Entry {
        std::size_t icon = 0;
        int width = 0;
        int height = 0;
        State state = State::Waiting;
        std::optional<std::vector<std::uint8_t>> pixels{};
    };

    std::filesystem::path file_;
    const IconDrawing draw_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool read_ = false;
    bool drawn_ = false;
    std::vector<IconAtSize> listed_;
    std::vector<Entry> entries_;
    std::vector<IconAtSize> shown_;
};

namespace {

IconTextures& textures_of(Context& ctx) {
    static const WidgetId id = id_of("zantorel-icon-textures");
    // Every icon drawn asks.
    thread_local KeptLookup<IconTextures> found;
    return *found.get(ctx.memory(), [](IdMemory& memory) { return &memory.get_or_insert_default<IconTextures>(id); });
}

std::optional<ImTextureID> icon_texture(Context& ctx, std::size_t icon, int width, int height) {
    TextureHost* host = ctx.texture_host();
    if (!host || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return std::nullopt;
    IconTextures& cache = textures_of(ctx);
    EarlyIcons* early = early_icons_for(ctx, cache);
    const std::uint64_t key = texture_key(icon, width, height);
    IconTextures::Recent& recent = cache.recent[(key ^ (key >> 16) ^ (key >> 32)) % cache.recent.size()];
    if (recent.key == key) return recent.texture;
    if (auto it = cache.textures.find(key); it != cache.textures.end()) {
        recent = {key, it->second};
        return it->second;
    }
    if (cache.textures.size() >= max_icon_textures) cache.clear(*host);
    std::optional<ImTextureID> texture;
    std::optional<std::vector<std::uint8_t>> ahead;
    if (early) {
        early->note_shown(icon, width, height);
        ahead = early->take(icon, width, height);
    }
    auto* filler = dynamic_cast<TextureFiller*>(host);
    if (filler && !ahead) {
        // Drawn beside the frame: a frame that shows many icons for the first time (the
        // first one) waits for them all at once, not for each in turn.
        texture = filler->create_filled_later(texture_side(width), texture_side(height),
                                              [icon, width, height] { return icon_texture_pixels(icon, width, height); });
        if (texture) ++cache.made;
    } else if (std::optional<std::vector<std::uint8_t>> pixels =
                   ahead ? std::move(ahead) : icon_texture_pixels(icon, width, height)) {
        // Drawn ahead while the window opened, or here: the texture is made with its pixels.
        texture = host->create_rgba(texture_side(width), texture_side(height), *pixels);
        if (texture) ++cache.made;
    }
    cache.textures.emplace(key, texture);
    recent = {key, texture};
    return texture;
}

EarlyIcons* early_icons_for(Context& ctx, IconTextures& cache) {
    if (!cache.early) return nullptr;
    if (!cache.early_from_pass) cache.early_from_pass = ctx.pass();
    if (ctx.pass() < *cache.early_from_pass + early_frames) return cache.early.get();
    cache.early->finish();
    cache.early.reset();
    return nullptr;
}

}  // namespace

std::string encode_icon_list(std::span<const IconAtSize> icons) {
    std::string text;
    for (const IconAtSize& icon : icons)
        text += icon.name + " " + std::to_string(icon.width) + " " + std::to_string(icon.height) + "\n";
    return text;
}

std::vector<IconAtSize> decode_icon_list(std::string_view text) {
    constexpr int max_side = 1024;
    std::vector<IconAtSize> icons;
    auto side = [](std::string_view field) -> std::optional<int> {
        int value = 0;
        const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
        if (error != std::errc{} || end != field.data() + field.size() || value < 1 || value > max_side)
            return std::nullopt;
        return value;
    };
    for (const std::string_view line : base::split_at_any(text, "\n")) {
        const std::vector<std::string_view> fields = base::split_at_any(line, " ");
        if (fields.size() != 3 || !icon_index(fields[0])) continue;
        const std::optional<int> width = side(fields[1]), height = side(fields[2]);
        if (!width || !height) continue;
        IconAtSize icon{std::string(fields[0]), *width, *height};
        if (std::ranges::find(icons, icon) == icons.end()) icons.push_back(std::move(icon));
    }
    return icons;
}

std::shared_ptr<EarlyIcons> begin_early_icons(std::optional<std::filesystem::path> list_file, IconDrawing draw) {
    if (!list_file) return nullptr;
    auto icons = std::make_shared<EarlyIcons>(std::move(*list_file), std::move(draw));
    try {
        (void)base::run_on_kept_thread([icons] { icons->read_and_draw(); });
    } catch (...) {
        // No thread, or no memory to hand it the task: nothing was queued.
        icons->end_without_thread();
    }
    return icons;
}

std::shared_ptr<EarlyIcons> begin_early_icons(std::optional<std::filesystem::path> list_file) {
    return begin_early_icons(std::move(list_file), icon_texture_pixels);
}

void wait_early_icons_drawn(EarlyIcons& icons) { icons.wait_drawn(); }

void use_early_icons(Context& ctx, std::shared_ptr<EarlyIcons> icons) {
    IconTextures& cache = textures_of(ctx);
    cache.early = std::move(icons);
    cache.early_from_pass.reset();
}

std::span<const std::string_view> icon_names() { return icon_set().names; }

std::optional<std::string_view> icon_svg(std::string_view name) {
    const std::optional<std::size_t> i = icon_index(name);
    if (!i) return std::nullopt;
    return std::string_view(icon_set().svg[*i]);
}

std::string icon_uri(std::string_view name) { return "bytes://icons/" + std::string(name) + ".svg"; }

std::optional<IconPixels> rasterize_svg(std::string_view svg, int width, int height) {
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return std::nullopt;
    const std::string source = with_inherited_stroke_style(svg);
    std::optional<std::vector<std::uint8_t>> drawn =
        render::draw_picture(base::as_bytes(source), render::PictureFormat::Svg, {width, height});
    if (!drawn) return std::nullopt;
    IconPixels out{width, height, std::move(*drawn)};
    // MuPDF gives premultiplied colour; the strokes are white, so the straight colour of
    // every covered pixel is white and only the coverage varies.
    for (std::size_t i = 0; i < out.rgba.size(); i += 4) {
        const std::uint8_t a = out.rgba[i + 3];
        out.rgba[i] = out.rgba[i + 1] = out.rgba[i + 2] = a == 0 ? 0 : 255;
    }
    return out;
}

std::optional<IconPixels> rasterize_icon(std::string_view name, int width, int height) {
    std::optional<std::string_view> svg = icon_svg(name);
    if (!svg) svg = icon_svg(fallback_icon);
    if (!svg) return std::nullopt;
    return rasterize_svg(*svg, width, height);
}

Rect icon_target_rect(Rect rect, float size, float pixels_per_point) {
    const float p = pixels_per_point > 0 && std::isfinite(pixels_per_point) ? pixels_per_point : 1.0f;
    const float cx = (rect.min.x + rect.max.x) / 2, cy = (rect.min.y + rect.max.y) / 2;
    return {{round_away((cx - size / 2) * p) / p, round_away((cy - size / 2) * p) / p},
            {round_away((cx + size / 2) * p) / p, round_away((cy + size / 2) * p) / p}};
}

void paint_icon(Context& ctx, ImDrawList* list, Rect rect, std::string_view name, float size, Color32 tint) {
    if (!(size > 0) || !std::isfinite(size) || tint.a == 0) return;
    const float p = ctx.pixels_per_point();
    const Rect target = icon_target_rect(rect, size, p);
    const int w = static_cast<int>(round_away(target.width() * p));
    const int h = static_cast<int>(round_away(target.height() * p));
    std::optional<std::size_t> icon = icon_index(name);
    if (!icon) icon = icon_index(fallback_icon);
    if (!icon) return;
    if (std::optional<ImTextureID> texture = icon_texture(ctx, *icon, w, h))
        list->AddImage(*texture, to_toolkit(target.min), to_toolkit(target.max), ImVec2(0, 0),
                       ImVec2(static_cast<float>(w) / static_cast<float>(texture_side(w)),
                              static_cast<float>(h) / static_cast<float>(texture_side(h))),
                       to_toolkit(tint));
}

Response icon_image(Context& ctx, std::string_view name, float size, Color32 tint) {
    const float side = size > 0 && std::isfinite(size) ? size : 0;
    Response r = allocate(ctx, {side, side}, Sense::Hover, scoped_id("icon", name));
    if (r.visible) paint_icon(ctx, ImGui::GetWindowDrawList(), r.rect, name, side, tint);
    return r;
}

Response icon_button(Context& ctx, std::string_view name, float size, bool selected, std::string_view tooltip,
                     bool enabled) {
    const bool usable = std::isfinite(size) && size > 0 && size <= max_button_size;
    const WidgetId id = scoped_id("icon-button", name);
    if (!usable) {
        Response inert = allocate(ctx, {0, 0}, Sense::Hover, id, false);
        inert.hovered = inert.clicked = inert.held = false;
        return inert;
    }
    Response r = allocate(ctx, {size, size}, Sense::Click, id, enabled);
    if (r.visible) {
        const ThemePalette palette = palette_or_light(ctx);
        const ChromeProgress progress = animate_chrome_button(ctx, r);
        const float radius = palette.extra;
        ImDrawList* list = ImGui::GetWindowDrawList();
        const Color32 fill = chrome_fill_color(progress.hover, progress.press, palette, selected);
        if (fill.a != 0) list->AddRectFilled(to_toolkit(r.rect.min), to_toolkit(r.rect.max), to_toolkit(fill), radius);
        if (selected) {
            const Rect ring = r.rect.expanded(-0.5f);
            list->AddRect(to_toolkit(ring.min), to_toolkit(ring.max),
                          to_toolkit(scale_channels(colour(palette, Swatch::Accent), 0.45f)), radius, 0, 1);
        }
        if (r.focus_visible && size > 4) {
            const Rect ring = r.rect.expanded(-2);
            list->AddRect(to_toolkit(ring.min), to_toolkit(ring.max), to_toolkit(colour(palette, Swatch::Accent)),
                          radius, 0, 1);
        }
        const float icon_size = round_away(size / 2) * (1 - 0.08f * progress.press);
        Color32 tint = colour(palette, selected ? Swatch::AccentText : Swatch::Icon);
        if (!enabled) tint = tint.scaled_alpha(0.4f);
        paint_icon(ctx, list, r.rect.translated({0, progress.press}), name, icon_size, tint);
    }
    hand_cursor_on_hover(r);
    if (!tooltip.empty() && r.hovered && tooltip_due(ctx)) ImGui::SetTooltip("%.*s", static_cast<int>(tooltip.size()), tooltip.data());
    report_widget(ctx, r, WidgetRole::Button, tooltip.empty() ? name : tooltip, selected);
    return r;
}

bool canvas_icon_button(Context& ctx, bool enabled, const ThemePalette& palette, std::string_view icon,
                        std::string_view hover_text) {
    constexpr float icon_size = 18, padding = 3;
    const Response r =
        allocate(ctx, {icon_size + 2 * padding, icon_size + 2 * padding}, Sense::Click, scoped_id("canvas-icon", icon), enabled);
    const bool pointer_over = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
    if (r.visible) {
        ImDrawList* list = ImGui::GetWindowDrawList();
        const ChromeProgress progress = animate_chrome_button(ctx, r);
        const Color32 fill = chrome_fill_color(progress.hover, progress.press, palette, false);
        if (fill.a != 0) list->AddRectFilled(to_toolkit(r.rect.min), to_toolkit(r.rect.max), to_toolkit(fill), 4);
        Color32 tint = colour(palette, Swatch::Text);
        if (!enabled) tint = tint.scaled_alpha(0.4f);
        paint_icon(ctx, list, r.rect.translated({0, progress.press}), icon, icon_size, tint);
    }
    hand_cursor_on_hover(r);
    // A disabled button is never hovered for the toolkit: its hover text shows at once.
    if (!hover_text.empty() && pointer_over && (!enabled || tooltip_due(ctx)))
        ImGui::SetTooltip("%.*s", static_cast<int>(hover_text.size()), hover_text.data());
    report_widget(ctx, r, WidgetRole::Button, hover_text.empty() ? icon : hover_text);
    return r.clicked && enabled;
}

std::size_t icon_textures_made(Context& ctx) { return textures_of(ctx).made; }

void release_widget_textures(Context& ctx) {
    if (TextureHost* host = ctx.texture_host()) {
        textures_of(ctx).clear(*host);
        release_logo_textures(ctx, *host);
    }
}

}  // namespace zantorel::gui
