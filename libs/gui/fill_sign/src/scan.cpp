#include "zantorel/gui/fill_sign/scan.hpp"

#include <utility>

#include "zantorel/base/detached_thread.hpp"

namespace zantorel::gui::fill_sign {

namespace {

constexpr std::size_t kScanStackBytes = 8u << 20;

}  // namespace

ScanResult lift_from_photo(const engine::SignaturePhoto& photo, ScanFrame frame, std::uint8_t sensitivity,
                           std::uint32_t working_size) {
    auto lifted = engine::lift_signature(photo, frame, sensitivity, working_size);
    if (!lifted) return std::unexpected(lifted.error().message());
    return std::move(*lifted);
}

engine::SharedSignaturePhoto turned_photo(engine::SharedSignaturePhoto photo, std::uint8_t turns) {
    switch (turns % 4) {
        case 1: engine::turn_signature_photo(photo, false, {}); break;
        case 2:
            engine::turn_signature_photo(photo, false, {});
            engine::turn_signature_photo(photo, false, {});
            break;
        case 3: engine::turn_signature_photo(photo, true, {}); break;
        default: break;
    }
    return photo;
}

void run_signature_scan(SignatureScanJob job) {
    const std::uint32_t size = job.full ? kFullScanSize : kQuickScanSize;
    ScanResult result = job.photo ? scan_signature_guarded([&] {
        if (job.turns % 4 != 0) {
            job.photo = turned_photo(std::move(job.photo), job.turns);
            if (job.turned) *job.turned = job.photo;
        }
        return lift_from_photo(*job.photo, job.frame, job.sensitivity, size);
    })
                                  : std::unexpected(std::string("unknown error"));
    job.photo.reset();
    if (const std::shared_ptr<ScanMailbox> to = job.to.lock()) to->post(std::move(result));
    if (job.repaint) job.repaint();
}

void start_signature_scan(SignatureScanJob job) {
    auto shared = std::make_shared<SignatureScanJob>(std::move(job));
    const auto started = base::start_detached_thread("signature-scan", kScanStackBytes, [shared] {
        run_signature_scan(std::move(*shared));
    });
    if (!started) run_signature_scan(std::move(*shared));
}

}  // namespace zantorel::gui::fill_sign
