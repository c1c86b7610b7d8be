// The previews that draw a document changed on a copy of it: the change made, the
// copy saved, and the saved bytes as a render source; the open document untouched.
#pragma once

#include <concepts>
#include <expected>
#include <string>
#include <vector>

#include "zantorel/cos/save.hpp"
#include "zantorel/engine/document.hpp"

namespace zantorel::engine {

// `change` edits the copy and answers nothing or its message; a crash comes back as
// its message too.
template <class Change>
    requires std::invocable<Change&, cos::Document&>
std::expected<RenderSnapshot, std::string> changed_copy_snapshot(const cos::Document& document,
                                                                 const std::vector<PageRecord>& pages,
                                                                 const render::RenderConfig& params, Change&& change) {
    auto guarded = run_guarded([&]() -> std::expected<base::ByteVec, std::string> {
        cos::Document copy = document;
        if (auto changed = change(copy); !changed) return std::unexpected(changed.error().message());
        auto saved = copy.save(cos::SaveOptions::defaults());
        if (!saved) return std::unexpected(saved.error().message());
        return std::move(*saved);
    });
    if (guarded.crashed()) return std::unexpected(guarded.crash_message());
    auto bytes = std::move(guarded.result());
    if (!bytes) return std::unexpected(bytes.error());
    return RenderSnapshot{pages, base::SharedBytes(std::move(*bytes)), params};
}

}  // namespace zantorel::engine
