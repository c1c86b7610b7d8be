#include "zantorel/gui/i18n/case.hpp"

#include <unicode/ucasemap.h>

#include <cstdint>
#include <memory>

namespace zantorel::gui::i18n {

namespace {

struct CaseMapCloser {
    void operator()(UCaseMap* map) const noexcept { ucasemap_close(map); }
};

using Mapper = std::int32_t (*)(const UCaseMap*, char*, std::int32_t, const char*, std::int32_t, UErrorCode*);

std::string map_case(std::string_view text, Mapper mapper) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCaseMap, CaseMapCloser> map(ucasemap_open("", 0, &status));
    if (U_FAILURE(status)) return std::string(text);
    std::string out(text.size() + 8, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        status = U_ZERO_ERROR;
        const std::int32_t length =
            mapper(map.get(), out.data(), static_cast<std::int32_t>(out.size()), text.data(),
                                 static_cast<std::int32_t>(text.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<std::size_t>(length), '\0');
            continue;
        }
        if (U_FAILURE(status)) return std::string(text);
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
    return std::string(text);
}

}  // namespace

std::string lower_case(std::string_view text) { return map_case(text, ucasemap_utf8ToLower); }
std::string upper_case(std::string_view text) { return map_case(text, ucasemap_utf8ToUpper); }

}  // namespace zantorel::gui::i18n
