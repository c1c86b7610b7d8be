// Preloaded into the program by cold_japanese_e2e.py: the opening of the font files whose
// path holds ZANTOREL_E2E_HELD_NAME is held until the file ZANTOREL_E2E_HELD_GATE exists,
// as a font file on a slow disk would be. Each held opening is written to the gate's name
// with ".held" added: the thread that asked and the process's main thread.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static void hold_if_named(const char* path) {
    const char* name = getenv("ZANTOREL_E2E_HELD_NAME");
    const char* gate = getenv("ZANTOREL_E2E_HELD_GATE");
    if (!path || !name || !gate || !*name || !strstr(path, name)) return;
    struct stat st;
    if (stat(gate, &st) == 0) return;
    char record[4096];
    snprintf(record, sizeof record, "%s.held", gate);
    FILE* out = fopen(record, "ae");
    if (out) {
        fprintf(out, "%ld %d %s\n", (long)syscall(SYS_gettid), (int)getpid(), path);
        fclose(out);
    }
    // Two minutes at most: a check that never opens the gate still ends.
    const struct timespec tick = {0, 10 * 1000 * 1000};
    for (int i = 0; i < 12000 && stat(gate, &st) != 0; ++i) nanosleep(&tick, NULL);
}

static int mode_of(int flags, va_list args) { return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, int) : 0; }

#define HELD_OPEN(fn)                                                                     \
    int fn(const char* path, int flags, ...) {                                            \
        va_list args;                                                                     \
        va_start(args, flags);                                                            \
        const int mode = mode_of(flags, args);                                            \
        va_end(args);                                                                     \
        hold_if_named(path);                                                              \
        int (*next)(const char*, int, ...) = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, #fn); \
        return next(path, flags, mode);                                                   \
    }
HELD_OPEN(open)
HELD_OPEN(open64)

#define HELD_OPENAT(fn)                                                                   \
    int fn(int dir, const char* path, int flags, ...) {                                   \
        va_list args;                                                                     \
        va_start(args, flags);                                                            \
        const int mode = mode_of(flags, args);                                            \
        va_end(args);                                                                     \
        hold_if_named(path);                                                              \
        int (*next)(int, const char*, int, ...) = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, #fn); \
        return next(dir, path, flags, mode);                                              \
    }
HELD_OPENAT(openat)
HELD_OPENAT(openat64)
