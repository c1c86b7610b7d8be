// Loading the model, the process's one engine and the recognisers it lends.
#include <gtest/gtest.h>
#include <link.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "pool.hpp"
#include "zantorel/ocr/engine.hpp"

namespace zantorel::ocr {
namespace {

namespace fs = std::filesystem;

struct Folder {
    fs::path path = fs::temp_directory_path() /
                    ("zt-engine-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
    Folder() { fs::create_directories(path); }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Whether Tesseract's library is in the process.
bool tesseract_loaded() {
    return dl_iterate_phdr(
               [](dl_phdr_info* info, size_t, void*) -> int {
                   const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
                   return name.find("libtesseract.so") != std::string_view::npos ? 1 : 0;
               },
               nullptr) != 0;
}

// Read before main, before any test could make a recogniser.
const bool tesseract_loaded_at_start = tesseract_loaded();

ModelFiles installed() {
    const std::optional<ModelFiles> files = model_files_in(std::string(kSystemModelFolder));
    EXPECT_TRUE(files) << "the tesseract-ocr-eng package is not installed";
    return files.value_or(ModelFiles{});
}

TEST(OcrErrors, Messages) {
    EXPECT_EQ(OcrError::not_installed().message(),
              "the text recognition models are not installed (reinstall Zantorel, or set ZANTOREL_MODELS to the "
              "folder that holds them)");
    EXPECT_EQ(OcrError::load("/m/eng.traineddata", "Permission denied").message(),
              "loading /m/eng.traineddata: Permission denied");
    EXPECT_EQ(OcrError::recognition("no pixels").message(), "text recognition failed: no pixels");
    EXPECT_EQ(OcrError::empty_image().message(), "the image is empty");
}

TEST(OcrLoading, FilesTesseractCanNotTakeFailWithTheirPath) {
    Folder folder;
    const fs::path model = folder.path / kModelFileName;
    std::ofstream(model) << "tiny";
    auto short_file = load_ocr_engine(ModelFiles{folder.path, model});
    ASSERT_FALSE(short_file);
    EXPECT_EQ(short_file.error(), OcrError::load(model.string(), "the file is too short to be a model"));

    std::ofstream(model) << std::string(4096, 'x');
    auto junk = load_ocr_engine(ModelFiles{folder.path, model});
    ASSERT_FALSE(junk);
    EXPECT_EQ(junk.error().kind(), OcrError::Kind::Load);
    EXPECT_EQ(junk.error().what(), model.string());

    auto gone = load_ocr_engine(ModelFiles{folder.path, folder.path / "missing.traineddata"});
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().message(), "loading " + (folder.path / "missing.traineddata").string() +
                                          ": No such file or directory");
}

// A program built with text recognition does not load Tesseract (and the fifty libraries
// it needs) when it starts, only when it makes its first recogniser.
TEST(OcrLoading, TesseractIsLoadedWithTheFirstRecogniserNotWithTheProgram) {
    EXPECT_FALSE(tesseract_loaded_at_start);
    auto engine = load_ocr_engine(installed(), 1);
    ASSERT_TRUE(engine) << engine.error().message();
    EXPECT_TRUE(tesseract_loaded());
}

// A slot without models answers the missing-models message and keeps nothing; once the
// model is in place the next request loads it.
TEST(OcrLoading, ASlotLoadsOnceTheModelIsThere) {
    Folder folder;
    EngineSlot slot;
    auto from_folder = [&]() -> std::expected<std::shared_ptr<const OcrEngine>, OcrError> {
        const std::optional<ModelFiles> files = find_models({folder.path});
        if (!files) return std::unexpected(OcrError::not_installed());
        return load_ocr_engine(*files);
    };
    auto missing = slot.get(from_folder);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), OcrError::not_installed().message());
    fs::copy_file(installed().model, folder.path / kModelFileName);
    auto loaded = slot.get(from_folder);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ((*loaded)->models().folder, folder.path);
    fs::remove(folder.path / kModelFileName);
    EXPECT_EQ(slot.get(from_folder).value(), *loaded) << "a loaded engine is kept whatever happens to its files";
}

TEST(OcrLoading, TwoThreadsAskingAtOnceGetOneEngineLoadedOnce) {
    EngineSlot slot;
    std::atomic<int> loads{0};
    const ModelFiles files = installed();
    auto load = [&]() {
        ++loads;
        return load_ocr_engine(files);
    };
    std::shared_ptr<const OcrEngine> a, b;
    std::thread first([&] { a = slot.get(load).value_or(nullptr); });
    std::thread second([&] { b = slot.get(load).value_or(nullptr); });
    first.join();
    second.join();
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(loads.load(), 1);

    auto shared = shared_ocr_engine();
    ASSERT_TRUE(shared) << shared.error();
    EXPECT_EQ(shared_ocr_engine().value(), *shared);
}

TEST(OcrLoading, TheEngineMakesNoMoreRecognisersThanItsCap) {
    auto engine = load_ocr_engine(installed(), 2);
    ASSERT_TRUE(engine) << engine.error().message();
    OcrEngine::Pool& pool = (*engine)->pool();
    EXPECT_EQ(pool.made, 1u) << "the load made the first one";
    {
        auto one = pool.borrow();
        auto two = pool.borrow();
        ASSERT_TRUE(one && two);
        EXPECT_EQ(pool.made, 2u);
        std::atomic<bool> third_lent{false};
        std::thread waiting([&] {
            auto three = pool.borrow();
            third_lent = three.has_value();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(third_lent) << "a third waits while two are lent";
        { auto given_back = std::move(*one); }
        waiting.join();
        EXPECT_TRUE(third_lent);
    }
    EXPECT_EQ(pool.made, 2u);
    EXPECT_EQ(pool.idle.size(), 2u);
}

}  // namespace
}  // namespace zantorel::ocr
