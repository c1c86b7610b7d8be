#include "zantorel/render/types.hpp"

#include "zantorel/render/interpreter.hpp"

#include <algorithm>
#include <utility>

namespace zantorel::render {

std::size_t RasterRequestHash::operator()(const RasterRequest& r) const noexcept {
    auto mix = [](std::uint64_t h, std::uint64_t v) {
        h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h;
    };
    std::uint64_t h = mix(0, r.page);
    h = mix(h, r.key);
    h = mix(h, std::bit_cast<std::uint32_t>(r.scale));
    h = mix(h, static_cast<std::uint8_t>(r.kind));
    h = mix(h, r.renderer_switch);
    h = mix(h, r.tile.has_value());
    if (r.tile) {
        h = mix(h, (std::uint64_t{r.tile->x} << 32) | r.tile->y);
        h = mix(h, (std::uint64_t{r.tile->width} << 32) | r.tile->height);
    }
    return static_cast<std::size_t>(h);
}

OpenFailure open_failure(int code) noexcept {
    switch (code) {
        case 0: return OpenFailure::MissingIdEntry;
        case 1: return OpenFailure::NeedsPassword;
        case 2: return OpenFailure::InvalidEncryption;
        case 3: return OpenFailure::UnsupportedAlgorithm;
        default: return OpenFailure::Unreadable;
    }
}

std::string RenderError::message() const {
    switch (kind) {
        case Kind::Unreadable: return "the file is not a readable PDF: " + text;
        case Kind::PasswordRequired: return "the document is protected by a password";
        case Kind::WrongPassword: return "the password is incorrect";
        case Kind::Other: return text;
    }
    return text;
}

void WarningList::record(RenderWarning w) {
    std::lock_guard lock(mutex_);
    if (std::ranges::find(entries_, w) == entries_.end()) entries_.push_back(w);
}

std::vector<RenderWarning> WarningList::take() {
    std::lock_guard lock(mutex_);
    return std::exchange(entries_, {});
}

}  // namespace zantorel::render
