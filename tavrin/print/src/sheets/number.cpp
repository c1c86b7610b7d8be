#include "tavrin/print/sheets/number.hpp"

#include "zantorel/base/text.hpp"

namespace tavrin::print {

std::string format_number(double x) { return zantorel::base::pdf_number(x, 4); }

}  // namespace tavrin::print
