#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "program_store.hpp"

namespace {

using namespace zantorel;
using gui::shell::decode_stored_program;
using gui::shell::encode_stored_program;
using gui::shell::program_key;
using gui::shell::program_store_file;
using gui::shell::StoredProgram;

TEST(ProgramStore, TheFileLiesInTheUsersCacheFolder) {
    EXPECT_EQ(program_store_file("/c", "/h"), std::filesystem::path("/c/zantorel/toolkit-program"));
    EXPECT_EQ(program_store_file("relative", "/h"), std::filesystem::path("/h/.cache/zantorel/toolkit-program"));
    EXPECT_EQ(program_store_file(nullptr, "/h"), std::filesystem::path("/h/.cache/zantorel/toolkit-program"));
    EXPECT_EQ(program_store_file(nullptr, nullptr), std::nullopt);
    EXPECT_EQ(program_store_file("", "relative"), std::nullopt);
}

TEST(ProgramStore, AStoredProgramIsTakenOnlyForItsDriverAndSourcesAndOnlyWhole) {
    const std::string key = program_key("Mesa\nllvmpipe\n4.5 (Core Profile) Mesa 22.3.6", "vertex", "fragment");
    const StoredProgram program{0x1234, {1, 2, 3, 4, 5}};
    const base::ByteVec bytes = encode_stored_program(key, program);

    const auto back = decode_stored_program(bytes, key);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->format, 0x1234u);
    EXPECT_EQ(back->binary, program.binary);

    // Another driver, or sources changed in either shader (the key keeps them apart).
    EXPECT_FALSE(decode_stored_program(bytes, program_key("Mesa\nllvmpipe\n4.5 (Core Profile) Mesa 23.0", "vertex",
                                                          "fragment")));
    EXPECT_FALSE(decode_stored_program(bytes, program_key("Mesa\nllvmpipe\n4.5 (Core Profile) Mesa 22.3.6", "vertexfragment", "")));

    // A file cut short or grown, and one that is not a store at all.
    for (std::size_t cut : {std::size_t{0}, std::size_t{10}, bytes.size() - 1})
        EXPECT_FALSE(decode_stored_program(base::ByteView(bytes).first(cut), key)) << cut;
    base::ByteVec longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(decode_stored_program(longer, key));
    base::ByteVec other = bytes;
    other[0] ^= 1;
    EXPECT_FALSE(decode_stored_program(other, key));
    // No binary at all.
    EXPECT_FALSE(decode_stored_program(encode_stored_program(key, StoredProgram{1, {}}), key));
}

}  // namespace
