// Character reads of C streams without the stream's lock, on one thread, for a while.
#pragma once

namespace zantorel::gui::shell {

// While one lives, getc on the thread that made it reads without taking the stream's lock.
// glibc takes that lock for every getc once a second thread exists, and the window system's
// start reads the X11 compose table (about half a megabyte in UTF-8 locales) one getc at a
// time, by then beside the program's other start-up threads: about 8 ms of lock traffic on
// the way to the first frame. A stream that only its own thread reads needs no lock, so
// this is for steps whose streams are their own, opened and closed inside the step on this
// thread (the window system's start). Other threads, and this thread outside the step, keep
// the locked read. Nests.
class UnlockedStreamReads {
public:
    UnlockedStreamReads();
    ~UnlockedStreamReads();
    UnlockedStreamReads(const UnlockedStreamReads&) = delete;
    UnlockedStreamReads& operator=(const UnlockedStreamReads&) = delete;

private:
    bool before_;
};

}  // namespace zantorel::gui::shell
