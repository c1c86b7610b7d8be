// The Scan tab's state: a photo of a signature on paper, the frame the user places over
// it, the ink sensitivity, and the one "signature-scan" worker at a time that lifts the
// signature. Quick previews run while the frame or the slider moves, a final lift when
// the user lets go; a request made while a worker runs waits, the newest replacing an
// older one. The interface thread owns all of it and never waits for the worker.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "zantorel/engine/signature_scan.hpp"
#include "zantorel/gui/fill_sign/scan.hpp"

namespace zantorel::gui::fill_sign {

// What a scan is asked to do.
struct ScanRequest {
    ScanFrame frame;
    std::uint8_t sensitivity = 50;
    bool final = false;
    friend bool operator==(const ScanRequest&, const ScanRequest&) = default;
};

enum class FrameDrag : std::uint8_t { None, Move, Resize };

struct PhotoScan {
    // None: no photo chosen. Turns are not applied to it on the interface thread: the
    // next worker turns it by `turns` clockwise quarters and hands the turned photo back.
    engine::SharedSignaturePhoto photo;
    std::uint8_t turns = 0;
    std::uint64_t photo_id = 0;          // new for every photo and every turn
    // The photo reduced for its texture (at most 1024 pixels a side), made with the scan
    // off the frame and turned with the photo.
    engine::SharedSignaturePhoto shown;
    ScanFrame frame;
    std::uint8_t sensitivity = 50;
    // The worker running: where its answer comes, the token it holds while it runs and
    // what it was asked.
    std::shared_ptr<ScanMailbox> mailbox;
    std::weak_ptr<const bool> worker;
    std::optional<ScanRequest> running;
    std::uint8_t running_turns = 0;
    std::shared_ptr<engine::SharedSignaturePhoto> running_turned;
    std::optional<ScanRequest> pending;
    // The last answer came from a final scan of the current frame and sensitivity.
    bool final_and_current = false;
    FrameDrag drag = FrameDrag::None;
    // Move: the pointer's offset inside the frame; resize: the fixed corner (photo pixels).
    double anchor_x = 0, anchor_y = 0;
    std::optional<std::string> message;  // why the last answer holds no picture

    bool loaded() const noexcept { return photo != nullptr; }
    // The photo's width and height as shown, its turns included.
    std::pair<std::uint32_t, std::uint32_t> size() const noexcept;
};

inline constexpr std::uint32_t kPhotoTextureSide = 1024;

// A number from a process-wide counter, new at every call.
std::uint64_t next_photo_id();

// The scan of a freshly decoded photo: the frame the engine proposes (the photo may be
// turned for a signature lying on its side), the reduced copy for the texture, a new
// photo id, sensitivity 50, idle. An exception while proposing becomes its text.
std::expected<PhotoScan, std::string> new_photo_scan(engine::SharedSignaturePhoto photo);

// Starts the workers; tests hold jobs back with one of their own.
class ScanStarter {
public:
    virtual ~ScanStarter() = default;
    virtual void start(SignatureScanJob job) = 0;
};
// The program's: a "signature-scan" thread per job.
class ThreadScanStarter final : public ScanStarter {
public:
    void start(SignatureScanJob job) override { start_signature_scan(std::move(job)); }
};

// What the scan functions need besides the state: the creator's picture, the starter
// and the window's repaint (may be empty).
struct ScanPlace {
    std::optional<engine::SignatureImage>& picture;
    ScanStarter& starter;
    std::function<void()> repaint;
};

// A scan of the current frame and sensitivity: started when idle, else the pending one.
void start_scan(PhotoScan& scan, ScanPlace place, bool final);
// Once a frame while a photo is loaded: a finished worker's answer delivered, then the
// pending request started.
void poll_scan(PhotoScan& scan, ScanPlace place);
// An answer for `job` applied to the state and the picture.
void deliver_scan(PhotoScan& scan, std::optional<engine::SignatureImage>& picture, const ScanRequest& job,
                  ScanResult result);
// Whether Apply may take the scan's picture.
bool scan_ready(const PhotoScan& scan, bool has_picture);

// The photo turned a quarter (its reduced copy at once, the photo itself by the next
// worker), the frame with it, a new id and a final scan.
void turn_scan_photo(PhotoScan& scan, ScanPlace place, bool counter_clockwise);

// Where the photo is drawn: its top-left corner on screen and the points per pixel.
struct PhotoPlacement {
    double left = 0, top = 0, scale = 1;
};

// The pointer shape over the photo while not dragging.
enum class FramePointer : std::uint8_t { ResizeNwSe, ResizeNeSw, Grab, Crosshair };
FramePointer frame_pointer(const PhotoScan& scan, const PhotoPlacement& at, double x, double y);

// A drag starting at screen point (x, y): a corner resizes, the inside moves, anywhere
// else draws a new frame from there.
void begin_frame_drag(PhotoScan& scan, const PhotoPlacement& at, double x, double y);
// The pointer moved while dragging: true when the frame changed (a preview is due).
bool drag_frame(PhotoScan& scan, const PhotoPlacement& at, double x, double y);
// The drag ended: true when one was going on (a final scan is due).
bool end_frame_drag(PhotoScan& scan);

}  // namespace zantorel::gui::fill_sign
