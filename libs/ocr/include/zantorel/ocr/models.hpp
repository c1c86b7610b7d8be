// Where the text recognition model is looked for. The model is one Tesseract file,
// "eng.traineddata", which holds both the finding of text lines and the recognition of
// their characters; a folder counts when it holds that file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zantorel::ocr {

inline constexpr std::string_view kModelFileName = "eng.traineddata";
// The folder Debian's tesseract-ocr-eng package puts the model in.
inline constexpr std::string_view kSystemModelFolder = "/usr/share/tesseract-ocr/5/tessdata";

// The characters recognised words may hold, in the recognition model's order: space,
// the digits, the ASCII punctuation in code order, the euro sign, A to Z and a to z
// (96 characters, 98 bytes of UTF-8).
std::string_view recognition_alphabet() noexcept;

// A folder holding the model and the model's path in it.
struct ModelFiles {
    std::filesystem::path folder;
    std::filesystem::path model;
    friend bool operator==(const ModelFiles&, const ModelFiles&) = default;
};

// What the candidate folders are made from.
struct ModelSearchInputs {
    std::optional<std::string> models_variable;       // ZANTOREL_MODELS when it is set
    std::optional<std::filesystem::path> program_folder;  // the folder of the running program
    std::filesystem::path build_folder;               // the model folder of the source tree
    std::filesystem::path system_folder{std::string(kSystemModelFolder)};
};

// The candidates in search order: the folder ZANTOREL_MODELS names (when it is set and
// not empty); "models", "../Resources/models" and "../share/zantorel/models" beside the
// program; the source tree's model folder; Debian's model folder.
std::vector<std::filesystem::path> model_search_dirs(const ModelSearchInputs& inputs);
// The same from this process's environment and program path, built afresh each call.
std::vector<std::filesystem::path> model_search_dirs();

// The model in the folder when it is a regular file there (a folder of that name does
// not count). Model files are parsed, so a folder or file that anyone but its owner
// (root or this user) may write to is not used: other users of the machine could have
// put it there.
std::optional<ModelFiles> model_files_in(const std::filesystem::path& folder);
// The first candidate that holds the model.
std::optional<ModelFiles> find_models(const std::vector<std::filesystem::path>& candidates);
std::optional<ModelFiles> find_models();
bool models_available();

}  // namespace zantorel::ocr
