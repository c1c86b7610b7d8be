// The search panel on screen.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <tuple>

#include "zantorel/gui/canvas/find_bar.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/pagetools/search.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"
#include "zantorel/gui/widgets/themed_choices.hpp"

namespace zantorel::gui::pagetools {

namespace {

void coloured_label(Context& ctx, std::string_view text, Color32 c) {
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit(c));
    ImGui::TextWrapped("%.*s", static_cast<int>(text.size()), text.data());
    ImGui::PopStyleColor();
    report_widget(ctx, last_item_response(), WidgetRole::Label, text);
}

bool option(Context& ctx, std::string_view english, bool& value) {
    const std::string shown(i18n::tr(english));
    const bool changed = themed_checkbox(ctx, shown.c_str(), value);
    report_widget(ctx, last_item_response(), WidgetRole::Checkbox, shown, value);
    return changed;
}

// The two options; true when one changed. At rest each box shows a 1-point outline in
// the palette's border colour on its hover colour.
bool search_options_row(Context& ctx, const ThemePalette& palette, canvas::FindState& find) {
    ImGui::PushStyleColor(ImGuiCol_FrameBg, to_toolkit(colour(palette, Swatch::Hover)));
    ImGui::PushStyleColor(ImGuiCol_Border, to_toolkit(colour(palette, Swatch::Border)));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1);
    bool changed = option(ctx, "Whole words only", find.whole_words);
    ImGui::SameLine();
    changed = option(ctx, "Case-sensitive", find.case_sensitive) || changed;
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(2);
    return changed;
}

void search_field(Context& ctx, canvas::FindState& find) {
    if (find.focus) {
        ImGui::SetKeyboardFocusHere();
        find.focus = false;
    }
    const std::string hint(i18n::tr("Search"));
    ImGui::SetNextItemWidth(-1);
    ImGui::InputTextWithHint("##search-panel-input", hint.c_str(), find.query.data(), find.query.capacity() + 1,
                             ImGuiInputTextFlags_CallbackResize, resize_string_callback, &find.query);
    report_text_field(ctx, ImGui::GetItemID(), true, find.query, hint, false);
}

constexpr float kLineSize = 12.5f;
// The match's highlight: gold at about 35 % opacity.
constexpr Color32 kMatchHighlight{90, 76, 0, 90};

using PageTexts = std::map<std::size_t, std::shared_ptr<const render::PageText>>;

// Result lines wrapped in one frame at most; the others follow in the next frames.
constexpr std::size_t kLinesWrappedPerFrame = 200;

// One entry of the list: its heading, and once wrapped its runs. Until then it takes the
// room of two rows.
struct LaidLine {
    SearchLine line;                          // index, page and heading; the context once wrapped
    std::size_t start = 0, end = 0;           // the hit's characters
    const render::PageText* text = nullptr;   // its page's text, none when not cached
    bool wrapped = false;
    std::vector<SearchPiece> pieces;
    float height = 0;  // of the result line alone
};

// The list as last laid out, and what for: `key` names the shown hits with their pages'
// texts, the width and the faces, `faces` the width and the faces alone. When the hits
// change, lines of the same hit on the same text keep their wrapping while the faces
// hold; the rest are wrapped a few hundred a frame from the top.
struct ResultLayout {
    std::uint64_t key = 0;
    std::uint64_t faces = 0;
    std::vector<LaidLine> lines;
    std::size_t next = 0;  // the lines before it are wrapped or have no text
};

void mix_into(std::uint64_t& key, std::uint64_t value) { key = (key ^ value) * 0x100000001b3ull; }

const render::PageText* cached_text(const PageTexts& texts, std::size_t page) {
    const auto cached = texts.find(page);
    return cached == texts.end() ? nullptr : cached->second.get();
}

std::uint64_t faces_key(Context& ctx, float width) {
    std::uint64_t key = 0xcbf29ce484222325ull;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &width, sizeof bits);
    mix_into(key, bits);
    const float pixels = ctx.pixels_per_point();
    std::memcpy(&bits, &pixels, sizeof bits);
    mix_into(key, bits);
    for (const FontId& font : {FontId{kLineSize}, semibold_font(kLineSize)}) {
        const ImFont* face = ctx.font_for(font);
        mix_into(key, reinterpret_cast<std::uintptr_t>(face));
        if (face) mix_into(key, static_cast<std::uint64_t>(face->Glyphs.Size));
    }
    return key;
}

std::uint64_t layout_key(const canvas::FindState& find, const PageTexts& texts, std::uint64_t faces) {
    std::uint64_t key = faces;
    const std::size_t shown = std::min(find.hits.size(), kSearchLines);
    std::optional<std::size_t> page;
    for (std::size_t i = 0; i < shown; ++i) {
        const canvas::FindHit& hit = find.hits[i];
        mix_into(key, hit.page);
        mix_into(key, hit.start);
        mix_into(key, hit.end);
        if (page == hit.page) continue;
        page = hit.page;
        mix_into(key, reinterpret_cast<std::uintptr_t>(cached_text(texts, hit.page)));
    }
    mix_into(key, shown);
    return key;
}

// The entries for the shown hits, keeping the wrapping of those that did not change.
std::vector<LaidLine> relist(const canvas::FindState& find, const PageTexts& texts, std::vector<LaidLine> before,
                             bool same_faces, float row_height) {
    std::map<std::tuple<std::size_t, std::size_t, std::size_t>, std::size_t> wrapped;
    if (same_faces)
        for (std::size_t i = 0; i < before.size(); ++i)
            if (before[i].wrapped) wrapped.emplace(std::tuple{before[i].line.page, before[i].start, before[i].end}, i);
    std::vector<LaidLine> lines;
    const std::size_t shown = std::min(find.hits.size(), kSearchLines);
    lines.reserve(shown);
    for (std::size_t i = 0; i < shown; ++i) {
        const canvas::FindHit& hit = find.hits[i];
        LaidLine laid;
        const render::PageText* text = cached_text(texts, hit.page);
        if (const auto old = wrapped.find({hit.page, hit.start, hit.end});
            old != wrapped.end() && before[old->second].text == text)
            laid = std::move(before[old->second]);
        laid.text = text;
        laid.start = hit.start;
        laid.end = hit.end;
        laid.line.index = i;
        laid.line.page = hit.page;
        laid.line.heading = i == 0 || find.hits[i - 1].page != hit.page;
        laid.line.text_known = text != nullptr;
        if (!laid.wrapped) laid.height = 2 * row_height;
        lines.push_back(std::move(laid));
    }
    return lines;
}

const std::vector<LaidLine>& laid_out_lines(Context& ctx, const canvas::FindState& find, const PageTexts& texts,
                                            float width, float row_height) {
    ResultLayout& layout = ctx.memory().get_or_insert_default<ResultLayout>(scoped_id("search-panel-results"));
    const std::uint64_t faces = faces_key(ctx, width);
    const std::uint64_t key = layout_key(find, texts, faces);
    if (layout.key != key) {
        layout.lines = relist(find, texts, std::move(layout.lines), layout.faces == faces, row_height);
        layout.key = key;
        layout.faces = faces;
        layout.next = 0;
    }
    const FontId context_font{kLineSize}, match_font = semibold_font(kLineSize);
    const SearchMeasure measure_run = [&](SearchRun run, std::string_view text) {
        return measure(ctx, run == SearchRun::Match ? match_font : context_font, text).x;
    };
    for (std::size_t budget = kLinesWrappedPerFrame; layout.next < layout.lines.size(); ++layout.next) {
        LaidLine& laid = layout.lines[layout.next];
        if (laid.wrapped || !laid.text) continue;
        if (budget-- == 0) break;
        laid.line = search_line(find, laid.line.index, texts);
        laid.pieces = wrap_search_line(laid.line, width, measure_run);
        laid.height = static_cast<float>((laid.pieces.empty() ? 0 : laid.pieces.back().row) + 1) * row_height;
        laid.wrapped = true;
    }
    if (layout.next < layout.lines.size()) ctx.request_repaint();
    return layout.lines;
}

// The texts of the listed hits' pages count as used in every frame the list shows, so
// that the search, which lets go of the least recently used texts, keeps them.
void keep_listed_texts(canvas::DocumentTab& tab) {
    std::optional<std::size_t> page;
    const std::vector<canvas::FindHit>& hits = tab.find->hits;
    for (std::size_t i = 0; i < std::min(hits.size(), kSearchLines); ++i) {
        if (page == hits[i].page) continue;
        page = hits[i].page;
        tab.note_text_use(*page);
    }
}

bool in_view(float top, float bottom, const ImRect& clip) { return bottom >= clip.Min.y && top <= clip.Max.y; }

// One result line at `at`: a selectable label of three runs; true when clicked.
bool result_line(Context& ctx, const ThemePalette& palette, const LaidLine& laid, Vec2 at, float width,
                 float row_height, bool selected) {
    const Rect rect{at, {at.x + width, at.y + laid.height}};
    ImGui::PushID(static_cast<int>(laid.line.index));
    const Response r = interact(ctx, rect, Sense::Click, ImGui::GetID("result"));
    ImGui::PopID();
    ImDrawList* list = ImGui::GetWindowDrawList();
    if (selected || r.hovered)
        list->AddRectFilled(to_toolkit(rect.min), to_toolkit(rect.max),
                            to_toolkit(colour(palette, selected ? Swatch::Selected : Swatch::Hover)), 2);
    const FontId context_font{kLineSize}, match_font = semibold_font(kLineSize);
    for (const SearchPiece& piece : laid.pieces) {
        const Vec2 p{at.x + piece.x, at.y + static_cast<float>(piece.row) * row_height};
        if (piece.run == SearchRun::Match) {
            list->AddRectFilled(to_toolkit(p), ImVec2(p.x + piece.width, p.y + row_height), to_toolkit(kMatchHighlight));
            paint_text(ctx, list, {p.x, p.y + (row_height - line_height(ctx, match_font)) / 2}, match_font,
                       colour(palette, Swatch::Text), piece.text);
        } else {
            paint_text(ctx, list, {p.x, p.y + (row_height - line_height(ctx, context_font)) / 2}, context_font,
                       colour(palette, Swatch::TextSecondary), piece.text);
        }
    }
    if (r.hovered) ImGui::SetTooltip("%s", i18n::tr_string("Go to this result").c_str());
    if (access_tree(ctx)) {
        std::string shown;
        for (const SearchPiece& piece : laid.pieces) shown += piece.text;
        report_widget(ctx, r, WidgetRole::SelectableLabel, shown, selected);
    }
    return r.clicked;
}

// The result list under the status line: the first 2000 hits under their pages'
// headings. Lines out of view only take their room. The index of a clicked line.
std::optional<std::size_t> result_list(Context& ctx, const ThemePalette& palette, const canvas::FindState& find,
                                       const PageTexts& texts) {
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const FontId context_font{kLineSize}, match_font = semibold_font(kLineSize);
    const float row_height = std::max(line_height(ctx, context_font), line_height(ctx, match_font));
    const float gap = ImGui::GetStyle().ItemSpacing.y;
    const FontId heading_font{13};
    const float heading_height = line_height(ctx, heading_font);
    const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    float y = origin.y;
    std::optional<std::size_t> clicked;
    for (const LaidLine& laid : laid_out_lines(ctx, find, texts, width, row_height)) {
        if (laid.line.heading) {
            y += 4;
            if (in_view(y, y + heading_height, clip)) {
                const std::string heading =
                    i18n::fill_placeholders(i18n::tr("Page {label}"), {{"label", std::to_string(laid.line.page + 1)}});
                paint_text(ctx, ImGui::GetWindowDrawList(), {origin.x, y}, heading_font,
                           colour(palette, Swatch::TextMuted), heading);
                if (access_tree(ctx)) {
                    ImGui::PushID(static_cast<int>(laid.line.index));
                    const Response r = interact(ctx, {{origin.x, y}, {origin.x + width, y + heading_height}},
                                                Sense::Hover, ImGui::GetID("heading"));
                    ImGui::PopID();
                    report_widget(ctx, r, WidgetRole::Label, heading);
                }
            }
            y += heading_height + gap;
        }
        if (!laid.line.text_known) continue;
        const bool selected = find.current == laid.line.index;
        if (laid.wrapped && in_view(y, y + laid.height, clip) &&
            result_line(ctx, palette, laid, {origin.x, y}, width, row_height, selected))
            clicked = laid.line.index;
        y += laid.height + gap;
    }
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(width, std::max(y - origin.y - gap, 0.0f)));
    return clicked;
}

}  // namespace

void search_panel_body(Context& ctx, const ThemePalette& palette, canvas::DocumentTab& tab, std::size_t page_count) {
    const DialogStyle style = apply_dialog_style(ctx);
    if (!tab.find) return;
    tab.find->in_search_panel = true;
    coloured_label(ctx, i18n::tr("What word or phrase would you like to search for?"), colour(palette, Swatch::TextSecondary));
    search_field(ctx, *tab.find);
    if (search_options_row(ctx, palette, *tab.find)) tab.find->searched_query.clear();
    if (tab.find->query != tab.find->searched_query) tab.run_find();
    if (!tab.find) return;
    canvas::FindState& find = *tab.find;
    // Pages whose texts the search let go still count as searched.
    const std::size_t done = canvas::pages_searched(tab);
    keep_listed_texts(tab);
    ImGui::Dummy(ImVec2(0, 6));
    const std::string status = search_status_text(find.query, find.hits.size(), done, page_count);
    const FontId semibold = semibold_font(12.5f);
    paint_text(ctx, ImGui::GetWindowDrawList(), {ImGui::GetCursorScreenPos().x, ImGui::GetCursorScreenPos().y}, semibold,
               colour(palette, Swatch::Text), status);
    ImGui::Dummy(ImVec2(measure(ctx, semibold, status).x, line_height(ctx, semibold)));
    report_widget(ctx, last_item_response(), WidgetRole::Label, status);
    ImGui::Dummy(ImVec2(0, 4));
    const std::optional<std::size_t> clicked = result_list(ctx, palette, find, tab.page_texts);
    if (clicked && *clicked < find.hits.size()) {
        find.current = *clicked;
        tab.show_current_hit(find.hits[*clicked].page);
    }
}

}  // namespace zantorel::gui::pagetools
