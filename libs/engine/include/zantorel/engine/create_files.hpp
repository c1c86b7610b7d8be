// New documents written straight into a file as they are made, for callers that only
// want the file (the command-line tool): the pictures' data is held once, by the
// document, and the file's bytes pass a few megabytes at a time.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <vector>

#include "zantorel/create/images.hpp"
#include "zantorel/engine/engine.hpp"

namespace zantorel::engine {

// Engine::image_to_pdf (with `dpi`) or Engine::create_from_images (without) into the
// file at `target`, replaced only once the whole file is written and flushed.
std::expected<void, EngineError> write_images_pdf(const Engine& engine, const std::vector<create::ImageInput>& images,
                                                  std::optional<double> dpi, const std::filesystem::path& target);

}  // namespace zantorel::engine
