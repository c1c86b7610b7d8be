#include "zantorel/base/compiled_in.hpp"

#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace zantorel::base {

namespace {

struct Search {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    bool read_only = false;  // the loaded file's bytes there were never written
};

bool overlaps(std::uintptr_t lo, std::uintptr_t hi, const Search& s) { return lo < s.end && s.begin < hi; }

// A file whose loader patched its read-only segments (text relocations) has written them.
bool has_text_relocations(const dl_phdr_info& info) {
    for (ElfW(Half) i = 0; i < info.dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info.dlpi_phdr[i];
        if (ph.p_type != PT_DYNAMIC) continue;
        for (auto* d = reinterpret_cast<const ElfW(Dyn)*>(info.dlpi_addr + ph.p_vaddr); d->d_tag != DT_NULL; ++d)
            if (d->d_tag == DT_TEXTREL || (d->d_tag == DT_FLAGS && (d->d_un.d_val & DF_TEXTREL))) return true;
    }
    return false;
}

// Finds the loaded file holding the bytes; they must lie inside one of its segments that
// is read from the file and mapped without write access, and outside the part the loader
// relocates and then makes read-only.
int find_read_only_segment(dl_phdr_info* info, std::size_t, void* data) {
    Search& s = *static_cast<Search*>(data);
    bool found = false;
    bool writable = false;
    bool relocated = false;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        const std::uintptr_t lo = info->dlpi_addr + ph.p_vaddr;
        if (ph.p_type == PT_LOAD && lo <= s.begin && s.end <= lo + ph.p_filesz) {
            found = true;
            writable = (ph.p_flags & PF_W) != 0;
        }
        if (ph.p_type == PT_GNU_RELRO && overlaps(lo, lo + ph.p_memsz, s)) relocated = true;
    }
    if (!found) return 0;
    s.read_only = !writable && !relocated && !has_text_relocations(*info);
    return 1;
}

}  // namespace

std::size_t release_compiled_pages(ByteView bytes) {
    if (bytes.empty()) return 0;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto address = reinterpret_cast<std::uintptr_t>(bytes.data());
    Search s{address, address + bytes.size()};
    dl_iterate_phdr(find_read_only_segment, &s);
    if (!s.read_only) return 0;
    // Only whole pages: the bytes around them may be another object's, still in use.
    const std::uintptr_t first = (s.begin + page - 1) / page * page;
    const std::uintptr_t last = s.end / page * page;
    if (first >= last) return 0;
    if (madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED) != 0) return 0;
    return last - first;
}

}  // namespace zantorel::base
