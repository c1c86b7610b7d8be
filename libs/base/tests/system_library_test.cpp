#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>

#include "zantorel/base/system_library.hpp"

using namespace zantorel::base;

namespace {

TEST(SystemLibrary, FunctionsOfALoadedLibraryAreTheLibrarysOwn) {
    auto library = open_system_library("libz.so.1");
    ASSERT_TRUE(library) << library.error();
    decltype(&::zlibVersion) version = nullptr;
    ASSERT_TRUE(bind_system_function(*library, "libz.so.1", "zlibVersion", version));
    EXPECT_STREQ(version(), ZLIB_VERSION);
    // Opening again answers the same library.
    EXPECT_EQ(open_system_library("libz.so.1").value_or(nullptr), *library);
}

TEST(SystemLibrary, MissingLibrariesAndSymbolsAreNamed) {
    auto missing = open_system_library("libzantorel-absent.so.9");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("the system library libzantorel-absent.so.9 could not be loaded ("),
              std::string::npos)
        << missing.error();

    auto library = open_system_library("libz.so.1");
    ASSERT_TRUE(library) << library.error();
    int (*absent)() = nullptr;
    auto bound = bind_system_function(*library, "libz.so.1", "zantorel_absent_function", absent);
    ASSERT_FALSE(bound);
    EXPECT_EQ(bound.error().rfind("the system library libz.so.1 has no zantorel_absent_function (", 0), 0u)
        << bound.error();
    EXPECT_EQ(absent, nullptr);
}

}  // namespace
