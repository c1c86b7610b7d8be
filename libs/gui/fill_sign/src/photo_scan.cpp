#include "zantorel/gui/fill_sign/photo_scan.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

namespace zantorel::gui::fill_sign {

namespace {

constexpr double kCornerReach = 10;   // points round a corner that grab it
constexpr double kSmallestFrame = 12; // points on screen

struct Corner {
    double x, y;
};

// The frame's corners on screen: top-left, top-right, bottom-left, bottom-right.
std::array<Corner, 4> screen_corners(const ScanFrame& f, const PhotoPlacement& at) {
    const double l = at.left + f.x * at.scale, t = at.top + f.y * at.scale;
    const double r = at.left + (double(f.x) + f.width) * at.scale, b = at.top + (double(f.y) + f.height) * at.scale;
    return {Corner{l, t}, Corner{r, t}, Corner{l, b}, Corner{r, b}};
}

std::optional<std::size_t> corner_near(const ScanFrame& f, const PhotoPlacement& at, double x, double y) {
    const auto corners = screen_corners(f, at);
    for (std::size_t i = 0; i < corners.size(); ++i)
        if (std::hypot(x - corners[i].x, y - corners[i].y) <= kCornerReach) return i;
    return std::nullopt;
}

bool inside(const ScanFrame& f, const PhotoPlacement& at, double x, double y) {
    const auto c = screen_corners(f, at);
    return x >= c[0].x && x <= c[3].x && y >= c[0].y && y <= c[3].y;
}

// A screen point in photo pixels, inside the photo.
Corner photo_point(const PhotoScan& scan, const PhotoPlacement& at, double x, double y) {
    const double scale = at.scale > 0 ? at.scale : 1;
    const auto [W, H] = scan.size();
    return {std::clamp((x - at.left) / scale, 0.0, double(W)), std::clamp((y - at.top) / scale, 0.0, double(H))};
}

std::uint32_t whole(double v) {
    if (!(v > 0)) return 0;
    if (v >= double(std::numeric_limits<std::uint32_t>::max())) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(std::round(v));
}

void start_worker(PhotoScan& scan, ScanPlace& place, const ScanRequest& request) {
    scan.mailbox = std::make_shared<ScanMailbox>();
    auto token = std::make_shared<const bool>(true);
    scan.worker = token;
    scan.running = request;
    scan.running_turns = scan.turns;
    scan.running_turned = scan.turns != 0 ? std::make_shared<engine::SharedSignaturePhoto>() : nullptr;
    SignatureScanJob job{scan.mailbox, scan.photo,   place.repaint,       request.frame, request.sensitivity,
                         request.final, std::move(token), scan.turns, scan.running_turned};
    place.starter.start(std::move(job));
}

// The photo at most kPhotoTextureSide pixels a side, as RGB again.
engine::SharedSignaturePhoto reduced_for_texture(const engine::SignaturePhoto& photo) {
    const engine::DecodedPicture rgba = engine::signature_photo_preview(photo, kPhotoTextureSide);
    auto shown = std::make_shared<engine::SignaturePhoto>();
    shown->width = rgba.width, shown->height = rgba.height;
    const base::ByteView from = rgba.rgba.view();
    const std::size_t n = std::size_t{rgba.width} * rgba.height;
    shown->rgb.resize(n * 3);
    for (std::size_t i = 0; i < n && i * 4 + 2 < from.size(); ++i) std::copy_n(from.data() + i * 4, 3, shown->rgb.data() + i * 3);
    return shown;
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> PhotoScan::size() const noexcept {
    if (!photo) return {0, 0};
    if (turns % 2 == 1) return {photo->height, photo->width};
    return {photo->width, photo->height};
}

std::uint64_t next_photo_id() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

std::expected<PhotoScan, std::string> new_photo_scan(engine::SharedSignaturePhoto photo) {
    if (!photo) return std::unexpected(std::string("unknown error"));
    std::optional<ScanFrame> frame;
    engine::SharedSignaturePhoto shown;
    auto proposed = scan_signature_guarded([&]() -> ScanResult {
        frame = engine::suggest_signature_frame(photo);
        shown = reduced_for_texture(*photo);
        return engine::SignatureImage();
    });
    if (!proposed) return std::unexpected(proposed.error());
    PhotoScan scan;
    scan.photo = std::move(photo);
    scan.shown = std::move(shown);
    scan.photo_id = next_photo_id();
    scan.frame = *frame;
    return scan;
}

void start_scan(PhotoScan& scan, ScanPlace place, bool final) {
    if (!scan.loaded()) return;
    scan.final_and_current = false;
    const ScanRequest request{scan.frame, scan.sensitivity, final};
    if (scan.running) {
        scan.pending = request;
        return;
    }
    start_worker(scan, place, request);
}

void poll_scan(PhotoScan& scan, ScanPlace place) {
    if (!scan.running || !scan.mailbox) return;
    // The worker posts before it lets go of its token, so a token gone with an empty
    // mailbox means it ended without an answer.
    const bool ended = scan.worker.expired();
    std::optional<ScanResult> result = scan.mailbox->take();
    if (!result) {
        if (!ended) return;
        result = std::unexpected(std::string("the scan stopped unexpectedly"));
    }
    const ScanRequest job = *std::exchange(scan.running, std::nullopt);
    // The worker turned the photo: it replaces ours, and only the turns made since remain.
    if (const auto turned = std::exchange(scan.running_turned, nullptr); turned && *turned) {
        scan.photo = *turned;
        scan.turns = static_cast<std::uint8_t>((scan.turns + 4 - scan.running_turns % 4) % 4);
    }
    scan.mailbox.reset();
    scan.worker.reset();
    deliver_scan(scan, place.picture, job, std::move(*result));
    if (std::optional<ScanRequest> next = std::exchange(scan.pending, std::nullopt)) start_worker(scan, place, *next);
}

void deliver_scan(PhotoScan& scan, std::optional<engine::SignatureImage>& picture, const ScanRequest& job,
                  ScanResult result) {
    scan.final_and_current = job.final && job.frame == scan.frame && job.sensitivity == scan.sensitivity;
    if (result) {
        picture = std::move(*result);
        scan.message.reset();
        return;
    }
    picture.reset();
    scan.message = std::move(result.error());
}

bool scan_ready(const PhotoScan& scan, bool has_picture) {
    return scan.loaded() && !scan.running && !scan.pending && scan.drag == FrameDrag::None &&
           scan.final_and_current && has_picture;
}

void turn_scan_photo(PhotoScan& scan, ScanPlace place, bool counter_clockwise) {
    if (!scan.loaded()) return;
    // The reduced copy turns now (a scan made by hand has none yet); the photo itself on
    // the next worker, off the frame.
    if (!scan.shown) scan.shown = turned_photo(reduced_for_texture(*scan.photo), scan.turns);
    engine::turn_signature_photo(scan.shown, counter_clockwise, ScanFrame{});
    const auto [W, H] = scan.size();
    scan.turns = static_cast<std::uint8_t>((scan.turns + (counter_clockwise ? 3 : 1)) % 4);
    const auto [w, h] = scan.size();
    scan.frame = engine::clamp_scan_frame(engine::turn_scan_frame(scan.frame, W, H, counter_clockwise), w, h);
    scan.photo_id = next_photo_id();
    start_scan(scan, std::move(place), true);
}

FramePointer frame_pointer(const PhotoScan& scan, const PhotoPlacement& at, double x, double y) {
    if (const auto corner = corner_near(scan.frame, at, x, y))
        return *corner == 0 || *corner == 3 ? FramePointer::ResizeNwSe : FramePointer::ResizeNeSw;
    if (inside(scan.frame, at, x, y)) return FramePointer::Grab;
    return FramePointer::Crosshair;
}

void begin_frame_drag(PhotoScan& scan, const PhotoPlacement& at, double x, double y) {
    if (!scan.loaded()) return;
    if (const auto corner = corner_near(scan.frame, at, x, y)) {
        const auto corners = screen_corners(scan.frame, at);
        const Corner opposite = corners[3 - *corner];
        const Corner fixed = photo_point(scan, at, opposite.x, opposite.y);
        scan.drag = FrameDrag::Resize;
        scan.anchor_x = fixed.x, scan.anchor_y = fixed.y;
        return;
    }
    const Corner p = photo_point(scan, at, x, y);
    if (inside(scan.frame, at, x, y)) {
        scan.drag = FrameDrag::Move;
        scan.anchor_x = p.x - scan.frame.x, scan.anchor_y = p.y - scan.frame.y;
        return;
    }
    scan.drag = FrameDrag::Resize;
    scan.anchor_x = p.x, scan.anchor_y = p.y;
}

bool drag_frame(PhotoScan& scan, const PhotoPlacement& at, double x, double y) {
    if (!scan.loaded() || scan.drag == FrameDrag::None) return false;
    const Corner p = photo_point(scan, at, x, y);
    const auto [photo_w, photo_h] = scan.size();
    const double W = photo_w, H = photo_h;
    double left, top, width, height;
    if (scan.drag == FrameDrag::Resize) {
        left = std::min(scan.anchor_x, p.x), top = std::min(scan.anchor_y, p.y);
        width = std::abs(p.x - scan.anchor_x), height = std::abs(p.y - scan.anchor_y);
    } else {
        width = scan.frame.width, height = scan.frame.height;
        left = std::clamp(p.x - scan.anchor_x, 0.0, std::max(W - width, 0.0));
        top = std::clamp(p.y - scan.anchor_y, 0.0, std::max(H - height, 0.0));
    }
    const double smallest = std::max(kSmallestFrame / (at.scale > 0 ? at.scale : 1), 1.0);
    ScanFrame next{whole(left), whole(top), whole(std::max(width, smallest)), whole(std::max(height, smallest))};
    next = engine::clamp_scan_frame(next, photo_w, photo_h);
    if (next == scan.frame) return false;
    scan.frame = next;
    return true;
}

bool end_frame_drag(PhotoScan& scan) { return std::exchange(scan.drag, FrameDrag::None) != FrameDrag::None; }

}  // namespace zantorel::gui::fill_sign
