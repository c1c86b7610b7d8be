// The print dialog's record and its rules.
#include "zantorel/gui/printing/print_state.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::printing {

namespace {

std::string translated(std::string_view english) { return std::string(i18n::tr_string(english)); }

}  // namespace

// --- printers ---------------------------------------------------------------------------------

std::string printer_display_name(std::string_view name) {
    if (name == BROWSER_PRINTER) return translated("Browser's print dialog");
    return std::string(name);
}

bool is_browser(const std::optional<std::string>& printer) { return printer && *printer == BROWSER_PRINTER; }

std::optional<std::string> default_printer_choice(const std::vector<PrinterInfo>& printers) {
    const auto found = std::ranges::find_if(printers, [](const PrinterInfo& p) { return p.is_default; });
    if (found != printers.end()) return found->name;
    if (!printers.empty()) return printers.front().name;
    return std::nullopt;
}

void refresh_for_opening(PrintDialogState& state, std::vector<PrinterInfo> printers, bool loading,
                         const OpeningContext& context) {
    state.printers = std::move(printers);
    state.printers_loading = loading;
    state.printer = default_printer_choice(state.printers);
    state.selected_pages = context.selected_pages;
    std::ranges::sort(state.selected_pages);
    state.selected_pages.erase(std::ranges::unique(state.selected_pages).begin(), state.selected_pages.end());
    state.current_page = context.current_page;
    if (!state.selected_pages.empty())
        state.pages = PagesChoice::Selected;
    else if (state.pages == PagesChoice::Selected)
        state.pages = PagesChoice::All;
    state.units = context.units;
    state.sheet = 0;
    state.printer_picked = false;
}

void take_discovered_printers(PrintDialogState& state, std::optional<std::vector<PrinterInfo>> printers) {
    std::vector<PrinterInfo> list = printers ? std::move(*printers) : state.printers;
    if (!state.printer_picked) state.printer = default_printer_choice(list);
    state.printers = std::move(list);
    state.printers_loading = false;
}

std::vector<PrinterItem> printer_list(const PrintDialogState& state) {
    std::vector<PrinterItem> items;
    if (state.printers_loading) items.push_back({translated("Looking for printers\u2026"), std::nullopt, false});
    for (const PrinterInfo& p : state.printers) {
        std::string label = printer_display_name(p.name);
        if (p.is_default && p.name != BROWSER_PRINTER)
            label = i18n::fill_placeholders(i18n::tr("{name} (default)"), {{"name", label}});
        items.push_back({std::move(label), p.name, true});
    }
    items.push_back({translated("Save as PDF"), std::nullopt, true});
    return items;
}

std::string printer_shown(const PrintDialogState& state) {
    return state.printer ? printer_display_name(*state.printer) : translated("Save as PDF");
}

void note_printer_change(PrintDialogState& state, const std::optional<std::string>& before) {
    if (state.printer == before) return;
    state.printer_picked = true;
    state.properties_open = false;
    state.properties_error.reset();
}

std::vector<std::string> printer_notes(const PrintDialogState& state) {
    std::vector<std::string> notes;
    if (state.printer && !state.printers.empty()) {
        const auto entry =
            std::ranges::find_if(state.printers, [&](const PrinterInfo& p) { return p.name == *state.printer; });
        if (entry != state.printers.end() && !entry->takes_duplex)
            notes.push_back(translated("This printer's driver doesn't take two-sided settings from other programs, so "
                                       "its own setting applies. Change it in Properties\u2026"));
    }
    if (is_browser(state.printer))
        notes.push_back(translated("Copies, two-sided printing and colour are chosen in the browser's print dialog."));
    if (state.properties_error)
        notes.push_back(i18n::fill_placeholders(i18n::tr("Couldn't open the printer's preferences: {e}"),
                                                {{"e", *state.properties_error}}));
    return notes;
}

// --- paper, poster --------------------------------------------------------------------------

const print::PaperSize& paper_entry(std::size_t index) {
    return print::PAPER_SIZES[std::min(index, print::PAPER_SIZES.size() - 1)];
}

std::string_view paper_name(std::size_t index) {
    return index < print::PAPER_SIZES.size() ? print::PAPER_SIZES[index].name : print::PAPER_SIZES[0].name;
}

void clamp_poster(double& tile_scale, double& overlap) {
    tile_scale = std::isfinite(tile_scale) ? std::clamp(tile_scale, 10.0, 1000.0) : 10.0;
    overlap = std::isfinite(overlap) ? std::clamp(overlap, 0.0, 144.0) : 0.0;
}

// --- options, job and plan ------------------------------------------------------------------

namespace {

print::PrintResult<std::vector<std::uint64_t>> chosen_pages(const PrintDialogState& state, std::uint64_t page_count,
                                                            const print::PageLabels& labels) {
    switch (state.pages) {
        case PagesChoice::All:
            return print::parse_page_range(page_count, std::nullopt, labels, state.subset, state.reverse);
        case PagesChoice::Range:
            return print::parse_page_range(page_count, state.range_text, labels, state.subset, state.reverse);
        case PagesChoice::CurrentPage:
            return print::pages_from_list(page_count, {state.current_page}, state.subset, state.reverse);
        case PagesChoice::Selected:
            return print::pages_from_list(page_count, state.selected_pages, state.subset, state.reverse);
    }
    return print::parse_page_range(page_count, std::nullopt, labels, state.subset, state.reverse);
}

print::SheetLayout layout_of(const PrintDialogState& state) {
    switch (state.mode) {
        case SizingMode::Poster: return {print::PosterLayout{state.cut_marks, state.tile_scale, state.overlap}};
        case SizingMode::Booklet:
            return {print::BookletLayout{state.booklet_subset, state.binding == BookletBinding::Right}};
        case SizingMode::Multiple: {
            print::SheetLayout layout = print::pages_per_sheet_layout(state.pages_per_sheet);
            if (auto* grid = std::get_if<print::MultipleLayout>(&layout.value)) {
                grid->order = state.page_order;
                grid->borders = state.page_border;
                grid->auto_rotate = state.auto_rotate;
            }
            return layout;
        }
        case SizingMode::Size: break;
    }
    return {print::SizeLayout{state.scaling, state.custom_scale}};
}

}  // namespace

std::expected<print::PrintOptions, std::string> print_options_from_dialog(const PrintDialogState& state,
                                                                          std::uint64_t page_count,
                                                                          const print::PageLabels& labels) {
    if (state.mode == SizingMode::Multiple && state.page_order == PageOrder::CutAndStack &&
        state.two_sided != TwoSided::Off)
        return std::unexpected(translated("Cut and stack needs Two-sided: Off. Print single-sided sheets."));
    auto pages = chosen_pages(state, page_count, labels);
    if (!pages)
        return std::unexpected(pages.error().localized([](std::string_view text) { return translated(text); }));
    print::PrintOptions options;
    options.pages = std::move(*pages);
    options.layout = layout_of(state);
    const print::PaperSize& paper = paper_entry(state.paper);
    options.paper = {paper.width, paper.height};
    options.orientation = state.orientation;
    options.annotations = state.content;
    return options;
}

namespace {

// Whether the driver has the option `key` with the choice `value`.
bool offers_choice(std::span<const DriverOption> options, std::string_view key, std::string_view value) {
    const auto option = std::ranges::find(options, key, &DriverOption::key);
    return option != options.end() &&
           std::ranges::any_of(option->choices, [&](const auto& choice) { return choice.first == value; });
}

}  // namespace

tavrin::print::PrintJobSettings print_job_from_dialog(const PrintDialogState& state, std::string document_name) {
    tavrin::print::PrintJobSettings job;
    job.document_name = std::move(document_name);
    if (state.printer && state.printer_properties && state.printer_properties->printer == *state.printer)
        for (const auto& [key, value] : state.driver_overrides)
            if (offers_choice(state.printer_properties->options, key, value)) job.pairs.emplace_back(key, value);
    job.printer = state.printer;
    job.copies = std::max<std::uint32_t>(state.copies, 1);
    job.collate = state.collate;
    job.fit_to_paper = false;
    job.monochrome = state.grayscale;
    using tavrin::print::Duplex;
    job.duplex = state.two_sided == TwoSided::LongEdge    ? Duplex::TwoSidedLongEdge
                 : state.two_sided == TwoSided::ShortEdge ? Duplex::TwoSidedShortEdge
                                                          : Duplex::OneSided;
    return job;
}

const PrintPlan& PlanCache::plan(const PrintDialogState& s, const PlanDocument& document) {
    Key key{document.key,  document.page_sizes.size(), s.pages,        s.range_text,    s.selected_pages,
            s.current_page, s.subset,                   s.reverse,      s.mode,          s.scaling,
            s.custom_scale, s.pages_per_sheet,          s.page_order,   s.page_border,   s.auto_rotate,
            s.tile_scale,   s.overlap,                  s.cut_marks,    s.booklet_subset, s.binding,
            s.orientation,  s.content,                  s.paper,        s.two_sided};
    if (key_ && *key_ == key) return plan_;
    key_ = std::move(key);
    ++plans_made_;
    plan_ = {};
    static const print::PageLabels kNoLabels;
    auto options = print_options_from_dialog(s, document.page_sizes.size(), document.labels ? *document.labels : kNoLabels);
    if (!options) {
        plan_.error = std::move(options.error());
        return plan_;
    }
    if (auto sheets = print::plan_print_sheets(document.page_sizes, *options)) plan_.sheets = std::move(*sheets);
    return plan_;
}

void cap_sheet(PrintDialogState& state, std::size_t sheet_count) {
    state.sheet = sheet_count == 0 ? 0 : std::min(state.sheet, sheet_count - 1);
}

std::vector<PreviewRender> plan_preview_renders(std::span<const print::PrintSheet> sheets, std::size_t sheet,
                                                std::span<const content::Size> page_sizes, float pixels_per_point,
                                                float max_texture_side) {
    std::vector<PreviewRender> list;
    if (sheets.empty()) return list;
    if (!std::isfinite(pixels_per_point) || pixels_per_point <= 1) pixels_per_point = 1;
    if (!std::isfinite(max_texture_side) || max_texture_side < 1) max_texture_side = 4096;
    max_texture_side = std::min(max_texture_side, 4096.0f);
    const std::size_t shown = std::min(sheet, sheets.size() - 1);
    std::vector<std::size_t> order{shown};
    if (shown + 1 < sheets.size()) order.push_back(shown + 1);
    if (shown > 0) order.push_back(shown - 1);
    std::uint64_t total = 0;
    for (std::size_t index : order) {
        const print::PrintSheet& s = sheets[index];
        if (!std::isfinite(s.width) || !std::isfinite(s.height) || s.width < 1 || s.height < 1) continue;
        const double preview_scale = std::min(296 / s.width, 356 / s.height);
        for (const print::PagePlacement& placement : s.placements) {
            if (placement.page_index >= page_sizes.size()) continue;
            const content::Size size = page_sizes[placement.page_index];
            const double page_scale = std::hypot(placement.matrix.a, placement.matrix.b);
            double scale = page_scale * preview_scale * pixels_per_point;
            const double larger = std::max(size.width, size.height);
            if (!std::isfinite(scale) || scale < 0.05 || !std::isfinite(larger) || larger < 1) continue;
            scale = std::min({scale, 64.0, max_texture_side / larger});
            const std::uint64_t bytes = static_cast<std::uint64_t>(std::ceil(size.width * scale)) *
                                        static_cast<std::uint64_t>(std::ceil(size.height * scale)) * 4;
            const auto held = std::ranges::find_if(list, [&](const PreviewRender& r) { return r.page == placement.page_index; });
            if (held != list.end()) {
                if (scale > held->scale && total - held->bytes + bytes <= kPreviewRenderBudget) {
                    total = total - held->bytes + bytes;
                    held->scale = static_cast<float>(scale);
                    held->bytes = bytes;
                }
            } else if (list.size() < kMaxPreviewRenders && (list.empty() || total + bytes <= kPreviewRenderBudget)) {
                total += bytes;
                list.push_back({static_cast<std::size_t>(placement.page_index), static_cast<float>(scale), bytes});
            }
        }
    }
    return list;
}

// --- the preview ------------------------------------------------------------------------------

PreviewGeometry preview_geometry(const print::PrintSheet& sheet, Rect area, std::span<const content::Size> page_sizes) {
    PreviewGeometry g;
    g.scale = std::min(296.0f / static_cast<float>(sheet.width), 356.0f / static_cast<float>(sheet.height));
    const Vec2 size{static_cast<float>(sheet.width) * g.scale, static_cast<float>(sheet.height) * g.scale};
    const Vec2 centre{(area.min.x + area.max.x) / 2, (area.min.y + area.max.y) / 2};
    g.sheet = {{centre.x - size.x / 2, centre.y - size.y / 2}, {centre.x + size.x / 2, centre.y + size.y / 2}};
    const auto screen = [&](double x, double y) {
        return Vec2{g.sheet.min.x + static_cast<float>(x) * g.scale, g.sheet.max.y - static_cast<float>(y) * g.scale};
    };
    for (const print::PagePlacement& p : sheet.placements) {
        PreviewQuad quad;
        quad.page = p.page_index;
        const std::array<std::pair<double, double>, 4> corners{
            {{p.clip.x0, p.clip.y0}, {p.clip.x1, p.clip.y0}, {p.clip.x1, p.clip.y1}, {p.clip.x0, p.clip.y1}}};
        const content::Size page = p.page_index < page_sizes.size() ? page_sizes[p.page_index] : content::Size{1, 1};
        Vec2 sum{};
        for (std::size_t i = 0; i < 4; ++i) {
            const auto mapped = p.matrix.transform_point(corners[i].first, corners[i].second);
            quad.corners[i] = screen(mapped.x, mapped.y);
            quad.uv[i] = {static_cast<float>(corners[i].first / page.width),
                          static_cast<float>(1 - corners[i].second / page.height)};
            sum = sum + quad.corners[i];
        }
        quad.centre = sum * 0.25f;
        g.quads.push_back(quad);
    }
    for (const geom::Rect& r : sheet.borders) {
        const double x0 = std::min(r.x0, r.x1), x1 = std::max(r.x0, r.x1);
        const double y0 = std::min(r.y0, r.y1), y1 = std::max(r.y0, r.y1);
        g.borders.push_back({screen(x0, y0), screen(x1, y0), screen(x1, y1), screen(x0, y1)});
    }
    for (const print::MarkSegment& m : sheet.marks) g.cut_marks.push_back({screen(m.x1, m.y1), screen(m.x2, m.y2)});
    return g;
}

std::array<std::uint8_t, 3> preview_tint(bool grayscale) {
    return grayscale ? std::array<std::uint8_t, 3>{235, 235, 235} : std::array<std::uint8_t, 3>{255, 255, 255};
}

std::string sheet_size_text(const print::PrintSheet& sheet, Unit unit) {
    return chrome::page_size_text(sheet.width, sheet.height, unit);
}

double placement_scale_percent(const print::PagePlacement& placement) {
    return std::hypot(placement.matrix.a, placement.matrix.b) * 100;
}

std::string pdf_scale_text(double percent) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", percent);
    return i18n::fill_placeholders(i18n::tr("PDF scale: {scale}%"), {{"scale", buffer}});
}

std::string pager_label(std::size_t sheet, std::size_t count) {
    if (count == 0) return translated("No sheets");
    return i18n::fill_placeholders(i18n::tr("Sheet {s} of {n}"),
                                   {{"s", std::to_string(sheet + 1)}, {"n", std::to_string(count)}});
}

// --- driver options -----------------------------------------------------------------------------

std::string_view driver_value(const DriverOption& option, const std::map<std::string, std::string>& overrides) {
    const auto found = overrides.find(option.key);
    return found != overrides.end() ? std::string_view(found->second) : std::string_view(option.default_value);
}

std::string driver_value_label(const DriverOption& option, const std::map<std::string, std::string>& overrides) {
    const std::string_view value = driver_value(option, overrides);
    for (const auto& [key, label] : option.choices)
        if (key == value) return label;
    return std::string(value);
}

void set_driver_value(std::map<std::string, std::string>& overrides, const DriverOption& option, std::string value) {
    if (value == option.default_value)
        overrides.erase(option.key);
    else
        overrides[option.key] = std::move(value);
}

std::vector<DriverRun> driver_option_runs(std::span<const DriverOption> options) {
    std::vector<DriverRun> runs;
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (runs.empty() || runs.back().group != options[i].group)
            runs.push_back({options[i].group, i, 0});
        ++runs.back().count;
    }
    return runs;
}

bool take_driver_options(PrintDialogState& state, DriverOptionsAnswer answer) {
    if (state.printer != answer.printer) return false;
    if (!answer.options) {
        state.properties_error = std::move(answer.options.error());
        return true;
    }
    state.printer_properties = PrinterProperties{std::move(answer.printer), std::move(*answer.options)};
    state.properties_open = true;
    state.properties_error.reset();
    return true;
}

// --- Save as PDF --------------------------------------------------------------------------------

std::string print_ready_file_name(std::string_view display_name) {
    if (const auto slash = display_name.find_last_of("/\\"); slash != std::string_view::npos)
        display_name.remove_prefix(slash + 1);
    std::string stem(display_name);
    while (stem.ends_with(".pdf")) stem.resize(stem.size() - 4);
    while (stem.ends_with(".PDF")) stem.resize(stem.size() - 4);
    return stem + " (print).pdf";
}

}  // namespace zantorel::gui::printing
