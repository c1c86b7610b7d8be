// The structure step of page layout loading over given openers of its two routes.
#pragma once

#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "inspect/plain_pages.hpp"
#include "inspect/structure_source.hpp"
#include "zantorel/render/layout_load.hpp"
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

// The own route's source, parsed on a kept thread from construction on so that
// the parse runs while the caller opens the file otherwise; parsed on the taking
// thread when no thread can be had. Given a parse of the caller's, the source reads
// a copy of that one and the bytes are parsed only when it failed. Destruction waits
// for a parse still running, so that none goes on after the caller has returned
// (or the program ends).
class ConvertedSourceAhead {
public:
    ConvertedSourceAhead(const base::SharedBytes& bytes, const std::optional<std::string>& password,
                         ParsedTree parsed = {});
    ~ConvertedSourceAhead();
    ConvertedSourceAhead(const ConvertedSourceAhead&) = delete;
    ConvertedSourceAhead& operator=(const ConvertedSourceAhead&) = delete;

    // The source, once the parse is done (a parse that crashed throws here); once only.
    std::expected<std::unique_ptr<StructureSource>, std::string> take();

private:
    using Opened = std::expected<std::unique_ptr<ConvertedSource>, std::string>;
    Opened open() const;

    base::SharedBytes bytes_;
    std::optional<std::string> password_;
    ParsedTree parsed_tree_;
    std::optional<Opened> opened_;
    std::future<void> parsed_;
};

// load_structure with the own route's source parsed ahead and the plain pages
// handed over.
void load_structure_handing_pages(DocumentSummary& summary, const base::SharedBytes& bytes,
                                  const std::optional<std::string>& password, ConvertedSourceAhead& own,
                                  const PlainPagesHandoff& handoff);

}  // namespace zantorel::render
