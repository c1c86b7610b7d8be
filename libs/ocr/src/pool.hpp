// The recognisers of an engine: Tesseract instances made on demand up to the cap and
// lent to one recognition at a time.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <expected>
#include <memory>
#include <mutex>
#include <vector>

#include <tesseract/baseapi.h>

#include "zantorel/ocr/engine.hpp"

namespace zantorel::ocr {

struct OcrEngine::Pool {
    ModelFiles models;
    std::size_t cap = 1;

    std::mutex mutex;
    std::condition_variable returned;
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> idle;
    std::size_t made = 0;

    // One recogniser lent to the holder, given back when the lease goes.
    class Lease {
    public:
        Lease(Pool& pool, std::unique_ptr<tesseract::TessBaseAPI> api) : pool_(&pool), api_(std::move(api)) {}
        Lease(Lease&&) = default;
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        tesseract::TessBaseAPI& operator*() const { return *api_; }
        tesseract::TessBaseAPI* operator->() const { return api_.get(); }

    private:
        Pool* pool_;
        std::unique_ptr<tesseract::TessBaseAPI> api_;
    };

    // An idle recogniser, a new one while fewer than `cap` exist, else the next one given
    // back. A new one that can't be made is an error and counts no more.
    std::expected<Lease, OcrError> borrow();
};

// A Tesseract instance with the model loaded and our settings, or why not.
std::expected<std::unique_ptr<tesseract::TessBaseAPI>, OcrError> make_recogniser(const ModelFiles& models);

}  // namespace zantorel::ocr
