#include "zantorel/engine/engine.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <future>

#include "dispatch.hpp"
#include "repaired_reading.hpp"
#include "services.hpp"
#include "text_util.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/cos/save.hpp"

namespace zantorel::engine {

namespace {

std::optional<std::int64_t> system_seconds() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    if (since.count() < 0) return std::nullopt;
    return static_cast<std::int64_t>(secs);
}


const std::vector<std::string_view> kDateLanguageCodes = {"en", "ja", "zh-hans", "zh-hant", "cs", "pt-br",
                                                          "de", "es", "fr",      "ru",      "kk", "bg",
                                                          "te", "hu", "uk",      "it",      "ar", "pl",
                                                          "sl", "el", "tr",      "lt"};

// The characters start..end of a text as an unsigned decimal number, 0 when unusable.
std::uint32_t parse_digits(std::string_view text, std::size_t start, std::size_t end) {
    if (start >= end || end > text.size()) return 0;
    std::string_view part = text.substr(start, end - start);
    if (part.front() == '+') part.remove_prefix(1);
    if (part.empty()) return 0;
    std::uint64_t value = 0;
    for (char c : part) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFULL) return 0;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<std::string> pdf_date_text(std::optional<std::int64_t> seconds) {
    if (!seconds || *seconds < 0) return std::nullopt;
    return cos::format_pdf_date(*seconds);
}

std::string_view comment_sort_name(CommentSort sort) noexcept {
    switch (sort) {
        case CommentSort::Author: return "Author";
        case CommentSort::Date: return "Date";
        case CommentSort::Type: return "Type";
        case CommentSort::Page: break;
    }
    return "Page";
}

const std::vector<std::string_view>& date_language_codes() { return kDateLanguageCodes; }

// ---------------------------------------------------------------------------
// Registry

Engine::Engine() : trusted_certificates_(std::make_shared<const std::vector<Certificate>>()) {}

const OpenDocument* Engine::document(DocId id) const {
    for (const OpenDocument& d : documents_)
        if (d.id == id) return &d;
    return nullptr;
}

OpenDocument* Engine::document_mut(DocId id) {
    for (OpenDocument& d : documents_)
        if (d.id == id) return &d;
    return nullptr;
}

DocId Engine::add_document(OpenDocument document) {
    last_doc_id_ = checked_increment(last_doc_id_);
    document.id = DocId{last_doc_id_};
    documents_.push_back(std::move(document));
    return DocId{last_doc_id_};
}

void Engine::close_document(DocId id) {
    std::erase_if(documents_, [&](const OpenDocument& d) { return d.id == id; });
}

std::optional<std::int64_t> Engine::clock_seconds() const {
    if (clock_override) return clock_override();
    return system_seconds();
}

OpenContext Engine::open_context() const {
    OpenContext context;
    context.now = clock_seconds();
    if (context.now && *context.now < 0) context.now.reset();
    context.trusted = trusted_certificates_;
    context.javascript_off = javascript_off;
    return context;
}

void Engine::set_trusted_certificates(std::vector<Certificate> list) {
    trusted_certificates_ = std::make_shared<const std::vector<Certificate>>(std::move(list));
    for (OpenDocument& d : documents_) {
        d.trusted_certificates = trusted_certificates_;
        if (d.editor)
            d.signature_reports = std::make_shared<const std::vector<SignatureReport>>(services::validate_signatures(
                d.editor->document, d.bytes, d.trusted_certificates, *d.validation_context));
    }
}

std::expected<void, std::string> Engine::set_date_language(std::optional<std::string_view> code) {
    if (!code) {
        date_language_.reset();
        return {};
    }
    const std::string wanted = ascii_lower(trim_white_space(*code));
    for (std::string_view c : kDateLanguageCodes) {
        if (wanted == c) {
            date_language_ = std::string(c);
            return {};
        }
    }
    std::string all;
    for (std::string_view c : kDateLanguageCodes) {
        if (!all.empty()) all += ", ";
        all += c;
    }
    return std::unexpected("unknown date language " + std::string(*code) + " (use one of " + all + ")");
}

namespace {

// The local time's offset from UTC at the given moment, in seconds.
std::int64_t local_offset(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) return 0;
    return static_cast<std::int64_t>(local.tm_gmtoff);
}

std::string local_date_text(const Engine& engine) {
    std::int64_t seconds = 0;
    std::int64_t offset = 0;
    if (engine.clock_override) {
        seconds = engine.clock_override();
    } else {
        auto now = system_seconds();
        if (!now) return {};
        seconds = *now;
        offset = local_offset(seconds);
    }
    if (seconds < 0) return {};
    const std::int64_t local = seconds + offset;
    if ((offset > 0 && local < seconds) || (offset < 0 && local > seconds)) fatal_error("attempt to add with overflow");
    std::string text = cos::format_pdf_date(local);
    if (text.starts_with("D:")) text.erase(0, 2);
    return text;
}

}  // namespace

Today Engine::now() const {
    const std::string text = local_date_text(*this);
    if (text.size() < 8) return Today{};
    auto all_digits = [&](std::size_t a, std::size_t b) {
        for (std::size_t i = a; i < b; ++i)
            if (text[i] < '0' || text[i] > '9') return false;
        return true;
    };
    if (!all_digits(0, 8)) return Today{};
    return Today{static_cast<std::int32_t>(parse_digits(text, 0, 4)), parse_digits(text, 4, 6),
                 parse_digits(text, 6, 8)};
}

std::string Engine::stamp_byline(std::string_view name) const {
    std::string date = local_date_text(*this);
    if (!date.empty()) date = "D:" + date;
    const std::uint32_t year = parse_digits(date, 2, 6);
    std::uint32_t month = parse_digits(date, 6, 8);
    const std::uint32_t day = parse_digits(date, 8, 10);
    const std::uint32_t hour = parse_digits(date, 10, 12);
    const std::uint32_t minute = parse_digits(date, 12, 14);
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (month == 0) month = 1;
    if (month > 12) month = 12;
    const std::uint32_t hour12 = hour % 12 == 0 ? 12 : hour % 12;
    const std::string trimmed(trim_white_space(name));
    std::string out;
    if (!trimmed.empty()) out += "By " + trimmed + " ";
    char buf[64];
    std::snprintf(buf, sizeof buf, "at %u:%02u %s, %s %02u, %u", hour12, minute, hour < 12 ? "am" : "pm",
                  kMonths[month - 1], day, year);
    out += buf;
    return out;
}

// ---------------------------------------------------------------------------
// Opening

namespace {

std::expected<OpenDocument, RenderError> run_opening(const OpenContext& context, base::SharedBytes bytes,
                                                     std::string name, std::optional<std::string> path,
                                                     std::optional<std::string> password) {
    // 1. The object tree; its failure only makes the document read-only. It is read
    // on a helper thread while the page layout is read here: both only read the bytes.
    auto parsing = std::async(std::launch::async, [&bytes, &password] {
        return run_guarded([&] { return cos::Document::open(bytes, password); });
    });

    // 2. The page layout is mandatory.
    auto layout = services::load_page_layout(bytes, password);

    std::optional<cos::Document> tree;
    std::optional<std::string> reason;
    auto parsed = parsing.get();
    if (parsed.panicked()) {
        reason = "the document structure could not be read for editing";
    } else if (!parsed.result()) {
        reason = parsed.result().error().message();
    } else {
        tree = std::move(*parsed.result());
    }
    if (!layout && layout.error().kind == RenderError::Kind::WrongPassword && tree && tree->security_handler() &&
        tree->security_handler()->password()) {
        const auto& pw = *tree->security_handler()->password();
        layout = services::load_page_layout(bytes, password_text(base::as_chars(pw)));
    }
    // A file the page reader cannot read may still be shown from the object tree.
    std::optional<RewriteReading> rewrite;
    if (!layout && tree) rewrite = read_through_rewrite(*tree, layout.error(), password);
    if (rewrite) {
        layout = std::move(rewrite->layout);
        tree->add_warning(std::string(kShownFromRewrite));
    }
    if (!layout) return std::unexpected(layout.error());

    OpenDocument doc;
    doc.name = std::move(name);
    doc.path = std::move(path);
    doc.password = password;
    doc.bytes = bytes;
    doc.summary = std::move(*layout);
    doc.trusted_certificates = context.trusted ? context.trusted : std::make_shared<const std::vector<Certificate>>();
    if (tree) {
        show_tree_info(doc.summary, *tree);
        doc.editor.emplace(Editor{std::move(*tree), {}, {}, PasswordPair{password, password}, {}});
        doc.xfa_layout_summary = services::read_xfa_layout_summary(doc.editor->document);
    } else {
        doc.not_editable_reason = std::move(reason);
    }

    // 7. Render workers.
    doc.render_params.password = password ? std::make_shared<const std::string>(*password) : nullptr;
    doc.render_params.layers = layer_states(doc.summary.layers);
    doc.reads_rewrite = rewrite.has_value();
    doc.render_bytes = display_bytes(doc, rewrite ? rewrite->bytes : bytes);
    doc.restart_workers();

    // 8, 9. Form, items, links, signatures.
    if (doc.editor) {
        cos::Document& d = doc.editor->document;
        services::FormRead form = services::read_form(d);
        if (form.found_only_in_annotations == 1) {
            d.add_warning("the form's /Fields list omits 1 field; it was read from the page annotations");
        } else if (form.found_only_in_annotations > 1) {
            d.add_warning("the form's /Fields list omits " + std::to_string(form.found_only_in_annotations) +
                          " fields; they were read from the page annotations");
        }
        doc.form_fields = std::make_shared<const std::vector<FormField>>(std::move(form.fields));
        doc.added_items = services::collect_added_items(d);
        doc.links = services::list_links(d);
        doc.signature_reports = std::make_shared<const std::vector<SignatureReport>>(
            services::validate_signatures(d, bytes, doc.trusted_certificates, *doc.validation_context));
    }

    // 11. XFA warnings.
    if (doc.summary.xfa_kind != XfaKind::None) append_notices(doc.xfa_warnings, doc.summary.xfa_warnings);
    doc.revision = 0;
    return doc;
}

}  // namespace

std::expected<OpenDocument, RenderError> open_open_document(const OpenContext& context, base::SharedBytes bytes,
                                                            std::string name, std::optional<std::string> path,
                                                            std::optional<std::string> password) {
    auto outcome = run_guarded([&] { return run_opening(context, bytes, name, path, password); });
    if (outcome.panicked())
        return std::unexpected(RenderError{RenderError::Kind::Unreadable,
                                           "reading it failed unexpectedly (" + outcome.panic_message() + ")"});
    return std::move(outcome.result());
}

std::expected<OpenDocument, RenderError> Engine::open_document(std::string name, std::optional<std::string> path,
                                                               base::SharedBytes bytes,
                                                               std::optional<std::string> password) {
    return open_open_document(open_context(), std::move(bytes), std::move(name), std::move(path), std::move(password));
}

std::expected<DocId, RenderError> Engine::open_and_add(std::string name, std::optional<std::string> path,
                                                       base::SharedBytes bytes, std::optional<std::string> password) {
    auto doc = open_document(std::move(name), std::move(path), std::move(bytes), std::move(password));
    if (!doc) return std::unexpected(doc.error());
    return add_document(std::move(*doc));
}

std::expected<DocId, RenderError> Engine::open_bytes(std::string name, base::SharedBytes bytes) {
    auto id = open_and_add(std::move(name), std::nullopt, std::move(bytes), std::nullopt);
    if (!id) return id;
    OpenDocument* doc = document_mut(*id);
    doc->modified = true;
    doc->revision = checked_increment(doc->revision);
    return id;
}

std::expected<DocId, std::string> Engine::open_revision(DocId id, std::uint64_t n) {
    const OpenDocument* doc = document(id);
    if (!doc) return std::unexpected(std::string("no such document"));
    const std::vector<std::uint64_t> ends = doc->revision_ends();
    if (n < 1 || n > ends.size())
        return std::unexpected("the document has " + std::to_string(ends.size()) + " revision(s)");
    const std::uint64_t end = std::min<std::uint64_t>(doc->bytes.size(), ends[n - 1]);
    base::SharedBytes cut = base::SharedBytes::copy_of(doc->bytes.view().subspan(0, end));
    std::string stem = doc->name;
    while (stem.ends_with(".pdf")) stem.resize(stem.size() - 4);
    std::string name = stem + " (revision " + std::to_string(n) + ").pdf";
    auto opened = open_and_add(std::move(name), std::nullopt, std::move(cut), doc->password);
    if (!opened) return std::unexpected(opened.error().fmt());
    return *opened;
}

namespace {

std::expected<cos::Document, SourceError> open_page_source(base::SharedBytes bytes) {
    auto parsed = run_guarded([&] { return cos::Document::open(bytes, std::nullopt); });
    if (parsed.panicked()) return std::unexpected(SourceError::other(parsed.panic_message()));
    auto& result = parsed.result();
    if (!result) {
        switch (result.error().kind) {
            case cos::CosError::Kind::PasswordRequired: return std::unexpected(SourceError{SourceError::Kind::PasswordProtected, {}});
            case cos::CosError::Kind::WrongPassword: return std::unexpected(SourceError{SourceError::Kind::WrongPassword, {}});
            default: return std::unexpected(SourceError::other(result.error().message()));
        }
    }
    if (auto p = result->permissions(); p && !p->can_copy())
        return std::unexpected(SourceError{SourceError::Kind::CopyingNotAllowed, {}});
    return std::move(*result);
}

}  // namespace

std::expected<cos::Document, EngineError> open_insert_source(std::string_view name, base::SharedBytes bytes) {
    auto source = open_page_source(std::move(bytes));
    if (!source) return std::unexpected(EngineError::could_not_use(name, source.error()));
    return std::move(*source);
}

std::expected<std::uint64_t, EngineError> count_source_pages(std::string_view name, base::SharedBytes bytes) {
    auto source = open_insert_source(name, std::move(bytes));
    if (!source) return std::unexpected(source.error());
    return static_cast<std::uint64_t>(content::list_pages(*source).size());
}

}  // namespace zantorel::engine
