#include "zantorel/gui/pagetools/measure.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/settings/words.hpp"
#include "zantorel/measure/compute.hpp"
#include "zantorel/measure/csv.hpp"
#include "zantorel/measure/viewports.hpp"

namespace zantorel::gui::pagetools {

namespace {

constexpr std::array<std::pair<std::string_view, MeasureKind>, 4> kKindWords{{
    {"distance", MeasureKind::Distance},
    {"perimeter", MeasureKind::Perimeter},
    {"area", MeasureKind::Area},
    {"calibrate", MeasureKind::Calibrate},
}};

// The colour of the annotation a measurement creates.
constexpr annot::Rgb kMeasurementColour{0, 0.47, 0.84};
constexpr double kSamePoint = 1e-6;

// The library's kind a drawn shape is measured as: a calibration is a distance.
measure::MeasureKind library_kind(MeasureKind kind) {
    switch (kind) {
        case MeasureKind::Perimeter: return measure::MeasureKind::Perimeter;
        case MeasureKind::Area: return measure::MeasureKind::Area;
        case MeasureKind::Distance:
        case MeasureKind::Calibrate: break;
    }
    return measure::MeasureKind::Distance;
}

bool finishes_by_key(MeasureKind kind) { return kind == MeasureKind::Perimeter || kind == MeasureKind::Area; }

double distance(Point a, Point b) { return measure::point_distance(a, b); }

// The scale at a page point with the units preference as the default.
std::expected<measure::MeasureScale, std::string> scale_at(const engine::OpenDocument& doc, std::size_t page,
                                                           Point point, settings::Unit units) {
    const UnitsScale fallback = units_scale(units);
    return doc.measure_scale_at(page, point, fallback.per_point, fallback.unit);
}

// The first click of a measurement takes the scale at its point; a failure drops the click.
bool take_scale(MeasureState& state, const engine::OpenDocument& doc, std::size_t page, Point point,
                settings::Unit units) {
    auto scale = scale_at(doc, page, point, units);
    if (!scale) {
        state.notice = scale.error();
        return false;
    }
    state.scale = std::move(*scale);
    state.notice.reset();
    return true;
}

// A primary click on the page: the vertex it adds, the area it closes, the finish it causes.
void click_vertex(MeasureState& state, std::optional<edits::QueuedEdit>& pending, const engine::OpenDocument& doc,
                  const MeasurePage& page, MeasureKind kind, settings::Unit units, std::string_view author,
                  Point point, Vec2 screen) {
    if (state.measurement_page != page.index) {
        state.clear_measurement();
        state.measurement_page = page.index;
    }
    if (state.vertices.empty() && !take_scale(state, doc, page.index, point, units)) return;
    const bool closes = kind == MeasureKind::Area && state.vertices.size() >= 3 &&
                        near_first_vertex(state.vertices.front(), page, screen);
    const bool repeats = !state.vertices.empty() && distance(state.vertices.back(), point) < kSamePoint;
    if (!closes && !repeats && state.vertices.size() < kMaxMeasureVertices) state.vertices.push_back(point);
    const bool two_points = kind == MeasureKind::Distance || kind == MeasureKind::Calibrate;
    if (closes || (two_points && state.vertices.size() == 2 && !repeats))
        finish_measurement(state, pending, doc, page.index, kind, author);
}

// The live value of the drawn points; a failure becomes the notice and the old value stays.
void update_live_value(MeasureState& state, MeasureKind kind, const std::vector<Point>& drawn) {
    if (!state.scale) return;
    auto value = measure::compute_measurement(library_kind(kind), drawn, *state.scale);
    if (value)
        state.live_value = std::move(*value);
    else
        state.notice = value.error().message();
}

}  // namespace

std::string_view measure_kind_word(MeasureKind kind) {
    for (const auto& [word, k] : kKindWords)
        if (k == kind) return word;
    return {};
}

std::optional<MeasureKind> parse_measure_kind(std::string_view word) {
    for (const auto& [w, kind] : kKindWords)
        if (w == word) return kind;
    return std::nullopt;
}

UnitsScale units_scale(settings::Unit units) {
    switch (units) {
        case settings::Unit::Millimetres: return {"mm", 25.4 / 72};
        case settings::Unit::Centimetres: return {"cm", 2.54 / 72};
        case settings::Unit::Points: return {"pt", 1};
        case settings::Unit::Inches: break;
    }
    return {"in", 1.0 / 72};
}

void MeasureState::clear_measurement() {
    vertices.clear();
    measurement_page.reset();
    live_value.reset();
    scale.reset();
}

Point screen_to_pdf(const MeasurePage& page, Vec2 screen) {
    const Vec2 view = canvas::screen_to_page_point(page.drawn, screen);
    const auto [x, y] = page.geometry->view_to_pdf(view.x, view.y);
    return {x, y};
}

Vec2 pdf_to_screen(const MeasurePage& page, Point pdf) {
    const auto [vx, vy] = page.geometry->pdf_to_view(static_cast<float>(pdf.x), static_cast<float>(pdf.y));
    const float w = std::max(page.drawn.width, 0.001f);
    const float h = std::max(page.drawn.height, 0.001f);
    return canvas::page_point_to_screen(page.drawn, {vx / w, vy / h});
}

bool near_first_vertex(Point first, const MeasurePage& page, Vec2 pointer) {
    const Vec2 at = pdf_to_screen(page, first);
    const float dx = at.x - pointer.x, dy = at.y - pointer.y;
    return dx * dx + dy * dy <= kCloseAreaRadius * kCloseAreaRadius;
}

double snap_tolerance(const MeasureState& state, const engine::OpenDocument& doc, const MeasurePage& page,
                      Point pdf) {
    const bool turned = page.drawn.rotation % 180 != 0;
    const double shown_width = turned ? page.drawn.height : page.drawn.width;
    const double s = std::max(static_cast<double>(page.drawn.rect.width()) / std::max(shown_width, 1e-9), 1e-6);
    const double reach = state.sensitivity / s;
    auto display = doc.pdf_to_display_point(page.index, pdf);
    if (!display) return reach;
    auto shifted = doc.display_to_pdf_point(page.index, {display->x + reach, display->y});
    if (!shifted) return reach;
    return distance(pdf, *shifted);
}

std::optional<Snapped> snap_pointer(MeasureState& state, const engine::OpenDocument& doc, const MeasurePage& page,
                                    Point pdf) {
    if (!state.snapping || state.snapping->page != page.index || state.snapping->revision != doc.revision())
        state.snapping = SnapCache{page.index, doc.revision(), doc.snap_geometry(page.index)};
    if (!state.snapping->result) {
        state.notice = state.snapping->result.error();
        return std::nullopt;
    }
    const measure::SnapGeometry& geometry = *state.snapping->result;
    if (geometry.truncated)
        state.notice = i18n::tr_string("This drawing exceeds the snapping limit; only the first paths are used.");
    else if (geometry.unreadable_streams > 0)
        state.notice = i18n::tr_string("Some page content couldn't be read; snapping uses the rest.");
    const double tolerance = snap_tolerance(state, doc, page, pdf);
    if (state.snap_kinds.intersections && geometry.is_crowded(pdf, tolerance))
        state.notice = i18n::tr_string("This area has too many overlapping paths; intersection snapping is limited.");
    auto hit = geometry.snap(pdf, tolerance, state.snap_kinds);
    if (!hit || !*hit) return std::nullopt;
    return Snapped{(*hit)->point, (*hit)->kind};
}

MeasureOverlay measure_page_frame(MeasureState& state, std::optional<edits::QueuedEdit>& pending,
                                  const engine::OpenDocument& doc, const MeasurePage& page, MeasureKind kind,
                                  settings::Unit units, std::string_view author, const MeasurePointer& pointer) {
    MeasureOverlay overlay;
    if (!doc.can_annotate() || page.index >= doc.summary().pages.size() || !page.geometry) return overlay;
    if (state.last_kind != kind) {
        state.clear_measurement();
        state.last_kind = kind;
    }
    if (!pointer.text_focus && pointer.escape) state.clear_measurement();

    std::optional<Point> at;
    std::optional<Vec2> at_screen;
    if (pointer.hover) {
        overlay.crosshair = true;
        Point point = screen_to_pdf(page, *pointer.hover);
        if (state.snap_to_drawing) {
            if (auto snapped = snap_pointer(state, doc, page, point)) {
                point = snapped->point;
                overlay.snap_kind = snapped->kind;
            }
        }
        if (pointer.shift && !state.vertices.empty() && state.measurement_page == page.index)
            point = measure::constrain_to_45_degrees(state.vertices.back(), point);
        at = point;
        at_screen = pdf_to_screen(page, point);
        if (pointer.clicked)
            click_vertex(state, pending, doc, page, kind, units, author, point, *pointer.hover);
    }

    if (state.measurement_page != page.index || state.vertices.empty()) return overlay;
    if (pointer.double_clicked && finishes_by_key(kind)) {
        finish_measurement(state, pending, doc, page.index, kind, author);
        if (state.vertices.empty()) return overlay;
    }
    if (!pointer.text_focus) {
        if (pointer.enter && finishes_by_key(kind)) {
            finish_measurement(state, pending, doc, page.index, kind, author);
            if (state.vertices.empty()) return overlay;
        }
        if (pointer.backspace) {
            state.vertices.pop_back();
            if (state.vertices.empty()) return overlay;
        }
    }

    std::vector<Point> drawn = state.vertices;
    if (at && distance(state.vertices.back(), *at) > kSamePoint) drawn.push_back(*at);
    update_live_value(state, kind, drawn);

    overlay.points.reserve(drawn.size());
    for (Point p : drawn) overlay.points.push_back(pdf_to_screen(page, p));
    overlay.closed = kind == MeasureKind::Area;
    if (at_screen && overlay.snap_kind) overlay.snapped = *at_screen;
    if (at_screen && state.live_value) {
        overlay.value_at = *at_screen;
        overlay.value_text = state.live_value->text;
    }
    return overlay;
}

void finish_measurement(MeasureState& state, std::optional<edits::QueuedEdit>& pending,
                        const engine::OpenDocument& doc, std::size_t page, MeasureKind kind, std::string_view author) {
    if (kind == MeasureKind::Calibrate) {
        if (state.vertices.size() == 2) {
            auto a = doc.pdf_to_display_point(page, state.vertices[0]);
            auto b = doc.pdf_to_display_point(page, state.vertices[1]);
            if (a && b) state.page_distance = distance(*a, *b);
        }
        state.clear_measurement();
        return;
    }
    const std::size_t needed = kind == MeasureKind::Area ? 3 : 2;
    if (state.vertices.size() < needed) {
        state.notice = i18n::fill_placeholders(i18n::tr("This measurement needs at least {n} points."),
                                               {{"n", std::to_string(needed)}});
        return;
    }
    if (!state.scale) return;
    measure::NewMeasurement m;
    m.style.colour = kMeasurementColour;
    m.vertices = state.vertices;
    m.scale = *state.scale;
    m.label = state.label;
    m.author = std::string(author);
    m.page = page;
    m.kind = library_kind(kind);
    pending = edits::QueuedEdit{engine::Edit{engine::edits::AddMeasurement{std::move(m)}}, {}, {}, {}};
    state.clear_measurement();
}

void fill_scale_form(MeasureState& state, const engine::OpenDocument& doc, std::size_t current_page,
                     settings::Unit units) {
    if (state.scale_form_page == current_page) return;
    state.scale_form_page = current_page;
    auto p0 = doc.display_to_pdf_point(current_page, {0, 0});
    auto p1 = doc.display_to_pdf_point(current_page, {72, 0});
    if (!p0 || !p1) return;
    auto scale = scale_at(doc, current_page, *p0, units);
    if (!scale) return;
    const std::array<Point, 2> ends{*p0, *p1};
    auto value = measure::compute_measurement(measure::MeasureKind::Distance, ends, *scale);
    if (!value) return;
    state.page_distance = 72;
    state.real_distance = value->value;
    state.unit = scale->distance_unit;
    state.decimals = scale->precision;
}

std::optional<engine::Edit> scale_form_edit(MeasureState& state, const engine::OpenDocument& doc,
                                            std::size_t page, const PageGeometry& geometry) {
    auto p0 = doc.display_to_pdf_point(page, {0, 0});
    auto p1 = p0 ? doc.display_to_pdf_point(page, {1, 0}) : p0;
    if (!p0 || !p1) {
        state.notice = p0 ? p1.error() : p0.error();
        return std::nullopt;
    }
    const double factor = state.real_distance / state.page_distance;
    auto scale = measure::calibrate_scale(*p0, *p1, factor, state.unit, state.decimals);
    if (!scale) {
        state.notice = scale.error().message();
        return std::nullopt;
    }
    double x = state.viewport_x, y = state.viewport_y, w = state.viewport_width, h = state.viewport_height;
    if (state.entire_page) {
        x = 0;
        y = 0;
        w = geometry.size[0];
        h = geometry.size[1];
    }
    const auto [ax, ay] = geometry.view_to_pdf(static_cast<float>(x), static_cast<float>(y));
    const auto [bx, by] = geometry.view_to_pdf(static_cast<float>(x + w), static_cast<float>(y + h));
    measure::NewViewport viewport;
    viewport.page = page;
    viewport.rect = geom::Rect{std::min<double>(ax, bx), std::min<double>(ay, by), std::max<double>(ax, bx),
                               std::max<double>(ay, by)};
    viewport.name = state.viewport_name;
    viewport.scale = std::move(*scale);
    return engine::Edit{engine::edits::SetMeasureScale{std::move(viewport)}};
}

bool saved_measurements_due(const MeasureState& state, std::uint64_t revision) {
    if (state.saved && state.saved->revision == revision) return false;
    return state.saved_reading != revision;
}

void take_saved_measurements(MeasureState& state, SavedMeasurements read) {
    if (state.saved_reading == read.revision) state.saved_reading.reset();
    if (state.saved && state.saved->revision > read.revision) return;
    state.saved = std::move(read);
}

std::expected<MeasurementExport, std::string> measurement_export(
    const std::expected<measure::MeasurementList, std::string>& list) {
    if (!list) return std::unexpected(list.error());
    return MeasurementExport{measure::measurements_csv(list->measurements), list->failures.size()};
}

std::string unsupported_measurements_text(std::size_t n) {
    return i18n::fill_placeholders(i18n::tr("{n} measurements use an unsupported format and are left out."),
                                   {{"n", std::to_string(n)}});
}

}  // namespace zantorel::gui::pagetools
