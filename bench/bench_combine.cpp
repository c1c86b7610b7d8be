// links: zt_engine zt_gui_combine
// Combining files as the Combine Files view does, for bench/combine.sh to time as a
// whole process.
//
// usage: bench_combine join OUT FILE...   the pages of every file, in order, as one PDF
//                                         (the view's combine job), written to OUT
//        bench_combine check FILE...      each file read and checked as adding it to the
//                                         view checks it: prints the pages counted
//        bench_combine cards FILE W H     every page of FILE (pages of W x H points) pictured
//                                         as the expanded row's cards are: the view's picture
//                                         store, polled as the frames poll it, until each page
//                                         was ready once: prints the pages and the sizes
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "zantorel/base/util.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/combine/checks.hpp"
#include "zantorel/gui/combine/thumbnails.hpp"

using namespace zantorel;

namespace {

std::optional<base::SharedBytes> read_shared(const char* path) {
    auto bytes = base::read_file(path);
    if (!bytes) {
        std::fprintf(stderr, "%s\n", bytes.error().c_str());
        return std::nullopt;
    }
    return base::SharedBytes(std::move(*bytes));
}

int join(const char* out, int count, char** files) {
    std::vector<engine::CombineInput> inputs;
    for (int i = 0; i < count; ++i) {
        auto bytes = read_shared(files[i]);
        if (!bytes) return 1;
        inputs.push_back({files[i], std::move(*bytes), std::nullopt});
    }
    engine::Engine eng;
    auto combined = eng.combine_files(inputs, {}, {});
    if (!combined) {
        std::fprintf(stderr, "combine: %s\n", combined.error().message().c_str());
        return 1;
    }
    FILE* f = std::fopen(out, "wb");
    if (!f) return 1;
    const bool written = std::fwrite(combined->data(), 1, combined->size(), f) == combined->size();
    return std::fclose(f) == 0 && written ? 0 : 1;
}

int check(int count, char** files) {
    std::uint64_t pages = 0;
    for (int i = 0; i < count; ++i) {
        auto bytes = read_shared(files[i]);
        if (!bytes) return 1;
        auto checked = gui::combine::check_combine_input(*bytes, {});
        if (!checked) {
            std::fprintf(stderr, "%s: %s\n", files[i], checked.error().text.value_or("needs a password").c_str());
            return 1;
        }
        pages += checked->page_count;
    }
    std::printf("%d files, %llu pages\n", count, static_cast<unsigned long long>(pages));
    return 0;
}

// Textures as the window's factory hands them out, without a renderer.
struct PlainTexture final : gui::canvas::Texture {
    using Texture::Texture;
    std::uint64_t toolkit_id() const override { return 1; }
};
struct PlainTextures final : gui::canvas::TextureFactory {
    gui::canvas::TextureHandle create(std::string_view, std::uint32_t w, std::uint32_t h,
                                      std::span<const std::uint8_t>) override {
        return std::make_unique<PlainTexture>(w, h);
    }
};

int cards(const char* path, float width, float height) {
    using namespace gui::combine;
    auto bytes = read_shared(path);
    if (!bytes) return 1;
    auto checked = check_combine_input(*bytes, {});
    if (!checked) {
        std::fprintf(stderr, "%s: cannot be read\n", path);
        return 1;
    }
    const std::uint64_t pages = checked->page_count;
    const ThumbnailSize size = thumbnail_size(width, height, width, height, 1.0f);
    ThumbnailStore store;
    PlainTextures textures;
    std::set<std::uint64_t> ready;
    const auto identity = [&](std::uint64_t page) { return PageIdentity{bytes->identity(), 0, page}; };
    const auto start = std::chrono::steady_clock::now();
    // One round a frame: every card not drawn yet looks its picture up and asks for it,
    // then the store takes what the pools finished (a few a frame).
    while (ready.size() < pages) {
        for (std::uint64_t page = 0; page < pages; ++page) {
            if (ready.contains(page)) continue;
            const CacheKey key{1, page};
            const FullKey full{identity(page), size.width, size.height};
            if (std::holds_alternative<ThumbnailReady>(store.lookup(key, full))) ready.insert(page);
            else store.request({*bytes, key, full, nullptr, size.scale, true});
        }
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        store.poll({now, 0, &textures, nullptr},
                   [&](const CacheKey& key) -> std::optional<PageIdentity> { return identity(key.page); });
        if (std::holds_alternative<StatusFailed>(store.status({1, 0}))) {
            std::fprintf(stderr, "%s: a picture failed\n", path);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    store.cancel_all();
    std::printf("%llu pages pictured at %u x %u\n", static_cast<unsigned long long>(pages), size.width, size.height);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "join" && argc > 3) return join(argv[2], argc - 3, argv + 3);
    if (mode == "check" && argc > 2) return check(argc - 2, argv + 2);
    if (mode == "cards" && argc == 5) return cards(argv[2], std::strtof(argv[3], nullptr), std::strtof(argv[4], nullptr));
    std::fprintf(stderr, "usage: bench_combine join OUT FILE... | check FILE... | cards FILE WIDTH HEIGHT\n");
    return 2;
}
