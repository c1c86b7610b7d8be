#include "zantorel/render/search_fold.hpp"

#include "text/text_unicode.hpp"

namespace zantorel::render {

char32_t search_fold_char(char32_t c) {
    switch (c) {
        case 0x49: case 0x69: case 0x130: case 0x131: return U'i';
        case 0x3A3: case 0x3C2: case 0x3C3: return 0x3C3;
        default:
            // The full lowercase mapping equals the simple one for every
            // character but U+0130, which is handled above.
            return textu::simple_lower(c);
    }
}

std::string search_fold(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) textu::append_utf8(out, search_fold_char(textu::next_char(text, pos)));
    return out;
}

}  // namespace zantorel::render
