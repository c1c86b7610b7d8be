#include "zantorel/ocr/error.hpp"

namespace zantorel::ocr {

std::string OcrError::message() const {
    switch (kind_) {
        case Kind::NotInstalled:
            return "the text recognition models are not installed (reinstall Zantorel, or set ZANTOREL_MODELS to "
                   "the folder that holds them)";
        case Kind::Load: return "loading " + what_ + ": " + detail_;
        case Kind::Recognition: return "text recognition failed: " + detail_;
        case Kind::EmptyImage: return "the image is empty";
    }
    return "text recognition failed: " + detail_;
}

}  // namespace zantorel::ocr
