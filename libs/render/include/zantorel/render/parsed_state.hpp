// What the parses of a document keep between drawings: its loaded pages, the objects
// parsed for them and the interpreter store's entries for it (fonts, decoded images,
// colour spaces), and the extra readings made to draw several pages at once. A document that is not shown need not keep any of it: it is
// read again from the file when a page is drawn.
#pragma once

#include <cstddef>

#include "zantorel/base/bytes.hpp"

namespace zantorel::render {

// Drops all of that in every parse made from `bytes` (the render workers' shared parse
// and any other of the same bytes); each parse keeps one reading. Never waits: a parse some thread is using now drops
// it when that thread lets it go.
void release_parsed_state(const base::SharedBytes& bytes);

// The pages loaded in the parses of `bytes` now (their sum over the parses).
std::size_t loaded_pages(const base::SharedBytes& bytes);

// Closes the extra readings of the parses of `bytes` that no thread uses now (those made
// to draw several pages at once); each parse keeps one. Never waits.
void release_spare_readings(const base::SharedBytes& bytes);

// Closes one extra reading of the parses of `bytes` that no thread uses now, on the
// calling thread. The workers of a pool that goes away each close one on their way out,
// side by side: a reading holds its own store and caches, and the parse's last owner would
// otherwise close them all one after another.
void close_a_spare_reading(const base::SharedBytes& bytes);

// The interpreter's readings open in the parses of `bytes` now: one per parse, and one
// more for each thread that drew from a parse while its other readings were in use.
std::size_t parse_readings(const base::SharedBytes& bytes);

// Bytes the page interpreter's library holds now, over the whole process.
std::size_t interpreter_live_bytes();

}  // namespace zantorel::render
