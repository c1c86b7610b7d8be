// The toolkit's linked shader program kept between starts as the driver's own program
// binary. A start that finds it skips the GLSL compile of the OpenGL 3 renderer: on
// Mesa that compile builds the compiler's library of built-in functions (~7 MB, held
// while the GL context lives, and ~9 ms). A stored program the driver no longer takes
// (a new driver, a damaged file) is compiled from source as before and stored again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/base/bytes.hpp"

namespace zantorel::gui::shell {

// $XDG_CACHE_HOME/zantorel/toolkit-program (~/.cache without an absolute XDG_CACHE_HOME);
// none without either.
std::optional<std::filesystem::path> program_store_file(const char* xdg_cache_home, const char* home);

// What a stored program was made for: the driver (vendor, renderer, version) and the
// two shader sources.
std::string program_key(std::string_view driver, std::string_view vertex_source, std::string_view fragment_source);

struct StoredProgram {
    std::uint32_t format = 0;  // the driver's binary format
    base::ByteVec binary;
};

// The file's bytes: a header, the key, the format and the binary.
base::ByteVec encode_stored_program(std::string_view key, const StoredProgram& program);
// The program stored for `key`; none when the bytes are of another key or not whole.
std::optional<StoredProgram> decode_stored_program(base::ByteView bytes, std::string_view key);

// Hands the OpenGL 3 toolkit renderer the store in `file` (none: every start compiles),
// for the current GL context. Called before the renderer makes its device objects.
void use_program_store(std::optional<std::filesystem::path> file);

}  // namespace zantorel::gui::shell
