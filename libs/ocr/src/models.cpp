#include "zantorel/ocr/models.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "zantorel/base/program_path.hpp"

namespace zantorel::ocr {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAlphabet =
    " 0123456789!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\u20AC"
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
static_assert(kAlphabet.size() == 98);

// Owned by root or by us, and writable by nobody else: by others never, by the group
// only when it is ours or root's (a user's own group, as Debian gives every user).
bool only_owner_writes(const struct stat& st) {
    const uid_t me = ::geteuid();
    if (st.st_uid != 0 && st.st_uid != me) return false;
    if (st.st_mode & S_IWOTH) return false;
    if ((st.st_mode & S_IWGRP) && st.st_gid != 0 && st.st_gid != ::getegid()) return false;
    return true;
}

}  // namespace

std::string_view recognition_alphabet() noexcept { return kAlphabet; }

std::vector<fs::path> model_search_dirs(const ModelSearchInputs& inputs) {
    std::vector<fs::path> dirs;
    if (inputs.models_variable && !inputs.models_variable->empty()) dirs.emplace_back(*inputs.models_variable);
    if (inputs.program_folder) {
        dirs.push_back(*inputs.program_folder / "models");
        dirs.push_back(*inputs.program_folder / "../Resources/models");
        dirs.push_back(*inputs.program_folder / "../share/zantorel/models");
    }
    if (!inputs.build_folder.empty()) dirs.push_back(inputs.build_folder);
    if (!inputs.system_folder.empty()) dirs.push_back(inputs.system_folder);
    return dirs;
}

std::vector<fs::path> model_search_dirs() {
    ModelSearchInputs inputs;
    if (const char* models = std::getenv("ZANTOREL_MODELS")) inputs.models_variable = models;
    inputs.program_folder = base::program_folder();
    inputs.build_folder = ZT_BUILD_MODEL_FOLDER;
    return model_search_dirs(inputs);
}

std::optional<ModelFiles> model_files_in(const fs::path& folder) {
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode) || !only_owner_writes(dir)) return std::nullopt;
    fs::path model = folder / std::string(kModelFileName);
    struct stat file {};
    if (::stat(model.c_str(), &file) != 0 || !S_ISREG(file.st_mode) || !only_owner_writes(file)) return std::nullopt;
    return ModelFiles{folder, std::move(model)};
}

std::optional<ModelFiles> find_models(const std::vector<fs::path>& candidates) {
    for (const fs::path& folder : candidates)
        if (std::optional<ModelFiles> files = model_files_in(folder)) return files;
    return std::nullopt;
}

std::optional<ModelFiles> find_models() { return find_models(model_search_dirs()); }

bool models_available() { return find_models().has_value(); }

}  // namespace zantorel::ocr
