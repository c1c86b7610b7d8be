# Writes OUTPUT, a C++ source holding each catalogue file of DIR (CODES, one
# "<code>.tsv" each) as a byte array, and `compiled_catalogue` to look them up.
# Run as: cmake -DDIR=... -DCODES="a;b" -DOUTPUT=... -P embed_catalogues.cmake
set(body "")
set(lookup "")
foreach(code ${CODES})
  string(MAKE_C_IDENTIFIER "${code}" name)
  file(READ "${DIR}/${code}.tsv" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "constexpr unsigned char k_${name}[] = {${bytes}0x00};\n")
  string(APPEND lookup "    if (code == \"${code}\") return text_of(k_${name}, ${size});\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated from the catalogue files; do not edit.
#include \"compiled_catalogues.hpp\"

#include <cstddef>

namespace zantorel::gui::i18n {

namespace {

${body}
std::string_view text_of(const unsigned char* bytes, std::size_t size) noexcept {
    return std::string_view(reinterpret_cast<const char*>(bytes), size);
}

}  // namespace

std::string_view compiled_catalogue(std::string_view code) noexcept {
${lookup}    return {};
}

}  // namespace zantorel::gui::i18n
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
