// Preloaded into a recorded program (record.py, trace.py --preload): registers the
// program file's loaded segments with userfaultfd in write-protect mode, none of their
// pages ever protected, which turns off the kernel's mapping of the neighbouring pages of
// a fault. The pages the program then has mapped are the pages it read, and the tracer
// lists them. It changes nothing else: no fault is ever delivered to it. A kernel without
// write protection of unmapped file pages refuses the registration; it says so, and the
// list then holds the neighbours too (the order gathers less, nothing breaks).
#define _GNU_SOURCE
#include <fcntl.h>
#include <link.h>
#include <linux/userfaultfd.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

// Newer than the system's headers: protection of pages not mapped yet, and faults the
// kernel resolves itself.
#define EXACT_WP_UNPOPULATED (1ULL << 13)
#define EXACT_WP_ASYNC (1ULL << 15)

static int register_program(struct dl_phdr_info* info, size_t size, void* data) {
    (void)size;
    if (info->dlpi_name && info->dlpi_name[0]) return 0;  // the program's own file comes first, unnamed
    const int fd = *(const int*)data;
    const unsigned long page = (unsigned long)sysconf(_SC_PAGESIZE);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)* ph = &info->dlpi_phdr[i];
        if (ph->p_type != PT_LOAD) continue;
        const unsigned long lo = (info->dlpi_addr + ph->p_vaddr) / page * page;
        const unsigned long hi = (info->dlpi_addr + ph->p_vaddr + ph->p_filesz) / page * page;
        if (hi <= lo) continue;
        struct uffdio_register r = {.range = {lo, hi - lo}, .mode = UFFDIO_REGISTER_MODE_WP};
        if (ioctl(fd, UFFDIO_REGISTER, &r) != 0) perror("exact_pages: a segment could not be registered");
    }
    return 1;
}

__attribute__((constructor)) static void exact_pages(void) {
    const int fd = (int)syscall(SYS_userfaultfd, O_CLOEXEC | O_NONBLOCK);
    struct uffdio_api api = {.api = UFFD_API, .features = EXACT_WP_UNPOPULATED | EXACT_WP_ASYNC};
    if (fd < 0 || ioctl(fd, UFFDIO_API, &api) != 0) {
        perror("exact_pages: userfaultfd");
        return;
    }
    dl_iterate_phdr(register_program, (void*)&fd);
}
