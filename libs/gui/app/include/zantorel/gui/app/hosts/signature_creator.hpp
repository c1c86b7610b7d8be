// The signature and initials creator of Fill & Sign: opened by the Signature and
// Initials tools and their change buttons, drawn as a tool dialog over the App's draft,
// its Browse buttons and dropped files read (and photos framed) off the frame, and
// Apply saving the graphic and arming the tool.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zantorel/base/channels.hpp"
#include "zantorel/engine/signature_image.hpp"
#include "zantorel/gui/fill_sign/creator.hpp"
#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::app {

class App;

// A picture or a photo read for the creator on a job, with what asked for it.
struct CreatorFileRead {
    std::uint64_t generation = 0;
    bool initials = false;
    bool photo = false;
    // The picture with its paper made transparent, a framed photo, or the error's text.
    std::variant<engine::SignatureImage, fill_sign::PhotoScan, std::string> result;
};

struct SignatureCreatorState {
    fill_sign::FillSignDraft draft;
    fill_sign::ThreadScanStarter starter;
    std::shared_ptr<base::SharedQueue<CreatorFileRead>> reads = std::make_shared<base::SharedQueue<CreatorFileRead>>();
};

// Opens the creator with a fresh draft: from the saved graphic, else from the author's
// name. `command_id` is the command that asked.
void open_signature_creator(App& app, std::string_view command_id, bool initials);

// The card of the open creator; what its buttons asked for is carried out after it.
void draw_signature_creator_card(App& app, Context& ctx);
// Apply (the graphic saved and its tool armed) and Browse.
void apply_signature_creator_actions(App& app, const fill_sign::CreatorActions& actions);

// The creator's Browse / Choose photo: one picture file ("Photo" on the Scan tab).
void pick_signature_image(App& app);

// A chosen picture for the draft, or the failure's toast.
void import_signature_image(App& app, std::expected<engine::SignatureImage, std::string> picture);

// A decoded and framed photo for the Scan tab, its first final scan started; or the
// failure's toast.
void use_signature_photo(App& app, std::expected<fill_sign::PhotoScan, std::string> answer);

// Files dropped while the creator shows its Image or Scan tab go to it: true when taken.
bool drop_on_signature_creator(App& app, const std::vector<std::string>& paths);

// The frame's step that takes the files read for the creator.
void take_signature_creator_reads(App& app);

// The job's work on a picture file's first bytes: a picture with transparent paper, or
// a photo decoded and framed.
std::variant<engine::SignatureImage, fill_sign::PhotoScan, std::string> prepare_creator_file(
    const std::filesystem::path& path, bool photo);

}  // namespace zantorel::gui::app
