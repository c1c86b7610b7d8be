#include "zantorel/render/search_fold.hpp"

#include "text/text_unicode.hpp"

namespace zantorel::render {

std::string search_fold(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t c = textu::next_char(text, pos);
        switch (c) {
            case 0x49: case 0x69: case 0x130: case 0x131: c = U'i'; break;
            case 0x3A3: case 0x3C2: case 0x3C3: c = 0x3C3; break;
            default:
                // The full lowercase mapping equals the simple one for every
                // character but U+0130, which is handled above.
                c = textu::simple_lower(c);
        }
        textu::append_utf8(out, c);
    }
    return out;
}

}  // namespace zantorel::render
