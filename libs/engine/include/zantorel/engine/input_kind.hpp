// What an input file is: the engine's callers tell PDFs, images and text files apart
// with the document-creation library's detection.
#pragma once

#include "zantorel/create/input_kind.hpp"

namespace zantorel::engine {

using create::detect_input_kind;
using create::InputKind;

}  // namespace zantorel::engine
