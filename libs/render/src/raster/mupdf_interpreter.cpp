// The page interpreter on MuPDF.
//
// MuPDF does not let two threads use one parsed document at once, and the contexts
// cloned from one context share its locks, taken for every allocation and every
// reference count change. A parse is therefore a few MuPDF readings of the bytes,
// each in a context of its own: a thread holds one reading while it records its page
// and draws it, and a thread that finds every reading in use opens another.
#include <cmath>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "mupdf/mupdf_glue.h"
#include "mupdf/text_mupdf_glue.h"
#include "raster/object_layer_rewrite.hpp"
#include "raster/stray_text_array_items.hpp"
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

// A drawing runs in the context of the reading it is drawn from; the thread keeps nothing.
struct Context final : DrawingContext {};

struct Reading;

// The reading this thread took last, only ever compared with the readings of a parse.
thread_local const Reading* t_last_reading = nullptr;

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
    std::uint8_t kind = 0;
    if (m == ZT_IMAGE_BUDGET_WARNING)
        kind = kWarningKindImageBudget;
    else if (m.find("font") != std::string_view::npos || m.find("glyph") != std::string_view::npos)
        kind = kWarningKindFont;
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

// One reading of the document by MuPDF, in a context of its own (its own locks, store
// and glyph cache): two threads drawing from two readings share nothing inside MuPDF.
// One thread at a time uses a reading, from loading the page to the last pixel.
struct Reading {
    struct LoadedPage {
        std::uint64_t index;
        fz_page* page;
        fz_rect bounds;
    };
    static constexpr std::size_t kLoadedPages = 16;

    fz_context* ctx = nullptr;
    fz_document* doc = nullptr;
    std::vector<LoadedPage> loaded;     // least recently used first; while in use
    ParsedObjectBound parsed_objects;   // a search reads every page's text; while in use
    bool busy = false;                  // under the document's state mutex
    bool release_wanted = false;        // under the document's state mutex: drop the kept state when let go
    std::size_t loaded_count = 0;       // under the document's state mutex: loaded.size(), for figures

    Reading(fz_context* c, fz_document* d) : ctx(c), doc(d) { loaded.reserve(kLoadedPages); }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;
    ~Reading() {
        for (const auto& p : loaded) zt_mu_drop_page(ctx, p.page);
        zt_mu_drop_document(ctx, doc);
        zt_mu_drop_own_context(ctx);
    }

    // Loads a page through a small cache of loaded pages (a size query and the drawing
    // that follows it use the same page).
    fz_rect load(std::uint64_t page) {
        for (std::size_t i = 0; i < loaded.size(); ++i) {
            if (loaded[i].index != page) continue;
            if (i + 1 != loaded.size()) std::rotate(loaded.begin() + i, loaded.begin() + i + 1, loaded.end());
            return loaded.back().bounds;
        }
        if (loaded.size() >= kLoadedPages) {
            zt_mu_drop_page(ctx, loaded.front().page);
            loaded.erase(loaded.begin());
        }
        LoadedPage p{page, nullptr, {}};
        zt_mu_error err{};
        if (zt_mu_load_page(ctx, doc, static_cast<int>(page), &p.page, &p.bounds, &err) != ZT_MU_OK)
            throw std::runtime_error(err.text);
        loaded.push_back(p);
        return p.bounds;
    }

    fz_page* loaded_page() const { return loaded.back().page; }

    // The loaded pages, this document's store entries, then the objects nothing holds
    // any more (the pages and the entries held most of them), and the glyphs, which hold
    // the fonts.
    void drop_kept_state() {
        for (const auto& p : loaded) zt_mu_drop_page(ctx, p.page);
        loaded.clear();
        zt_mu_empty_document_store(ctx, doc);
        zt_mu_forget_unused_objects(ctx, doc);
        zt_mu_purge_glyphs(ctx);
    }
};

// A reading of the bytes in a context of its own, or why there is none.
std::expected<std::unique_ptr<Reading>, OpenFailure> open_reading(const base::SharedBytes& bytes,
                                                                  const std::string& password) {
    fz_context* ctx = zt_mu_new_own_context();
    if (!ctx) throw std::runtime_error("cannot create an interpreter context");
    fz_document* doc = nullptr;
    const int code = zt_mu_open(ctx, bytes.data(), bytes.size(), password.c_str(), &doc);
    if (code != 0) {
        zt_mu_drop_own_context(ctx);
        return std::unexpected(open_failure(code));
    }
    return std::make_unique<Reading>(ctx, doc);
}

// The first reading of a parse: of the bytes, or of the object layer's rewrite of them
// (in `opened`, with the password further readings take).
std::expected<std::unique_ptr<Reading>, OpenFailure> open_first_reading(const base::SharedBytes& bytes,
                                                                        const std::string& password,
                                                                        ReaderOpening& opened) {
    fz_context* ctx = zt_mu_new_own_context();
    if (!ctx) throw std::runtime_error("cannot create an interpreter context");
    opened = open_as_the_object_layer_reads(ctx, bytes, password);
    if (opened.code != 0) {
        zt_mu_drop_own_context(ctx);
        return std::unexpected(open_failure(opened.code));
    }
    return std::make_unique<Reading>(ctx, opened.doc);
}

// The reading's page count; -1 when it cannot be counted.
int page_count(const Reading& reading) {
    int pages = 0;
    zt_mu_error err{};
    if (zt_mu_count_pages(reading.ctx, reading.doc, &pages, &err) != ZT_MU_OK) return -1;
    return pages;
}

// One parse of the document as the drawing code sees it. Underneath it holds one MuPDF
// reading, and one more for each thread that draws while all the others are in use (up
// to a few): several threads draw from one parse at once, none waiting for another's
// page to be read. The extra readings are closed again once they stand unused.
class MupdfDocument final : public InterpretedDocument {
public:
    // `read` is what the readings read: `bytes` itself, or the object layer's rewrite of it.
    MupdfDocument(base::SharedBytes bytes, base::SharedBytes read, std::string password, std::unique_ptr<Reading> first,
                  int pages)
        : bytes_(std::move(bytes)),
          read_(std::move(read)),
          password_(std::move(password)),
          pages_(pages > 0 ? pages : 0) {
        readings_.push_back(std::move(first));
        std::lock_guard lock(live_parses().mutex);
        live_parses().parses.push_back(this);
    }

    ~MupdfDocument() override {
        std::lock_guard lock(live_parses().mutex);
        std::erase(live_parses().parses, this);
    }

    std::uint64_t page_count() override { return pages_; }

    std::expected<std::optional<PageSize>, std::string> page_size(std::uint64_t page,
                                                                  const DrawHooks* hooks) override {
        if (page >= pages_) return std::optional<PageSize>{};
        {
            std::lock_guard lock(state_mutex_);
            if (auto known = sizes_.find(page); known != sizes_.end()) return std::optional<PageSize>(known->second);
        }
        auto hold = acquire(hooks);
        if (!hold) return std::unexpected(hold.error());
        fz_rect r;
        try {
            r = load(hold->reading(), page);
        } catch (const std::runtime_error& e) {
            if (auto failure = page_tree_failure(e)) return std::unexpected(std::move(*failure));
            throw;
        }
        const PageSize size{r.x1 - r.x0, r.y1 - r.y0};
        std::lock_guard lock(state_mutex_);
        sizes_.emplace(page, size);
        return std::optional<PageSize>(size);
    }

    std::unique_ptr<DrawingContext> new_drawing_context() override { return std::make_unique<Context>(); }

    std::expected<void, std::string> draw(DrawingContext&, std::uint64_t page, const InterpreterSettings& settings,
                                          const RenderSettings& render, std::span<std::uint8_t> pixels,
                                          const DrawHooks* hooks) override {
        if (page >= pages_) throw std::runtime_error("page out of range");
        if (pixels.size() != std::size_t{render.width} * render.height * 4)
            throw std::runtime_error("pixel buffer of the wrong size");

        std::vector<int> nums, visible;
        if (settings.layers)
            for (const auto& l : *settings.layers) {
                nums.push_back(static_cast<int>(l.id.number));
                visible.push_back(l.visible ? 1 : 0);
            }

        auto hold = acquire(hooks);
        if (!hold) return std::unexpected(hold.error());
        Reading& reading = hold->reading();
        FilterState record_state{&settings.cancel, hooks, nullptr, &settings.warning_callback};
        zt_mu_filter record_filter{filter_cancelled, nullptr, filter_warning, &record_state};
        fz_display_list* list = nullptr;
        fz_rect bounds{};
        zt_mu_error err{};
        load(reading, page);
        t_recording = &settings;
        auto record = [&] {
            int content_errors = 0;
            const int rc = zt_mu_record(reading.ctx, reading.doc, reading.loaded_page(),
                                        settings.comments_hidden ? 1 : 0, nums.data(), visible.data(),
                                        static_cast<int>(nums.size()), &record_filter, &list, &bounds,
                                        &content_errors, &err);
            return std::pair{rc, content_errors};
        };
        auto [rc, content_errors] = record();
        if (rc == ZT_MU_OK && content_errors > 0 && mend_stray_text_array_items(reading.ctx, reading.doc, page)) {
            zt_mu_drop_list(reading.ctx, list);
            list = nullptr;
            std::tie(rc, content_errors) = record();
        }
        t_recording = nullptr;
        t_font_bytes = {};
        if (rc == ZT_MU_ABORTED) return std::unexpected(std::string("the drawing was cancelled"));
        if (rc != ZT_MU_OK) throw std::runtime_error(err.text);

        const ReadingParams* params = render.reading ? &*render.reading : nullptr;
        FilterState draw_state{&settings.cancel, hooks, params, nullptr};
        zt_mu_filter draw_filter{filter_cancelled, params ? filter_recolour : nullptr, nullptr, &draw_state};
        unsigned char bg[3];
        for (int i = 0; i < 3; ++i)
            bg[i] = static_cast<unsigned char>(std::lround(std::clamp(render.background[i], 0.0f, 1.0f) * 255.0f));
        rc = zt_mu_rasterise(reading.ctx, list, bounds, render.scale_x, render.offset_x, render.offset_y,
                             static_cast<int>(render.width), static_cast<int>(render.height), pixels.data(), bg,
                             &draw_filter, &err);
        zt_mu_drop_list(reading.ctx, list);
        if (rc == ZT_MU_ABORTED) return std::unexpected(std::string("the drawing was cancelled"));
        if (rc != ZT_MU_OK) throw std::runtime_error(err.text);
        return {};
    }

    std::expected<std::optional<PageText>, std::string> extract_text(DrawingContext&, std::uint64_t page,
                                                                     const InterpreterSettings& settings) override {
        if (page >= pages_) return std::optional<PageText>{};
        auto hold = acquire(nullptr);
        if (!hold) return std::unexpected(hold.error());
        Reading& reading = hold->reading();
        t_recording = &settings;
        struct Reset {
            ~Reset() {
                t_recording = nullptr;
                t_font_bytes = {};
            }
        } reset;
        try {
            auto text = mupdf_page_text(reading.ctx, reading.doc, page, settings);
            reading.parsed_objects.page_read(reading.ctx, reading.doc);
            return text;
        } catch (const std::runtime_error& e) {
            if (auto failure = page_tree_failure(e)) return std::unexpected(std::move(*failure));
            throw;
        }
    }

    void release_spare_readings() {
        std::vector<std::unique_ptr<Reading>> closing;
        {
            std::lock_guard lock(state_mutex_);
            take_free_spares(closing);
        }
    }

    const void* bytes_identity() const noexcept { return bytes_.identity(); }

    // One extra reading nobody uses now, out of the parse, for the caller to close.
    std::unique_ptr<Reading> take_a_free_spare() {
        std::lock_guard lock(state_mutex_);
        for (auto it = readings_.begin() + 1; it != readings_.end(); ++it) {
            if ((*it)->busy) continue;
            std::unique_ptr<Reading> spare = std::move(*it);
            readings_.erase(it);
            return spare;
        }
        return nullptr;
    }

    // Closes the extra readings and drops what the first keeps between drawings, now, or,
    // for a reading some thread uses, when that thread lets it go (the caller never waits).
    void release_kept_state() {
        std::vector<std::unique_ptr<Reading>> closing;
        Reading* idle = nullptr;  // the first reading, when nobody uses it
        {
            std::lock_guard lock(state_mutex_);
            take_free_spares(closing);
            for (auto& r : readings_) {
                if (r->busy) {
                    r->release_wanted = true;
                } else {
                    r->busy = true;
                    idle = r.get();
                }
            }
        }
        closing.clear();
        if (!idle) return;
        idle->drop_kept_state();
        release(*idle);
    }

    std::size_t pages_loaded() {
        std::lock_guard lock(state_mutex_);
        std::size_t pages = 0;
        for (const auto& r : readings_) pages += r->loaded_count;
        return pages;
    }

    std::size_t reading_count() {
        std::lock_guard lock(state_mutex_);
        return readings_.size();
    }

private:
    // Most readings one parse opens: one for each of a pool's workers (seven at most) and
    // one for another reader of the same parse.
    static constexpr std::size_t kMaxReadings = 8;

    // Exclusive use of one reading, given back when it goes out of scope.
    class Hold {
    public:
        Hold(MupdfDocument* doc, Reading* reading) : doc_(doc), reading_(reading) {}
        Hold(Hold&& o) noexcept : doc_(std::exchange(o.doc_, nullptr)), reading_(o.reading_) {}
        Hold& operator=(Hold&&) = delete;
        ~Hold() {
            if (doc_) doc_->release(*reading_);
        }
        Reading& reading() const { return *reading_; }

    private:
        MupdfDocument* doc_;
        Reading* reading_;
    };

    // The reading this thread used last when nobody uses it now (its caches are warm in
    // this thread's processor and hold the fonts of the pages it drew), else the first
    // reading not in use (the first reading is the one most often warm).
    Reading* free_reading() {
        for (auto& r : readings_)
            if (r.get() == t_last_reading && !r->busy) return r.get();
        for (auto& r : readings_)
            if (!r->busy) return r.get();
        return nullptr;
    }

    // Moves the readings after the first that nobody uses into `out`, to be closed
    // outside the lock; under state_mutex_.
    void take_free_spares(std::vector<std::unique_ptr<Reading>>& out) {
        for (auto it = readings_.begin() + 1; it != readings_.end();) {
            if ((*it)->busy) {
                ++it;
                continue;
            }
            out.push_back(std::move(*it));
            it = readings_.erase(it);
        }
    }

    // Takes a reading: a free one, else one opened now while there is room for it, else
    // the next one let go. Waiting does not count as drawing time, and a waiter that is
    // told to give up stops waiting.
    std::expected<Hold, std::string> acquire(const DrawHooks* hooks) {
        std::unique_lock lock(state_mutex_);
        if (Reading* r = free_reading()) return take(*r);
        if (readings_.size() + opening_ < kMaxReadings && !open_failed_) {
            ++opening_;
            lock.unlock();
            std::unique_ptr<Reading> fresh;
            try {
                if (auto opened = open_reading(read_, password_)) fresh = std::move(*opened);
            } catch (const std::runtime_error&) {
            }
            lock.lock();
            --opening_;
            if (fresh) {
                readings_.push_back(std::move(fresh));
                return take(*readings_.back());
            }
            open_failed_ = true;  // the readings there are will do
            if (Reading* r = free_reading()) return take(*r);
        }
        if (hooks && hooks->wait_begin) hooks->wait_begin();
        for (;;) {
            state_cv_.wait_for(lock, std::chrono::milliseconds(50));
            if (Reading* r = free_reading()) {
                if (hooks && hooks->wait_end) hooks->wait_end();
                return take(*r);
            }
            if (hooks && hooks->abandon && hooks->abandon()) {
                if (hooks->wait_end) hooks->wait_end();
                return std::unexpected(std::string("the drawing was given up while waiting for the document"));
            }
        }
    }

    Hold take(Reading& r) {
        r.busy = true;
        t_last_reading = &r;
        return Hold(this, &r);
    }

    // Loads a page of a reading held by the caller.
    fz_rect load(Reading& reading, std::uint64_t page) {
        const fz_rect bounds = reading.load(page);
        std::lock_guard lock(state_mutex_);
        reading.loaded_count = reading.loaded.size();
        return bounds;
    }

    // Gives a reading back. One asked to drop its kept state does so first, or, when it
    // is an extra reading, is closed with the other extra readings nobody uses.
    void release(Reading& reading) {
        bool drop = false, extra = false;
        {
            std::lock_guard lock(state_mutex_);
            drop = std::exchange(reading.release_wanted, false);
            extra = &reading != readings_.front().get();
        }
        if (drop && !extra) reading.drop_kept_state();
        std::vector<std::unique_ptr<Reading>> closing;
        {
            std::lock_guard lock(state_mutex_);
            reading.busy = false;
            reading.loaded_count = reading.loaded.size();
            if (drop && extra) take_free_spares(closing);
        }
        state_cv_.notify_one();
    }

    base::SharedBytes bytes_;  // the caller's bytes, which name the parse
    base::SharedBytes read_;   // the document streams read these bytes in place
    std::string password_;     // opens the extra readings
    std::uint64_t pages_;
    std::mutex state_mutex_;
    std::condition_variable state_cv_;
    std::vector<std::unique_ptr<Reading>> readings_;  // under state_mutex_; never empty, the first stays
    std::size_t opening_ = 0;   // under state_mutex_: readings being opened now
    bool open_failed_ = false;  // under state_mutex_: an extra reading could not be opened
    // Sizes of the pages asked for. Only those: the page count is the file's own claim
    // and may be absurdly large.
    std::unordered_map<std::uint64_t, PageSize> sizes_;  // under state_mutex_
};

class MupdfInterpreter final : public PageInterpreter {
public:
    MupdfInterpreter() { zt_mu_set_font_hook(font_hook); }

    std::expected<ParsedDocument, OpenFailure> open(const base::SharedBytes& bytes, std::string_view password) override {
        ReaderOpening opened;
        auto first = open_first_reading(bytes, std::string(password), opened);
        if (!first) return std::unexpected(first.error());
        const int pages = page_count(**first);
        if (pages < 0) return std::unexpected(OpenFailure::Unreadable);
        return std::make_shared<MupdfDocument>(bytes, std::move(opened.bytes), std::move(opened.password),
                                               std::move(*first), pages);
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

void release_spare_readings(const base::SharedBytes& bytes) {
    std::lock_guard lock(live_parses().mutex);
    for (MupdfDocument* parse : live_parses().parses)
        if (parse->bytes_identity() == bytes.identity()) parse->release_spare_readings();
}

void close_a_spare_reading(const base::SharedBytes& bytes) {
    std::unique_ptr<Reading> spare;
    {
        std::lock_guard lock(live_parses().mutex);
        for (MupdfDocument* parse : live_parses().parses) {
            if (parse->bytes_identity() != bytes.identity()) continue;
            spare = parse->take_a_free_spare();
            if (spare) break;
        }
    }
    // Closed outside the lock, so that the workers closing theirs do it side by side; the
    // bytes it reads in place are the caller's too.
    spare.reset();
}

std::size_t parse_readings(const base::SharedBytes& bytes) {
    std::lock_guard lock(live_parses().mutex);
    std::size_t readings = 0;
    for (MupdfDocument* parse : live_parses().parses)
        if (parse->bytes_identity() == bytes.identity()) readings += parse->reading_count();
    return readings;
}

std::size_t interpreter_live_bytes() { return zt_mu_live_bytes(); }

std::shared_ptr<PageInterpreter> mupdf_interpreter() {
    static auto* instance = new std::shared_ptr<PageInterpreter>(std::make_shared<MupdfInterpreter>());
    return *instance;
}

}  // namespace zantorel::render
