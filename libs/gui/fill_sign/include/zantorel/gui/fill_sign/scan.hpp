// Lifting a handwritten signature out of a photo on a short-lived "signature-scan"
// thread. The result goes into a mutex-guarded mailbox that the interface reads once
// per frame; nobody waits for the thread, and a closed creator drops the result.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/gui/fill_sign/mailbox.hpp"

namespace zantorel::gui::fill_sign {

// A decoded picture, RGBA, 4 bytes a pixel, rows top to bottom.
struct ScanPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// The part of the photo the user framed around the signature, in photo pixels.
struct ScanFrame {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
};

// The lifted signature, or why there is none.
using ScanResult = std::expected<ScanPicture, std::string>;

// The lifting code: photo, frame, ink sensitivity and working size in pixels.
using SignatureLift = std::function<ScanResult(const ScanPicture&, ScanFrame, std::uint8_t, std::uint32_t)>;

// The program's lift until one exists: answers that lifting is not available yet.
ScanResult lift_not_available(const ScanPicture&, ScanFrame, std::uint8_t, std::uint32_t);

inline constexpr std::uint32_t kFullScanSize = 2400;
inline constexpr std::uint32_t kQuickScanSize = 900;

// Where a scan's result waits for the interface.
using ScanMailbox = Mailbox<ScanResult>;

struct SignatureScanJob {
    std::weak_ptr<ScanMailbox> to;  // gone when the creator was closed
    std::shared_ptr<const ScanPicture> photo;
    std::function<void()> repaint;  // asks the window for a frame; may be empty
    ScanFrame frame;
    std::uint8_t sensitivity = 0;
    bool full = false;
};

// Runs the lift and turns an exception thrown inside it into an error: the exception's
// text, or "unknown error" when it carries none.
ScanResult scan_signature_guarded(const SignatureLift& lift, const ScanPicture& photo, ScanFrame frame,
                                  std::uint8_t sensitivity, std::uint32_t working_size);

// The thread's body: the guarded lift at the job's working size, the result posted
// (dropped when the mailbox is gone), then a repaint asked for.
void run_signature_scan(SignatureScanJob job, const SignatureLift& lift);

// Starts `run_signature_scan` on a thread "signature-scan". When the thread can't be
// made the scan runs here instead, so the request still gets its answer.
void start_signature_scan(SignatureScanJob job, SignatureLift lift);

}  // namespace zantorel::gui::fill_sign
