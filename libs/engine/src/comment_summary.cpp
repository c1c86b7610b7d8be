#include <algorithm>
#include <string>

#include "creating.hpp"
#include "save_checks.hpp"
#include "services.hpp"
#include "zantorel/create/text.hpp"
#include "zantorel/engine/comment_summary.hpp"
#include "zantorel/engine/comments.hpp"
#include "zantorel/engine/engine.hpp"

namespace zantorel::engine {

namespace {

constexpr std::size_t kMaxReplyDepth = 64;

bool is_top_level(const CommentEntry& e) { return !e.in_reply_to && !e.state; }

// An absent value sorts before every present one; texts compare byte by byte.
bool before(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b) return !a && b;
    return *a < *b;
}

void write_replies(std::string& out, const std::vector<CommentEntry>& comments, const std::string& parent,
                   std::size_t depth) {
    if (depth > kMaxReplyDepth) return;
    const std::string indent((depth + 1) * 4, ' ');
    for (const CommentEntry& reply : comments) {
        if (reply.state || reply.in_reply_to != parent) continue;
        out += indent + "Author: " + reply.author.value_or("") + "  Subject: Reply  Date: " + reply.date.value_or("") +
               "\n";
        const std::string contents = reply.contents.value_or("");
        std::size_t start = 0;
        while (start < contents.size()) {
            std::size_t end = contents.find('\n', start);
            if (end == std::string::npos) end = contents.size();
            std::string_view line(contents.data() + start, end - start);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            out += indent;
            out += line;
            out += '\n';
            start = end + 1;
        }
        if (reply.name) write_replies(out, comments, *reply.name, depth + 1);
    }
}

}  // namespace

std::string comment_type_name(const CommentEntry& entry) {
    if (entry.intent == "FreeTextTypeWriter") return "Typewriter";
    if (entry.intent == "FreeTextCallout") return "Callout";
    if (entry.intent == "PolygonCloud") return "Cloud";
    static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
        {"Text", "Sticky Note"},    {"FreeText", "Text Box"},        {"Highlight", "Highlight"},
        {"Underline", "Underline"}, {"StrikeOut", "Strikethrough"},  {"Squiggly", "Squiggly"},
        {"Square", "Rectangle"},    {"Circle", "Oval"},              {"Line", "Line"},
        {"Polygon", "Polygon"},     {"PolyLine", "Polygonal Line"},  {"Ink", "Pencil"},
        {"Stamp", "Stamp"},         {"Caret", "Inserted Text"},      {"FileAttachment", "File Attachment"},
        {"Sound", "Sound"},         {"Redact", "Redaction"},
    };
    for (const auto& [subtype, name] : kNames)
        if (entry.subtype == subtype) return std::string(name);
    return entry.subtype;
}

std::string comment_summary_text(std::string_view name, const std::vector<CommentEntry>& comments, CommentSort sort) {
    struct Numbered {
        const CommentEntry* entry;
        std::uint64_t number;
    };
    std::vector<Numbered> top;
    std::uint64_t counter = 0;
    std::optional<std::uint64_t> page;
    for (const CommentEntry& e : comments) {
        if (!is_top_level(e)) continue;
        if (page != e.page) counter = 0;
        page = e.page;
        counter = checked_increment(counter);
        top.push_back({&e, counter});
    }
    auto key = [sort](const Numbered& n) -> std::optional<std::string> {
        switch (sort) {
            case CommentSort::Author: return n.entry->author;
            case CommentSort::Date: return n.entry->date;
            case CommentSort::Type: return comment_type_name(*n.entry);
            case CommentSort::Page: break;
        }
        return std::nullopt;
    };
    if (sort != CommentSort::Page)
        std::ranges::stable_sort(top, [&](const Numbered& a, const Numbered& b) { return before(key(a), key(b)); });

    std::string out = "Summary of Comments on " + std::string(name) + "\n\n";
    if (top.empty()) return out + "This document has no comments.\n";
    std::optional<std::uint64_t> last_page;
    for (const Numbered& n : top) {
        const CommentEntry& e = *n.entry;
        const std::string page_number = std::to_string(checked_increment(e.page));
        if (sort == CommentSort::Page && last_page != e.page) out += "Page: " + page_number + "\n";
        last_page = e.page;
        out += "Number: " + std::to_string(n.number) + "  Author: " + e.author.value_or("") +
               "  Subject: " + comment_type_name(e);
        if (sort != CommentSort::Page) out += "  Page: " + page_number;
        out += "  Date: " + e.date.value_or("") + "\n";
        if (e.contents && !e.contents->empty()) out += *e.contents + "\n";
        if (e.name) write_replies(out, comments, *e.name, 0);
        out += "\n";
    }
    return out;
}

namespace {

// The summary's pages, US Letter in 11 points, written in full.
std::expected<NewDocuments, EngineError> lay_out_summary(const std::string& title, const std::string& text,
                                                         const cos::SaveOptions& options) {
    auto report = create::text_report_to_pdf(title, text, kLetterWidth, kLetterHeight, kTextSize);
    if (!report) return std::unexpected(create_error(report.error()));
    auto written = services::write_full_document(report->document, options);
    if (!written) return std::unexpected(EngineError::write_failed(written.error().message()));
    // No pages of the document are in it: its first and last page stay 0.
    return NewDocuments{{SplitPart{0, 0, base::SharedBytes(std::move(*written))}}};
}

}  // namespace

std::expected<base::SharedBytes, EngineError> Engine::comment_summary_document(DocId id, CommentSort sort) const {
    const OpenDocument* doc = document(id);
    if (!doc) return std::unexpected(EngineError::no_such_document());
    auto made = lay_out_summary("Summary of Comments on " + doc->name(),
                                comment_summary_text(doc->name(), doc->summary().comments, sort), dated_options(*this));
    if (!made) return std::unexpected(made.error());
    return std::move(made->parts.front().bytes);
}

std::expected<JobOrder, EngineError> comment_summary_job(const Engine& engine, DocId id, CommentSort sort) {
    const OpenDocument* doc = engine.document(id);
    if (!doc) return std::unexpected(EngineError::no_such_document());
    JobOrder order{id, doc->revision(), JobKind::Extract, job_operation_text("Summarizing comments of", doc->name()),
                   true, {}};
    order.work = [title = "Summary of Comments on " + doc->name(),
                  text = comment_summary_text(doc->name(), doc->summary().comments, sort),
                  options = dated_options(engine)](JobControl&) -> std::expected<JobOutput, EngineError> {
        auto made = lay_out_summary(title, text, options);
        if (!made) return std::unexpected(made.error());
        return JobOutput(std::move(*made));
    };
    return order;
}

}  // namespace zantorel::engine
