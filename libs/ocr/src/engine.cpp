#include "zantorel/ocr/engine.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <thread>

#include "chatter.hpp"
#include "pool.hpp"
#include "tesseract_library.hpp"
#include "zantorel/base/log.hpp"

namespace zantorel::ocr {

namespace {

constexpr std::string_view kLogTarget = "zantorel::ocr";

// The model is parsed by Tesseract only after we could open and read its start; a file
// that can't be read says so in the system's words.
std::optional<std::string> unreadable(const std::filesystem::path& model) {
    const int fd = ::open(model.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string(std::strerror(errno));
    char head[8];
    const ssize_t n = ::read(fd, head, sizeof head);
    const int err = errno;
    ::close(fd);
    if (n < 0) return std::string(std::strerror(err));
    if (n < static_cast<ssize_t>(sizeof head)) return std::string("the file is too short to be a model");
    return std::nullopt;
}

}  // namespace

std::expected<std::unique_ptr<tesseract::TessBaseAPI>, OcrError> make_recogniser(const ModelFiles& models) {
    const std::string model_path = models.model.string();
    if (std::optional<std::string> why = unreadable(models.model)) return std::unexpected(OcrError::load(model_path, *why));
    if (auto opened = detail::open_tesseract(); !opened) return std::unexpected(OcrError::load("ocr engine", opened.error()));
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    // A global setting of Tesseract's: every instance writes through the same file.
    api->SetVariable("debug_file", detail::chatter_file().c_str());
    const std::string language(kModelFileName.substr(0, kModelFileName.find('.')));
    if (api->Init(models.folder.c_str(), language.c_str(), tesseract::OEM_DEFAULT) != 0)
        return std::unexpected(OcrError::load(model_path, "Tesseract could not load it as a text recognition model"));
    const std::string alphabet(recognition_alphabet());
    if (!api->SetVariable("tessedit_char_whitelist", alphabet.c_str()))
        return std::unexpected(OcrError::load("ocr engine", "Tesseract does not take a character list"));
    api->SetPageSegMode(tesseract::PSM_AUTO);
    return api;
}

OcrEngine::Pool::Lease::~Lease() {
    if (!api_) return;
    api_->Clear();
    {
        std::lock_guard lock(pool_->mutex);
        pool_->idle.push_back(std::move(api_));
    }
    pool_->returned.notify_one();
}

std::expected<OcrEngine::Pool::Lease, OcrError> OcrEngine::Pool::borrow() {
    std::unique_lock lock(mutex);
    returned.wait(lock, [&] { return !idle.empty() || made < cap; });
    if (!idle.empty()) {
        std::unique_ptr<tesseract::TessBaseAPI> api = std::move(idle.back());
        idle.pop_back();
        return Lease(*this, std::move(api));
    }
    ++made;
    lock.unlock();
    // Loading takes a moment; other callers go on meanwhile.
    auto api = make_recogniser(models);
    if (!api) {
        {
            std::lock_guard again(mutex);
            --made;
        }
        returned.notify_one();
        return std::unexpected(api.error());
    }
    return Lease(*this, std::move(*api));
}

OcrEngine::OcrEngine(std::unique_ptr<Pool> pool) : pool_(std::move(pool)) {}
OcrEngine::~OcrEngine() = default;

const ModelFiles& OcrEngine::models() const noexcept { return pool_->models; }
std::size_t OcrEngine::capacity() const noexcept { return pool_->cap; }

std::size_t default_recogniser_cap() {
    const unsigned processors = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(processors, 1, 4);
}

std::expected<std::shared_ptr<const OcrEngine>, OcrError> load_ocr_engine(const ModelFiles& files, std::size_t cap) {
    try {
        // The first recogniser is made now: a model Tesseract refuses fails the load,
        // not a later recognition.
        auto first = make_recogniser(files);
        if (!first) return std::unexpected(first.error());
        auto pool = std::make_unique<OcrEngine::Pool>();
        pool->models = files;
        pool->cap = std::max<std::size_t>(cap, 1);
        pool->idle.push_back(std::move(*first));
        pool->made = 1;
        base::log_info(kLogTarget, "text recognition model loaded from " + files.model.string());
        return std::make_shared<const OcrEngine>(std::move(pool));
    } catch (const std::exception& e) {
        return std::unexpected(OcrError::load("ocr engine", e.what()));
    } catch (...) {
        return std::unexpected(OcrError::load("ocr engine", "unknown error"));
    }
}

std::expected<std::shared_ptr<const OcrEngine>, OcrError> load_ocr_engine() {
    const std::optional<ModelFiles> files = find_models();
    if (!files) return std::unexpected(OcrError::not_installed());
    return load_ocr_engine(*files);
}

std::expected<std::shared_ptr<const OcrEngine>, std::string> EngineSlot::get(const Loader& load) {
    std::lock_guard lock(mutex_);
    if (engine_) return engine_;
    auto loaded = load();
    if (!loaded) return std::unexpected(loaded.error().message());
    engine_ = *loaded;
    return engine_;
}

std::expected<std::shared_ptr<const OcrEngine>, std::string> shared_ocr_engine() {
    // Never destroyed: recognitions on threads nobody waits for may still use the engine
    // while the process ends.
    static EngineSlot* slot = new EngineSlot;
    return slot->get([] { return load_ocr_engine(); });
}

}  // namespace zantorel::ocr
