#include "zantorel/gui/fill_sign/scan.hpp"

#include <exception>
#include <utility>

#include "zantorel/base/detached_thread.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::fill_sign {

namespace {

constexpr std::size_t kScanStackBytes = 8u << 20;

}  // namespace

ScanResult lift_not_available(const ScanPicture&, ScanFrame, std::uint8_t, std::uint32_t) {
    return std::unexpected(std::string(i18n::tr("Lifting a signature from a photo is not available yet")));
}

ScanResult scan_signature_guarded(const SignatureLift& lift, const ScanPicture& photo, ScanFrame frame,
                                  std::uint8_t sensitivity, std::uint32_t working_size) {
    try {
        return lift(photo, frame, sensitivity, working_size);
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

void run_signature_scan(SignatureScanJob job, const SignatureLift& lift) {
    const std::uint32_t size = job.full ? kFullScanSize : kQuickScanSize;
    ScanResult result = job.photo ? scan_signature_guarded(lift, *job.photo, job.frame, job.sensitivity, size)
                                  : std::unexpected(std::string("unknown error"));
    if (const std::shared_ptr<ScanMailbox> to = job.to.lock()) to->post(std::move(result));
    if (job.repaint) job.repaint();
}

void start_signature_scan(SignatureScanJob job, SignatureLift lift) {
    auto shared = std::make_shared<std::pair<SignatureScanJob, SignatureLift>>(std::move(job), std::move(lift));
    const auto started = base::start_detached_thread("signature-scan", kScanStackBytes, [shared] {
        run_signature_scan(std::move(shared->first), shared->second);
    });
    if (!started) run_signature_scan(std::move(shared->first), shared->second);
}

}  // namespace zantorel::gui::fill_sign
