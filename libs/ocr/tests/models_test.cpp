// Where the model is looked for, and which folders are passed over.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "zantorel/ocr/models.hpp"

namespace zantorel::ocr {
namespace {

namespace fs = std::filesystem;

struct Folders : ::testing::Test {
    fs::path root = fs::temp_directory_path() /
                    ("zt-models-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
    void SetUp() override { fs::create_directories(root); }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // A folder holding a model file (its content does not matter to the search).
    fs::path with_model(const std::string& name) {
        const fs::path folder = root / name;
        fs::create_directories(folder);
        std::ofstream(folder / kModelFileName) << "model";
        return folder;
    }
};

TEST(ModelSearch, CandidatesInOrder) {
    ModelSearchInputs inputs;
    inputs.models_variable = "/opt/models";
    inputs.program_folder = fs::path("/opt/zantorel/bin");
    inputs.build_folder = "/src/zantorel/assets/models";
    EXPECT_EQ(model_search_dirs(inputs),
              (std::vector<fs::path>{"/opt/models", "/opt/zantorel/bin/models", "/opt/zantorel/bin/../Resources/models",
                                     "/opt/zantorel/bin/../share/zantorel/models", "/src/zantorel/assets/models",
                                     "/usr/share/tesseract-ocr/5/tessdata"}));
    inputs.models_variable = "";  // set but empty: no folder, not the working folder
    inputs.program_folder.reset();
    EXPECT_EQ(model_search_dirs(inputs),
              (std::vector<fs::path>{"/src/zantorel/assets/models", "/usr/share/tesseract-ocr/5/tessdata"}));
}

TEST(ModelSearch, TheProcessSearchesItsVariableAndItsOwnFolderFirst) {
    ::setenv("ZANTOREL_MODELS", "/somewhere/models", 1);
    const std::vector<fs::path> dirs = model_search_dirs();
    ::unsetenv("ZANTOREL_MODELS");
    ASSERT_EQ(dirs.size(), 6u);
    EXPECT_EQ(dirs[0], "/somewhere/models");
    EXPECT_EQ(fs::canonical(dirs[1].parent_path()), fs::canonical("/proc/self/exe").parent_path());
    EXPECT_EQ(dirs.back(), kSystemModelFolder);
    EXPECT_EQ(model_search_dirs().size(), 5u) << "built afresh: the variable is gone";
}

TEST_F(Folders, TheFirstFolderWithTheModelWins) {
    const fs::path named = with_model("named");
    const fs::path beside = with_model("bin/models");
    EXPECT_EQ(find_models({named, beside}), (ModelFiles{named, named / kModelFileName}));

    // Only a folder of the model's name: passed over, the search goes on.
    fs::create_directories(root / "folder-only" / kModelFileName);
    EXPECT_EQ(find_models({root / "folder-only", root / "missing", beside}),
              (ModelFiles{beside, beside / kModelFileName}));
    EXPECT_FALSE(find_models({root / "folder-only", root / "missing"}));
    EXPECT_FALSE(model_files_in(named / kModelFileName)) << "a file is no folder";
}

TEST_F(Folders, FoldersAndModelsOthersMayWriteToArePassedOver) {
    const fs::path open_folder = with_model("open-folder");
    ::chmod(open_folder.c_str(), 0777);
    const fs::path open_file = with_model("open-file");
    ::chmod((open_file / kModelFileName).c_str(), 0666);
    const fs::path ours = with_model("ours");
    ::chmod(ours.c_str(), 0755);
    EXPECT_FALSE(model_files_in(open_folder));
    EXPECT_FALSE(model_files_in(open_file));
    EXPECT_EQ(find_models({open_folder, open_file, ours}), (ModelFiles{ours, ours / kModelFileName}));

    // A link to a model counts by what it leads to.
    const fs::path linked = root / "linked";
    fs::create_directories(linked);
    fs::create_symlink(ours / kModelFileName, linked / kModelFileName);
    EXPECT_TRUE(model_files_in(linked));
    fs::create_directories(root / "dangling");
    fs::create_symlink(root / "nothing", root / "dangling" / kModelFileName);
    EXPECT_FALSE(model_files_in(root / "dangling"));
}

TEST(ModelSearch, TheInstalledModelIsFound) {
    EXPECT_TRUE(models_available()) << "the tesseract-ocr-eng package puts the model in " << kSystemModelFolder;
    EXPECT_EQ(recognition_alphabet().size(), 98u);
    EXPECT_TRUE(recognition_alphabet().starts_with(" 0123456789!\"#"));
    EXPECT_TRUE(recognition_alphabet().ends_with("{|}~\u20ACABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
}

}  // namespace
}  // namespace zantorel::ocr
