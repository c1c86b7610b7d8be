// The text recognition engine: the model loaded into Tesseract, shared by the whole
// process. Tesseract's recogniser is not safe to use from two threads at once and holds
// tens of megabytes, so the engine keeps a small pool of them, capped, one per running
// recognition: callers share the engine without locks of their own, and a caller that
// finds every recogniser busy waits for one. What Tesseract writes about its work goes
// to the log, never to the terminal.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "zantorel/ocr/error.hpp"
#include "zantorel/ocr/models.hpp"

namespace zantorel::ocr {

class OcrEngine {
public:
    struct Pool;  // the recognisers (src/pool.hpp)

    explicit OcrEngine(std::unique_ptr<Pool> pool);
    OcrEngine(const OcrEngine&) = delete;
    OcrEngine& operator=(const OcrEngine&) = delete;
    ~OcrEngine();

    const ModelFiles& models() const noexcept;
    // At most this many recognitions run at once.
    std::size_t capacity() const noexcept;
    Pool& pool() const noexcept { return *pool_; }

private:
    std::unique_ptr<Pool> pool_;
};

// The number of recognisers an engine keeps at most: the processor count, 1 to 4.
std::size_t default_recogniser_cap();

// A new engine from the first folder find_models answers: NotInstalled without one;
// Load with the model's path when the file can't be read or is not a model Tesseract
// takes, with "ocr engine" when Tesseract refuses its settings.
std::expected<std::shared_ptr<const OcrEngine>, OcrError> load_ocr_engine();
std::expected<std::shared_ptr<const OcrEngine>, OcrError> load_ocr_engine(const ModelFiles& files,
                                                                           std::size_t cap = default_recogniser_cap());

// An engine kept once a load succeeded; a failed load leaves the slot empty. Callers
// that ask while another loads wait for that load.
class EngineSlot {
public:
    using Loader = std::function<std::expected<std::shared_ptr<const OcrEngine>, OcrError>()>;
    // The kept engine, else the loader's (kept when it succeeds), else its error's message.
    std::expected<std::shared_ptr<const OcrEngine>, std::string> get(const Loader& load);

private:
    std::mutex mutex_;
    std::shared_ptr<const OcrEngine> engine_;
};

// The process's engine, loaded by the first call that succeeds and kept until the
// process ends; callers at the same time wait for one load. A failed load is not kept,
// so a later call tries again (after the models were installed, say); its answer is the
// error's message.
std::expected<std::shared_ptr<const OcrEngine>, std::string> shared_ocr_engine();

}  // namespace zantorel::ocr
