#include "texture_shelf.hpp"

#include <algorithm>
#include <utility>

namespace zantorel::gui::shell {

namespace {

std::uint64_t rgba_bytes(std::uint32_t width, std::uint32_t height) { return std::uint64_t{width} * height * 4; }

}  // namespace

TextureShelf::TextureShelf(std::function<void(std::uint32_t)> delete_texture, std::uint64_t budget,
                           Clock::duration keep_for, Clock::duration rest_for)
    : delete_texture_(std::move(delete_texture)), budget_(budget), keep_for_(keep_for), rest_for_(rest_for) {}

TextureShelf::~TextureShelf() {
    while (!kept_.empty()) release_oldest();
}

void TextureShelf::put(std::uint32_t name, std::uint32_t width, std::uint32_t height, Clock::time_point now) {
    if (name == 0) return;
    last_busy_ = std::max(last_busy_, now);
    const std::uint64_t bytes = rgba_bytes(width, height);
    if (bytes > budget_) {
        delete_texture_(name);
        return;
    }
    while (!kept_.empty() && kept_bytes_ + bytes > budget_) release_oldest();
    kept_.push_back({name, width, height, now});
    kept_bytes_ += bytes;
}

std::uint32_t TextureShelf::take(std::uint32_t width, std::uint32_t height) {
    // The most recently kept first: the others are the nearer to their end.
    const auto found = std::find_if(kept_.rbegin(), kept_.rend(),
                                    [&](const Kept& k) { return k.width == width && k.height == height; });
    if (found == kept_.rend()) return 0;
    const std::uint32_t name = found->name;
    kept_bytes_ -= rgba_bytes(width, height);
    kept_.erase(std::next(found).base());
    return name;
}

bool TextureShelf::release_stale(Clock::time_point now, View view) {
    if (view == View::Busy) last_busy_ = std::max(last_busy_, now);
    const bool at_rest = now - last_busy_ >= rest_for_;
    while (!kept_.empty() && (at_rest || now - kept_.front().since >= keep_for_)) release_oldest();
    return !kept_.empty();
}

void TextureShelf::release_oldest() {
    const Kept oldest = kept_.front();
    kept_.pop_front();
    kept_bytes_ -= rgba_bytes(oldest.width, oldest.height);
    delete_texture_(oldest.name);
}

}  // namespace zantorel::gui::shell
