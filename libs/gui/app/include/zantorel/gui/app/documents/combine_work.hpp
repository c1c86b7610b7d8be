// What the App keeps of the Combine Files view's work off the frame: the combine run
// (one at a time; closing the view cancels it), the adds in their order and the unlock
// tries running, the field-name check of the rows and the thumbnails' textures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/engine/jobs.hpp"
#include "zantorel/gui/canvas/raster_source.hpp"

namespace zantorel::gui::app {

class App;

struct CombineWork {
    std::optional<engine::JobId> run;
    // Adds land in the order they were asked for: each takes a number, and a finished
    // add waits here until the adds before it have landed.
    std::uint64_t next_add = 0;
    std::uint64_t landed_adds = 0;
    std::map<std::uint64_t, std::function<void(App&)>> finished_adds;
    std::size_t unlocks = 0;

    // The form-field names of each row that a combine would rename, worked out on a job
    // for the rows in `key`; the last list stays shown while a new one is worked out.
    struct CollisionKey {
        std::vector<std::uint64_t> ids;
        std::vector<bool> passwords;
        friend bool operator==(const CollisionKey&, const CollisionKey&) = default;
    };
    std::optional<CollisionKey> collisions_key;
    std::optional<CollisionKey> collisions_running;
    std::map<std::uint64_t, std::vector<std::string>> collisions;  // by row id
    // Whether the whole contents of two sources of the same name and size are the same,
    // by their source keys (the smaller first): compared once, on a job, for the pairs
    // not known yet; `contents_running` while one compares.
    std::map<std::pair<std::uint64_t, std::uint64_t>, bool> same_contents;
    bool contents_running = false;
    // The thumbnails' textures on the window's renderer (none without one).
    std::unique_ptr<canvas::TextureFactory> thumbnail_textures;
};

}  // namespace zantorel::gui::app
