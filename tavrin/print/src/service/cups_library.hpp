// The CUPS client library, loaded on the first call of the printing service: the program
// starts without it and the eighteen libraries it brings (TLS, Kerberos, DNS-SD).
#pragma once

#include <cups/cups.h>

#include <expected>
#include <string>

#include "zantorel/base/system_library.hpp"

namespace tavrin::print {

#define TAVRIN_CUPS_FUNCTIONS(X)                                                                                   \
    X(cupsAddOption)                                                                                               \
    X(cupsCancelDestJob)                                                                                           \
    X(cupsCheckDestSupported)                                                                                      \
    X(cupsCopyDestConflicts)                                                                                       \
    X(cupsCopyDestInfo)                                                                                            \
    X(cupsCreateDestJob)                                                                                           \
    X(cupsEncryption)                                                                                              \
    X(cupsEnumDests)                                                                                               \
    X(cupsFindDestDefault)                                                                                         \
    X(cupsFindDestSupported)                                                                                       \
    X(cupsFinishDestDocument)                                                                                      \
    X(cupsFreeDestInfo)                                                                                            \
    X(cupsFreeDests)                                                                                               \
    X(cupsFreeOptions)                                                                                             \
    X(cupsGetDestMediaByIndex)                                                                                     \
    X(cupsGetDestMediaByName)                                                                                      \
    X(cupsGetDestMediaBySize)                                                                                      \
    X(cupsGetDestMediaCount)                                                                                       \
    X(cupsGetDestMediaDefault)                                                                                     \
    X(cupsGetNamedDest)                                                                                            \
    X(cupsGetOption)                                                                                               \
    X(cupsLastError)                                                                                               \
    X(cupsLastErrorString)                                                                                         \
    X(cupsLocalizeDestMedia)                                                                                       \
    X(cupsServer)                                                                                                  \
    X(cupsStartDestDocument)                                                                                       \
    X(cupsWriteRequestData)                                                                                        \
    X(httpClose)                                                                                                   \
    X(httpConnect2)                                                                                                \
    X(ippGetCount)                                                                                                 \
    X(ippGetRange)                                                                                                 \
    X(ippGetString)                                                                                                \
    X(ippGetValueTag)                                                                                              \
    X(ippPort)

// The functions the service calls, typed as CUPS's headers declare them.
struct CupsLibrary {
    ZT_SYSTEM_FUNCTION_TABLE(TAVRIN_CUPS_FUNCTIONS)
};

// The library's functions, loaded by the first call (from any thread); the error, kept
// for the run, says that CUPS is missing.
std::expected<const CupsLibrary*, std::string> cups_library();

}  // namespace tavrin::print
