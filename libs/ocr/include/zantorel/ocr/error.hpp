// The error of every text recognition operation.
#pragma once

#include <cstdint>
#include <string>

namespace zantorel::ocr {

class OcrError {
public:
    enum class Kind : std::uint8_t { NotInstalled, Load, Recognition, EmptyImage };

    static OcrError not_installed() { return OcrError(Kind::NotInstalled); }
    // What was being loaded (a model file's path, or "ocr engine") and why it failed.
    static OcrError load(std::string what, std::string detail) {
        return OcrError(Kind::Load, std::move(what), std::move(detail));
    }
    static OcrError recognition(std::string detail) { return OcrError(Kind::Recognition, {}, std::move(detail)); }
    static OcrError empty_image() { return OcrError(Kind::EmptyImage); }

    Kind kind() const noexcept { return kind_; }
    const std::string& what() const noexcept { return what_; }
    const std::string& detail() const noexcept { return detail_; }

    // "the text recognition models are not installed (...)", "loading {what}: {detail}",
    // "text recognition failed: {detail}" or "the image is empty".
    std::string message() const;

    friend bool operator==(const OcrError&, const OcrError&) = default;

private:
    explicit OcrError(Kind kind, std::string what = {}, std::string detail = {})
        : kind_(kind), what_(std::move(what)), detail_(std::move(detail)) {}

    Kind kind_;
    std::string what_;
    std::string detail_;
};

}  // namespace zantorel::ocr
