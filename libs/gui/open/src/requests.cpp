#include "zantorel/gui/open/requests.hpp"

#include <sys/stat.h>

namespace zantorel::gui::open {

std::optional<FileState> file_state_of(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileState{static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                     static_cast<std::uint64_t>(st.st_size)};
}

}  // namespace zantorel::gui::open
