// The signature and initials creator: its draft (typed text, drawn strokes, a chosen
// picture or a photo being scanned), which tab shows, when Apply is allowed and what it
// saves; and the dialog drawn from it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "zantorel/engine/signature_image.hpp"
#include "zantorel/gui/fill_sign/photo_scan.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/settings/records.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui::fill_sign {

inline constexpr std::size_t kTypedSignatureLimit = 256;  // characters

enum class CreatorTab : std::uint8_t { Type, Draw, Image, Scan };

struct FillSignDraft {
    PhotoScan scan;
    settings::Strokes strokes;
    std::string text;
    // The picture chosen on the Image tab or lifted on the Scan tab.
    std::optional<engine::SignatureImage> picture;
    bool draw_tab = false;
    bool image_tab = false;
    bool scan_tab = false;
    bool for_initials = false;
    bool changing = false;  // started from a saved graphic

    // The Type tab filled from a name: the name trimmed, or for initials the first
    // character of each word.
    static FillSignDraft from_name(bool initials, std::string_view name);
    // The tab of the saved graphic, holding it.
    static FillSignDraft from_saved(bool initials, const settings::SavedSig& saved);

    CreatorTab tab() const noexcept;
    bool is_ready() const;
    std::optional<settings::SavedSig> to_saved() const;

    // The tab buttons and Clear.
    void show_tab(CreatorTab tab);
    void clear();
};

// What the user asked of the creator this frame.
struct CreatorActions {
    bool apply = false;
    bool close = false;
    bool browse = false;
};

// Draws the creator's content (heading, tabs, the tab's content and the bottom row).
// The Scan tab's frame, turns and slider start their scans with `starter`.
CreatorActions signature_creator(Context& ui, const ThemePalette& palette, FillSignDraft& draft, ScanStarter& starter,
                                 std::function<void()> repaint);

}  // namespace zantorel::gui::fill_sign
