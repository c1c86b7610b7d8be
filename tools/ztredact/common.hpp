// What ztredact's commands share: messages, opening a file and writing a full rewrite.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zantorel/base/json.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/redact/apply.hpp"
#include "zantorel/redact/error.hpp"

namespace ztredact {

namespace cos = zantorel::cos;
namespace base = zantorel::base;

inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

inline int fail(const std::string& message) {
    std::fprintf(stderr, "ztredact: %s\n", message.c_str());
    return kFailed;
}

inline std::optional<cos::Document> open_pdf(const std::string& path) {
    auto bytes = base::read_file(path);
    if (!bytes) {
        fail(bytes.error());
        return std::nullopt;
    }
    auto doc = cos::Document::open(base::SharedBytes(std::move(*bytes)), std::nullopt);
    if (!doc) {
        fail(path + ": " + doc.error().message());
        return std::nullopt;
    }
    return std::move(*doc);
}

// The whole document written anew to the path; 0, or kFailed with the message shown.
// With removed strings, the bytes are checked for them first and nothing is written
// where they are found.
inline int save_full(cos::Document& document, const std::string& path,
                     std::span<const std::string> removed_strings = {}) {
    document.require_full_rewrite();
    auto bytes = cos::write_full(document, cos::SaveOptions::defaults());
    if (!bytes) return fail(path + ": " + bytes.error().message());
    const base::SharedBytes file(std::move(*bytes));
    if (auto checked = zantorel::redact::verify_written_file(file, removed_strings); !checked)
        return fail(checked.error().message());
    if (auto written = base::write_file_atomic(path, file.view()); !written) return fail(written.error());
    return 0;
}

// Every counter of a summary.
inline base::Json summary_json(const zantorel::redact::RedactionSummary& s) {
    base::Json out = base::Json::object();
    out["marks_applied"] = s.marks_applied;
    out["pages"] = s.pages;
    out["glyphs_removed"] = s.glyphs_removed;
    out["images_removed"] = s.images_removed;
    out["images_redacted"] = s.images_redacted;
    out["paths_removed"] = s.paths_removed;
    out["paths_clipped"] = s.paths_clipped;
    out["forms_rewritten"] = s.forms_rewritten;
    out["forms_removed"] = s.forms_removed;
    out["annotations_removed"] = s.annotations_removed;
    out["fields_removed"] = s.fields_removed;
    out["structure_elements_changed"] = s.structure_elements_changed;
    out["xfa_removed"] = s.xfa_removed;
    return out;
}

// The marks commands: marks, mark, apply, clear. Each returns the exit status.
int run_marks(int argc, char** argv);
int run_mark(int argc, char** argv);
int run_apply(int argc, char** argv);
int run_clear(int argc, char** argv);
// The hidden-information and pattern commands: scan, remove-hidden, sanitize, find.
int run_scan(int argc, char** argv);
int run_remove_hidden(int argc, char** argv);
int run_sanitize(int argc, char** argv);
int run_find(int argc, char** argv);

}  // namespace ztredact
