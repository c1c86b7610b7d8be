#include "stream_reads.hpp"

#include <cstdio>

namespace {

// Initial-exec: getc must not reach the dynamic loader, which another thread may hold while
// it loads the graphics driver.
__attribute__((tls_model("initial-exec"))) thread_local bool unlocked_on_this_thread = false;

}  // namespace

namespace zantorel::gui::shell {

UnlockedStreamReads::UnlockedStreamReads() : before_(unlocked_on_this_thread) { unlocked_on_this_thread = true; }

UnlockedStreamReads::~UnlockedStreamReads() { unlocked_on_this_thread = before_; }

}  // namespace zantorel::gui::shell

// The program's getc, in front of the C library's for every library of the process (the
// link exports it). fgetc is the C library's getc under its other name, lock included.
#undef getc
extern "C" int getc(std::FILE* stream) {
    return unlocked_on_this_thread ? getc_unlocked(stream) : std::fgetc(stream);
}
