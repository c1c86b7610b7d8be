// Lifting a handwritten signature out of a photo on a short-lived "signature-scan"
// thread. The result goes into a mutex-guarded mailbox that the interface reads once
// per frame; nobody waits for the thread, and a closed creator drops the result.
#pragma once

#include <cstdint>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "zantorel/engine/signature_scan.hpp"
#include "zantorel/gui/fill_sign/mailbox.hpp"

namespace zantorel::gui::fill_sign {

using ScanFrame = engine::ScanFrame;

// The lifted signature, or the text shown in place of it.
using ScanResult = std::expected<engine::SignatureImage, std::string>;

inline constexpr std::uint32_t kFullScanSize = 2400;
inline constexpr std::uint32_t kQuickScanSize = 900;

// Where a scan's result waits for the interface.
using ScanMailbox = Mailbox<ScanResult>;

struct SignatureScanJob {
    std::weak_ptr<ScanMailbox> to;  // gone when the creator was closed
    engine::SharedSignaturePhoto photo;
    std::function<void()> repaint;  // asks the window for a frame; may be empty
    ScanFrame frame;
    std::uint8_t sensitivity = 0;
    bool full = false;
    // Held until the job has ended: the interface tells a scan that stopped without an
    // answer from one still running.
    std::shared_ptr<const bool> running;
    // Clockwise quarter turns the photo takes before the lift; the turned photo is left
    // in `turned` (when given) before the answer is posted.
    std::uint8_t turns = 0;
    std::shared_ptr<engine::SharedSignaturePhoto> turned{};
};

// The photo turned clockwise `turns` quarters (a fourth of a turn the other way for 3).
engine::SharedSignaturePhoto turned_photo(engine::SharedSignaturePhoto photo, std::uint8_t turns);

// Runs `lift` and turns an exception thrown inside it into an error: the exception's
// text, or "unknown error" when it carries none.
template <class Lift>
ScanResult scan_signature_guarded(Lift&& lift) {
    try {
        return lift();
    } catch (const std::exception& e) {
        return std::unexpected(std::string(e.what()));
    } catch (const char* text) {
        return std::unexpected(std::string(text ? text : "unknown error"));
    } catch (const std::string& text) {
        return std::unexpected(text);
    } catch (...) {
        return std::unexpected(std::string("unknown error"));
    }
}

// The engine's lift with its error as the text shown.
ScanResult lift_from_photo(const engine::SignaturePhoto& photo, ScanFrame frame, std::uint8_t sensitivity,
                           std::uint32_t working_size);

// The thread's body: the photo turned as asked, the guarded lift at the job's working
// size, the result posted (dropped when the mailbox is gone), then a repaint asked for.
void run_signature_scan(SignatureScanJob job);

// Starts `run_signature_scan` on a thread "signature-scan". When the thread can't be
// made the scan runs here instead, so the request still gets its answer.
void start_signature_scan(SignatureScanJob job);

}  // namespace zantorel::gui::fill_sign
