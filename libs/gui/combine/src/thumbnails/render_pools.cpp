// The thumbnails' pools over the render library, and the keep test of the list.
#include <algorithm>

#include "zantorel/gui/combine/state.hpp"
#include "zantorel/gui/combine/thumbnails.hpp"
#include "zantorel/render/pool.hpp"

namespace zantorel::gui::combine {

namespace {

// The row's password as the pool's shared text; the copy is wiped when the pool lets go.
std::shared_ptr<const std::string> pool_password(const Password& password) {
    if (!password) return nullptr;
    return std::shared_ptr<const std::string>(new std::string(password->view()), [](const std::string* text) {
        volatile char* p = const_cast<char*>(text->data());
        for (std::size_t i = 0; i < text->size(); ++i) p[i] = 0;
        delete text;
    });
}

class RenderThumbnailPool final : public ThumbnailPool {
public:
    RenderThumbnailPool(const base::SharedBytes& pdf, const Password& password) {
        render::RenderConfig config;
        config.password = pool_password(password);
        pool_.emplace(pdf, 1, std::move(config));
    }
    void submit(std::uint64_t page, std::uint64_t request, float scale) override {
        if (!pool_) return;
        render::RasterRequest wanted;
        wanted.page = page;
        wanted.key = request;
        wanted.scale = scale;
        pool_->submit({wanted});
    }
    PoolAnswer poll() override {
        PoolAnswer answer;
        if (!pool_) return answer;
        std::optional<render::RenderOutput> out = pool_->poll();
        if (!out) return answer;
        if (out->error) {
            answer.failures.emplace_back(out->request.key, *out->error);
            return answer;
        }
        answer.raster = PoolRaster{out->request.key, out->width, out->height, std::move(out->pixels)};
        return answer;
    }
    std::size_t busy_workers() override { return pool_ ? pool_->live_workers() : 0; }
    bool renders_on_caller() const override { return pool_ && pool_->synchronous(); }
    void finish() override {
        if (!pool_) return;
        handles_ = std::move(*pool_).finish();
        pool_.reset();
    }
    std::size_t threads_stopping() override { return render::prune_finished_jobs(handles_); }

private:
    std::optional<render::RenderPool> pool_;
    std::vector<render::WorkerHandle> handles_;
};

// The pages a row wants pictures of: its first taken page, every taken page when expanded.
void add_wanted_pages(CombineFile& row, bool expanded, std::vector<std::uint64_t>& pages) {
    if (!expanded) {
        if (const auto first = row.range.pages()) pages.push_back(first->first);
        return;
    }
    if (auto listed = row.range.page_list()) pages.insert(pages.end(), listed->begin(), listed->end());
}

}  // namespace

PoolMaker render_pool_maker() {
    return [](const base::SharedBytes& pdf, const Password& password) -> std::unique_ptr<ThumbnailPool> {
        return std::make_unique<RenderThumbnailPool>(pdf, password);
    };
}

KeepTest combine_keep_test(CombineState& state) {
    struct Source {
        const void* bytes = nullptr;
        std::uint64_t generation = 0;
        std::vector<std::uint64_t> pages;
    };
    auto sources = std::make_shared<std::map<std::uint64_t, Source>>();
    for (CombineFile& row : state.rows) {
        if (!row.readable() || !row.range.pages()) continue;
        auto [it, fresh] = sources->try_emplace(row.source_key);
        if (fresh) it->second = Source{row.pdf_bytes.identity(), row.generation, {}};
        add_wanted_pages(row, state.expanded.contains(row.id), it->second.pages);
    }
    for (auto& [key, source] : *sources) std::ranges::sort(source.pages);
    std::optional<PageIdentity> preview;
    if (state.preview.open() && state.preview.page)
        if (const CombineFile* row = state.row(*state.preview.id))
            preview = PageIdentity{row->pdf_bytes.identity(), row->generation, *state.preview.page};
    return [sources, preview](const CacheKey& key) -> std::optional<PageIdentity> {
        if (key == kPreviewKey) return preview;
        auto it = sources->find(key.source);
        if (it == sources->end() || !std::ranges::binary_search(it->second.pages, key.page)) return std::nullopt;
        return PageIdentity{it->second.bytes, it->second.generation, key.page};
    };
}

}  // namespace zantorel::gui::combine
