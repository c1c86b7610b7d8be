// libtiff and giflib, loaded by the first TIFF or GIF file a new document is made from:
// the program starts without them and the five libraries libtiff brings.
#pragma once

#include <gif_lib.h>
#include <tiffio.h>

#include <expected>
#include <string>

#include "zantorel/base/system_library.hpp"

namespace zantorel::create::detail {

#define ZT_TIFF_FUNCTIONS(X)                                                                                       \
    X(TIFFClientOpenExt)                                                                                           \
    X(TIFFClose)                                                                                                   \
    X(TIFFComputeStrip)                                                                                            \
    X(TIFFComputeTile)                                                                                             \
    X(TIFFGetField)                                                                                                \
    X(TIFFGetFieldDefaulted)                                                                                       \
    X(TIFFIsTiled)                                                                                                 \
    X(TIFFLastDirectory)                                                                                           \
    X(TIFFOpenOptionsAlloc)                                                                                        \
    X(TIFFOpenOptionsFree)                                                                                         \
    X(TIFFOpenOptionsSetErrorHandlerExtR)                                                                          \
    X(TIFFOpenOptionsSetMaxSingleMemAlloc)                                                                         \
    X(TIFFOpenOptionsSetWarningHandlerExtR)                                                                        \
    X(TIFFReadDirectory)                                                                                           \
    X(TIFFReadEncodedStrip)                                                                                        \
    X(TIFFReadEncodedTile)                                                                                         \
    X(TIFFSetField)                                                                                                \
    X(TIFFStripSize)                                                                                               \
    X(TIFFTileSize)                                                                                                \
    X(TIFFWriteEncodedStrip)

#define ZT_GIF_FUNCTIONS(X)                                                                                        \
    X(DGifCloseFile)                                                                                               \
    X(DGifGetExtension)                                                                                            \
    X(DGifGetExtensionNext)                                                                                        \
    X(DGifGetImageDesc)                                                                                            \
    X(DGifGetLine)                                                                                                 \
    X(DGifGetRecordType)                                                                                           \
    X(DGifOpen)                                                                                                    \
    X(GifErrorString)

// The functions the decoders call, typed as the libraries' headers declare them.
struct TiffLibrary {
    ZT_SYSTEM_FUNCTION_TABLE(ZT_TIFF_FUNCTIONS)
};
struct GifLibrary {
    ZT_SYSTEM_FUNCTION_TABLE(ZT_GIF_FUNCTIONS)
};

// Each library's functions, loaded by the first call (from any thread); the error, kept
// for the run, says which library is missing.
std::expected<const TiffLibrary*, std::string> tiff_library();
std::expected<const GifLibrary*, std::string> gif_library();

}  // namespace zantorel::create::detail
