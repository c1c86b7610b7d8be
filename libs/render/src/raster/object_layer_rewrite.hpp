// Files the page reader refuses, or finds no pages in, that the object layer opens (an
// encryption dictionary the reader finds faulty, cross-reference data or a page tree
// it cannot mend): the reader is given an unencrypted full rewrite of what the object
// layer read, made in memory, so that every reading of the file agrees on whether it
// opens, with which password, and how many pages it has.
#pragma once

#include <optional>
#include <string>

#include "mupdf/mupdf_glue.h"
#include "zantorel/base/bytes.hpp"

namespace zantorel::render {

// The rewrite, when the object layer opens `bytes` with `password` (empty: none
// given) and can write what it read (with `only_when_rebuilt`, only when it rebuilt
// the file's index from the object headers); nothing otherwise.
std::optional<base::SharedBytes> object_layer_rewrite(const base::SharedBytes& bytes, const std::string& password,
                                                      bool only_when_rebuilt = false);

// A document the reader opened, and the bytes and password it reads them with.
struct ReaderOpening {
    int code = 0;               // the glue's open code: 0 opened
    fz_document* doc = nullptr; // when opened, the caller's to drop
    base::SharedBytes bytes;    // read in place while the document lives
    std::string password;       // opens further readings of `bytes`
};

// Opens `bytes` in `ctx`, or the object layer's rewrite of them when the reader
// refuses the file or counts no pages in it and the rewrite shows pages, or when the
// reader's index lists fewer objects than the trailer counts and the object layer
// rebuilt the index.
ReaderOpening open_as_the_object_layer_reads(fz_context* ctx, const base::SharedBytes& bytes,
                                             const std::string& password);

}  // namespace zantorel::render
