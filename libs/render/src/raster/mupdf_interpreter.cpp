// The page interpreter on MuPDF.
//
// MuPDF does not let two threads use one parsed document at once. The document
// is held (under its own lock, with its own context) only while a page is
// recorded into a display list; the list is then drawn on the drawing thread's
// own cloned context, so several threads draw from one parse at the same time.
#include <cmath>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "mupdf/mupdf_glue.h"
#include "mupdf/text_mupdf_glue.h"
#include "text/text_mupdf.hpp"
#include "zantorel/fonts/substitution.hpp"
#include "zantorel/render/interpreter.hpp"
#include "zantorel/render/parsed_state.hpp"

namespace zantorel::render {

namespace {

// The settings of the drawing that is recording on this thread (fonts are
// loaded while recording, and MuPDF's font hook is process-wide).
thread_local const InterpreterSettings* t_recording = nullptr;
thread_local base::SharedBytes t_font_bytes;

int font_hook(const char* name, int bold, int italic, int serif, int ordering, const unsigned char** data,
              std::size_t* len) noexcept {
    try {
        const InterpreterSettings* settings = t_recording;
        if (!settings || !settings->font_resolver) return 0;
        FontQuery q;
        std::string_view n = name ? name : "";
        if (!n.empty()) q.name = std::string(n);
        q.bold = bold != 0;
        q.weight = bold ? 700 : 400;
        q.serif = serif != 0;
        (void)italic;
        if (auto std_font = fonts::standard_font_index(n); std_font && std_font->match == fonts::StandardFontMatch::exact)
            q.standard = true;
        switch (ordering) {
            case 0: q.ordering = "CNS1"; break;
            case 1: q.ordering = "GB1"; break;
            case 3: q.ordering = "Korea1"; break;
            default: break;  // simple fonts and Japanese collections are substituted
        }
        auto source = settings->font_resolver(q);
        if (!source || source->data.empty()) return 0;
        t_font_bytes = source->data;
        *data = t_font_bytes.data();
        *len = t_font_bytes.size();
        return 1;
    } catch (...) {
        return 0;
    }
}

struct Context final : DrawingContext {
    fz_context* ctx = nullptr;
    Context() : ctx(zt_mu_clone_context()) {
        if (!ctx) throw std::runtime_error("cannot create a drawing context");
    }
    ~Context() override { zt_mu_drop_context(ctx); }
};

struct FilterState {
    const CancelFlag* cancel = nullptr;
    const DrawHooks* hooks = nullptr;
    const ReadingParams* reading = nullptr;
    const WarningCallback* warn = nullptr;
};

int filter_cancelled(void* user) noexcept {
    auto* s = static_cast<FilterState*>(user);
    if (s->cancel && *s->cancel && (*s->cancel)->load()) return 1;
    return 0;
}

void filter_recolour(void* user, float rgba[4], int is_text) noexcept {
    auto* s = static_cast<FilterState*>(user);
    if (!s->reading) return;
    auto out = reading_recolour(*s->reading, std::array<float, 4>{rgba[0], rgba[1], rgba[2], rgba[3]}, is_text != 0);
    for (int i = 0; i < 4; ++i) rgba[i] = out[i];
}

void filter_warning(void* user, const char* message) noexcept {
    auto* s = static_cast<FilterState*>(user);
    if (!s->warn || !*s->warn) return;
    std::string_view m = message ? message : "";
    std::uint8_t kind = (m.find("font") != std::string_view::npos || m.find("glyph") != std::string_view::npos)
                            ? kWarningKindFont
                            : 0;
    try {
        (*s->warn)(kind);
    } catch (...) {
    }
}

// MuPDF's failures to find a page in a broken page tree (a cycle, a missing or
// malformed node) are an answer about the document, not a crash of the renderer.
std::optional<std::string> page_tree_failure(const std::runtime_error& error) {
    const std::string_view message = error.what();
    if (message.find("page tree") == std::string_view::npos) return std::nullopt;
    return "the page tree could not be read: " + std::string(message);
}

class MupdfDocument;

// The parses alive, so that the state kept by those of one document's bytes can be
// dropped. A parse leaves the list before it is taken apart, under the list's lock.
struct LiveParses {
    std::mutex mutex;
    std::vector<MupdfDocument*> parses;
};

LiveParses& live_parses() {
    static auto* parses = new LiveParses;  // used by parses dropped while the process ends
    return *parses;
}

class MupdfDocument final : public InterpretedDocument {
public:
    MupdfDocument(base::SharedBytes bytes, fz_context* ctx, fz_document* doc, int pages)
        : bytes_(std::move(bytes)), ctx_(ctx), doc_(doc), pages_(pages > 0 ? pages : 0) {
        loaded_.reserve(kLoadedPages);
        std::lock_guard lock(live_parses().mutex);
        live_parses().parses.push_back(this);
    }

    ~MupdfDocument() override {
        {
            std::lock_guard lock(live_parses().mutex);
            std::erase(live_parses().parses, this);
        }
        for (const auto& p : loaded_) zt_mu_drop_page(ctx_, p.page);
        zt_mu_drop_document(ctx_, doc_);
        zt_mu_drop_context(ctx_);
    }

    std::uint64_t page_count() override { return pages_; }

    std::expected<std::optional<PageSize>, std::string> page_size(std::uint64_t page,
                                                                  const DrawHooks* hooks) override {
        if (page >= pages_) return std::optional<PageSize>{};
        auto lock = acquire(hooks);
        if (!lock) return std::unexpected(lock.error());
        auto known = sizes_.find(page);
        if (known == sizes_.end()) {
            fz_rect r;
            try {
                r = load(page);
            } catch (const std::runtime_error& e) {
                if (auto failure = page_tree_failure(e)) return std::unexpected(std::move(*failure));
                throw;
            }
            known = sizes_.emplace(page, PageSize{r.x1 - r.x0, r.y1 - r.y0}).first;
        }
        return std::optional<PageSize>(known->second);
    }

    std::unique_ptr<DrawingContext> new_drawing_context() override { return std::make_unique<Context>(); }

    std::expected<void, std::string> draw(DrawingContext& dc, std::uint64_t page, const InterpreterSettings& settings,
                                          const RenderSettings& render, std::span<std::uint8_t> pixels,
                                          const DrawHooks* hooks) override {
        auto& context = static_cast<Context&>(dc);
        if (page >= pages_) throw std::runtime_error("page out of range");
        if (pixels.size() != std::size_t{render.width} * render.height * 4)
            throw std::runtime_error("pixel buffer of the wrong size");

        std::vector<int> nums, visible;
        if (settings.layers)
            for (const auto& l : *settings.layers) {
                nums.push_back(static_cast<int>(l.id.number));
                visible.push_back(l.visible ? 1 : 0);
            }

        FilterState record_state{&settings.cancel, hooks, nullptr, &settings.warning_callback};
        zt_mu_filter record_filter{filter_cancelled, nullptr, filter_warning, &record_state};
        fz_display_list* list = nullptr;
        fz_rect bounds{};
        zt_mu_error err{};
        int rc;
        {
            auto lock = acquire(hooks);
            if (!lock) return std::unexpected(lock.error());
            load(page);
            t_recording = &settings;
            rc = zt_mu_record(ctx_, doc_, loaded_page(), settings.comments_hidden ? 1 : 0, nums.data(),
                              visible.data(), static_cast<int>(nums.size()), &record_filter, &list, &bounds, &err);
            t_recording = nullptr;
            t_font_bytes = {};
        }
        if (rc == ZT_MU_ABORTED) return std::unexpected(std::string("the drawing was cancelled"));
        if (rc != ZT_MU_OK) throw std::runtime_error(err.text);

        const ReadingParams* reading = render.reading ? &*render.reading : nullptr;
        FilterState draw_state{&settings.cancel, hooks, reading, nullptr};
        zt_mu_filter draw_filter{filter_cancelled, reading ? filter_recolour : nullptr, nullptr, &draw_state};
        unsigned char bg[3];
        for (int i = 0; i < 3; ++i)
            bg[i] = static_cast<unsigned char>(std::lround(std::clamp(render.background[i], 0.0f, 1.0f) * 255.0f));
        rc = zt_mu_rasterise(context.ctx, list, bounds, render.scale_x, render.offset_x, render.offset_y,
                             static_cast<int>(render.width), static_cast<int>(render.height), pixels.data(), bg,
                             &draw_filter, &err);
        zt_mu_drop_list(context.ctx, list);
        if (rc == ZT_MU_ABORTED) return std::unexpected(std::string("the drawing was cancelled"));
        if (rc != ZT_MU_OK) throw std::runtime_error(err.text);
        return {};
    }

    std::expected<std::optional<PageText>, std::string> extract_text(DrawingContext&, std::uint64_t page,
                                                                     const InterpreterSettings& settings) override {
        if (page >= pages_) return std::optional<PageText>{};
        auto lock = acquire(nullptr);
        if (!lock) return std::unexpected(lock.error());
        t_recording = &settings;
        struct Reset {
            ~Reset() {
                t_recording = nullptr;
                t_font_bytes = {};
            }
        } reset;
        try {
            auto text = mupdf_page_text(ctx_, doc_, page, settings);
            parsed_objects_.page_read(ctx_, doc_);
            return text;
        } catch (const std::runtime_error& e) {
            if (auto failure = page_tree_failure(e)) return std::unexpected(std::move(*failure));
            throw;
        }
    }

    const void* bytes_identity() const noexcept { return bytes_.identity(); }

    // Drops what is kept between drawings now, or, when a thread uses the document,
    // has that thread drop it as it lets the document go (the caller never waits).
    void release_kept_state() {
        {
            std::lock_guard lock(state_mutex_);
            if (busy_) {
                release_wanted_ = true;
                return;
            }
            busy_ = true;
        }
        drop_kept_state();
        release();
    }

    std::size_t pages_loaded() {
        std::lock_guard lock(state_mutex_);
        return loaded_count_;
    }

private:
    // Exclusive use of the document, released when it goes out of scope.
    class Hold {
    public:
        explicit Hold(MupdfDocument* doc) : doc_(doc) {}
        Hold(Hold&& o) noexcept : doc_(std::exchange(o.doc_, nullptr)) {}
        Hold& operator=(Hold&&) = delete;
        ~Hold() {
            if (doc_) doc_->release();
        }

    private:
        MupdfDocument* doc_;
    };

    // Takes the document. Waiting does not count as drawing time, and a waiter
    // that is told to give up stops waiting.
    std::expected<Hold, std::string> acquire(const DrawHooks* hooks) {
        std::unique_lock lock(state_mutex_);
        if (busy_) {
            if (hooks && hooks->wait_begin) hooks->wait_begin();
            while (busy_) {
                state_cv_.wait_for(lock, std::chrono::milliseconds(50));
                if (busy_ && hooks && hooks->abandon && hooks->abandon()) {
                    if (hooks->wait_end) hooks->wait_end();
                    return std::unexpected(std::string("the drawing was given up while waiting for the document"));
                }
            }
            if (hooks && hooks->wait_end) hooks->wait_end();
        }
        busy_ = true;
        return Hold(this);
    }

    // Loads a page through a small cache of loaded pages (a size query and the
    // drawing that follows it use the same page even when other threads load
    // pages in between); only while the document is held.
    fz_rect load(std::uint64_t page) {
        for (std::size_t i = 0; i < loaded_.size(); ++i) {
            if (loaded_[i].index != page) continue;
            if (i + 1 != loaded_.size()) std::rotate(loaded_.begin() + i, loaded_.begin() + i + 1, loaded_.end());
            return loaded_.back().bounds;
        }
        if (loaded_.size() >= kLoadedPages) {
            zt_mu_drop_page(ctx_, loaded_.front().page);
            loaded_.erase(loaded_.begin());
        }
        LoadedPage p{page, nullptr, {}};
        zt_mu_error err{};
        if (zt_mu_load_page(ctx_, doc_, static_cast<int>(page), &p.page, &p.bounds, &err) != ZT_MU_OK)
            throw std::runtime_error(err.text);
        loaded_.push_back(p);
        count_loaded();
        return p.bounds;
    }

    void count_loaded() {
        std::lock_guard lock(state_mutex_);
        loaded_count_ = loaded_.size();
    }

    // The loaded pages, this document's store entries, then the objects nothing holds
    // any more (the pages and the entries held most of them), and the glyphs, which hold
    // the fonts; only while held.
    void drop_kept_state() {
        for (const auto& p : loaded_) zt_mu_drop_page(ctx_, p.page);
        loaded_.clear();
        count_loaded();
        zt_mu_empty_document_store(ctx_, doc_);
        zt_mu_forget_unused_objects(ctx_, doc_);
        zt_mu_purge_glyphs(ctx_);
    }

    fz_page* loaded_page() const { return loaded_.back().page; }

    void release() {
        bool drop = false;
        {
            std::lock_guard lock(state_mutex_);
            drop = std::exchange(release_wanted_, false);
        }
        if (drop) drop_kept_state();
        {
            std::lock_guard lock(state_mutex_);
            busy_ = false;
        }
        state_cv_.notify_one();
    }

    base::SharedBytes bytes_;  // the document stream reads these bytes in place
    std::mutex state_mutex_;
    std::condition_variable state_cv_;
    bool busy_ = false;  // under state_mutex_: someone uses ctx_ and doc_
    bool release_wanted_ = false;  // under state_mutex_: the user drops the kept state as it lets go
    std::size_t loaded_count_ = 0;  // under state_mutex_: loaded_.size(), for figures
    fz_context* ctx_;
    fz_document* doc_;
    std::uint64_t pages_;
    // Sizes of the pages asked for, while the document is held. Only those: the
    // page count is the file's own claim and may be absurdly large.
    std::unordered_map<std::uint64_t, PageSize> sizes_;
    struct LoadedPage {
        std::uint64_t index;
        fz_page* page;
        fz_rect bounds;
    };
    static constexpr std::size_t kLoadedPages = 16;
    std::vector<LoadedPage> loaded_;  // least recently used first, while held
    ParsedObjectBound parsed_objects_;  // a search reads every page's text; while held
};

class MupdfInterpreter final : public PageInterpreter {
public:
    MupdfInterpreter() { zt_mu_set_font_hook(font_hook); }

    std::expected<ParsedDocument, OpenFailure> open(const base::SharedBytes& bytes, std::string_view password) override {
        fz_context* ctx = zt_mu_clone_context();
        if (!ctx) throw std::runtime_error("cannot create an interpreter context");
        std::string pw(password);
        fz_document* doc = nullptr;
        int code = zt_mu_open(ctx, bytes.data(), bytes.size(), pw.c_str(), &doc);
        if (code != 0) {
            zt_mu_drop_context(ctx);
            return std::unexpected(open_failure(code));
        }
        int pages = 0;
        zt_mu_error err{};
        if (zt_mu_count_pages(ctx, doc, &pages, &err) != ZT_MU_OK) {
            zt_mu_drop_document(ctx, doc);
            zt_mu_drop_context(ctx);
            return std::unexpected(OpenFailure::Unreadable);
        }
        return std::make_shared<MupdfDocument>(bytes, ctx, doc, pages);
    }

    InterpreterSettings default_settings() override {
        InterpreterSettings s;
        // The interpreter's own resolver: nothing beyond its built-in fonts.
        s.font_resolver = [](const FontQuery&) -> std::optional<FontSource> { return std::nullopt; };
        return s;
    }
};

}  // namespace

void release_parsed_state(const base::SharedBytes& bytes) {
    std::lock_guard lock(live_parses().mutex);
    for (MupdfDocument* parse : live_parses().parses)
        if (parse->bytes_identity() == bytes.identity()) parse->release_kept_state();
}

std::size_t loaded_pages(const base::SharedBytes& bytes) {
    std::lock_guard lock(live_parses().mutex);
    std::size_t pages = 0;
    for (MupdfDocument* parse : live_parses().parses)
        if (parse->bytes_identity() == bytes.identity()) pages += parse->pages_loaded();
    return pages;
}

std::size_t interpreter_live_bytes() { return zt_mu_live_bytes(); }

std::shared_ptr<PageInterpreter> mupdf_interpreter() {
    static auto* instance = new std::shared_ptr<PageInterpreter>(std::make_shared<MupdfInterpreter>());
    return *instance;
}

}  // namespace zantorel::render
