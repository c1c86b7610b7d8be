// The CUPS client library, loaded on the first call of the printing service: the program
// starts without it and the eighteen libraries it brings (TLS, Kerberos, DNS-SD).
#pragma once

#include <cups/cups.h>
// The PPD reader is marked as old in CUPS's headers, but it is the one way to a queue's
// driver settings (groups, options and choices with their texts).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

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
    X(cupsGetPPD3)                                                                                                 \
    X(cupsGetOption)                                                                                               \
    X(cupsLastError)                                                                                               \
    X(cupsLastErrorString)                                                                                         \
    X(cupsLocalizeDestMedia)                                                                                       \
    X(cupsLocalizeDestOption)                                                                                      \
    X(cupsLocalizeDestValue)                                                                                       \
    X(cupsServer)                                                                                                  \
    X(cupsStartDestDocument)                                                                                       \
    X(cupsWriteRequestData)                                                                                        \
    X(httpClose)                                                                                                   \
    X(httpConnect2)                                                                                                \
    X(ippEnumString)                                                                                               \
    X(ippGetCount)                                                                                                 \
    X(ippGetInteger)                                                                                               \
    X(ippGetRange)                                                                                                 \
    X(ippGetString)                                                                                                \
    X(ippGetValueTag)                                                                                              \
    X(ippPort)                                                                                                     \
    X(ppdClose)                                                                                                    \
    X(ppdOpenFile)

// The functions the service calls, typed as CUPS's headers declare them.
struct CupsLibrary {
    ZT_SYSTEM_FUNCTION_TABLE(TAVRIN_CUPS_FUNCTIONS)
};
#pragma GCC diagnostic pop

// The library's functions, loaded by the first call (from any thread); the error, kept
// for the run, says that CUPS is missing.
std::expected<const CupsLibrary*, std::string> cups_library();

}  // namespace tavrin::print
