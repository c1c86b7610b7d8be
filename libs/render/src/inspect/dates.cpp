#include "zantorel/render/dates.hpp"

namespace zantorel::render {

std::string parse_pdf_date(std::string_view text) {
    std::string_view rest = text;
    while (rest.starts_with("D:")) rest.remove_prefix(2);
    if (rest.size() < 12) return std::string(text);
    for (std::size_t i = 0; i < 12; ++i)
        if (rest[i] < '0' || rest[i] > '9') return std::string(text);
    std::string out;
    out.reserve(16);
    out.append(rest.substr(0, 4)).append("-").append(rest.substr(4, 2)).append("-").append(rest.substr(6, 2));
    out.append(" ").append(rest.substr(8, 2)).append(":").append(rest.substr(10, 2));
    return out;
}

}  // namespace zantorel::render
