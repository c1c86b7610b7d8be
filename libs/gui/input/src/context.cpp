#include <cmath>
#include <type_traits>

#include <imgui.h>

#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/text_fit.hpp"

namespace zantorel::gui {

static_assert(std::is_same_v<ToolkitTexture, ImTextureID>, "ToolkitTexture names the toolkit's texture id");

namespace {

class NoRepainter final : public Repainter {
public:
    void request_repaint() override {}
    void request_repaint_after(std::chrono::milliseconds) override {}
};

}  // namespace

Context::Context() : repainter_(std::make_shared<NoRepainter>()) {}
Context::~Context() = default;

std::shared_ptr<Repainter> Context::repainter() const { return repainter_; }
void Context::request_repaint() { repainter_->request_repaint(); }
void Context::request_repaint_after(std::chrono::milliseconds delay) { repainter_->request_repaint_after(delay); }

void Context::clear_fonts() {
    family_fonts_.clear();
    sized_fonts_.clear();
    ++font_changes_;
}

ImFont* Context::font_for(const FontId& id) const {
    auto nearest = [](const std::map<float, ImFont*>& sizes, float size) -> ImFont* {
        ImFont* best = nullptr;
        float distance = INFINITY;
        for (const auto& [baked, font] : sizes) {
            const float d = std::fabs(baked - size);
            if (d < distance) best = font, distance = d;
        }
        return best ? best : sizes.begin()->second;
    };
    auto note_miss = [&] {
        for (const FontId& m : font_misses_)
            if (m == id) return;
        font_misses_.push_back(id);
    };
    if (auto family = sized_fonts_.find(id.family); family != sized_fonts_.end() && !family->second.empty()) {
        if (auto exact = family->second.find(id.size); exact != family->second.end()) return exact->second;
        if (auto any = family_fonts_.find(id.family); any != family_fonts_.end()) return any->second;
        note_miss();
        return nearest(family->second, id.size);
    }
    if (auto any = family_fonts_.find(id.family); any != family_fonts_.end()) return any->second;
    if (id.family != "proportional") {
        if (!sized_fonts_.empty()) note_miss();
        return font_for({id.size, "proportional"});
    }
    return nullptr;
}

void Context::note_text(std::string_view text) {
    bool plain = true;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) plain = false;
    if (plain) return;  // every face of ours has ASCII
    const ImFont* font = nullptr;
    if (auto family = sized_fonts_.find("proportional"); family != sized_fonts_.end() && !family->second.empty())
        font = family->second.begin()->second;
    if (!font) return;  // nothing of ours is baked
    // Called for most texts of every frame: the characters are read in place.
    base::for_each_utf8_char(base::as_bytes(text), [&](char32_t c) {
        if (c < 0x80 || c == 0xFFFD) return;
        if (c <= 0xFFFF && font->FindGlyphNoFallback(static_cast<ImWchar>(c))) return;
        text_fit_detail::drawn_without_glyph(*this, c);
        if (c <= 0xFFFF && glyphs_seen_missing_.insert(c).second) missing_glyphs_.push_back(c);
    });
}

std::vector<char32_t> Context::take_missing_glyphs() { return std::exchange(missing_glyphs_, {}); }

void Context::mark_glyphs_unavailable(std::span<const char32_t> glyphs) {
    glyphs_seen_missing_.insert(glyphs.begin(), glyphs.end());
}

void Context::forget_missing_glyphs() {
    glyphs_seen_missing_.clear();
    missing_glyphs_.clear();
}

namespace {

bool made(const FontAtlasJob& job) { return !job.made || job.made->load(std::memory_order_acquire); }

}  // namespace

bool Context::run_font_atlas_jobs(ImFontAtlas*& atlas, AtlasWait wait) {
    std::size_t ran = 0;
    for (; ran < atlas_jobs_.size(); ++ran) {
        FontAtlasJob& job = atlas_jobs_[ran];
        if (!made(job)) {
            if (wait != AtlasWait::Always && !job.wait_for_it) break;
            if (job.done.valid()) job.done.wait();
        }
        job.apply(atlas);
    }
    atlas_jobs_.erase(atlas_jobs_.begin(), atlas_jobs_.begin() + static_cast<std::ptrdiff_t>(ran));
    return ran > 0;
}

void Context::end_font_atlas_jobs() {
    for (FontAtlasJob& job : atlas_jobs_)
        if (job.done.valid()) job.done.wait();
    atlas_jobs_.clear();
}

void Context::set_focus(WidgetId now) {
    focused_before_ = focused_;
    focused_ = now;
    if (focus_filter_.id != now) focus_filter_ = {};
}

Context* current_context() {
    if (!ImGui::GetCurrentContext()) return nullptr;
    return static_cast<Context*>(ImGui::GetIO().UserData);
}

}  // namespace zantorel::gui
