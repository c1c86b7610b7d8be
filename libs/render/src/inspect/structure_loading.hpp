// The structure step of page layout loading over given openers of its two routes.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "inspect/structure_source.hpp"
#include "zantorel/render/summary.hpp"

namespace zantorel::render {

// The structure step over given openers of the two routes (the own route's
// source is checked against the page count and its failure flag).
using StructureOpener = std::function<std::expected<std::unique_ptr<StructureSource>, std::string>()>;
void load_structure_with(DocumentSummary& summary, const StructureOpener& own, const StructureOpener& reader);

}  // namespace zantorel::render
