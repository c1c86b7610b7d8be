// The structure step of page layout loading over given openers of its two routes.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "inspect/plain_pages.hpp"
#include "inspect/structure_source.hpp"
#include "zantorel/render/summary.hpp"

namespace zantorel::render {

// The structure step over given openers of the two routes (the own route's
// source is checked against the page count and its failure flag).
using StructureOpener = std::function<std::expected<std::unique_ptr<StructureSource>, std::string>()>;
// Given the plain pages (plain_pages over the summary's page count) by the own
// route as soon as its page list is known, at most once; not called when the own
// route gives up before that.
using PlainPagesHandoff = std::function<void(PlainPages)>;
void load_structure_with(DocumentSummary& summary, const StructureOpener& own, const StructureOpener& reader,
                         const PlainPagesHandoff& handoff = {});

// load_structure with the own route handing over the plain pages.
void load_structure_handing_pages(DocumentSummary& summary, const base::SharedBytes& bytes,
                                  const std::optional<std::string>& password, const PlainPagesHandoff& handoff);

}  // namespace zantorel::render
