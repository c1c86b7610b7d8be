// Measurement annotations: creating, reading back, listing and finding them.
#include "zantorel/measure/annotations.hpp"

#include <algorithm>
#include <cmath>

#include "zantorel/annot/create.hpp"
#include "zantorel/annot/redraw.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/fonts/standard_text.hpp"
#include "zantorel/measure/messages.hpp"
#include "zantorel/measure/viewports.hpp"

namespace zantorel::measure {

namespace {

constexpr std::size_t kMaxVertexNumbers = 4096;
// The caption above a distance: its width per byte of the text, its least width and
// the height added above the line.
constexpr double kCaptionWidthPerByte = 6;
constexpr double kMinCaptionWidth = 40;
constexpr double kCaptionHeight = 16;

std::unexpected<MeasureError> refuse(std::string_view text) {
    return std::unexpected(MeasureError::message_text(std::string(text)));
}

cos::Object text_object(std::string_view text) { return cos::Object::string(cos::encode_text_string(text)); }

MeasureResult<void> check_request(const NewMeasurement& request, const Measurement& m) {
    if (!(m.value > 0)) return refuse(messages::kNotPositive);
    if (request.label.size() > kMaxLabelBytes || request.author.size() > kMaxLabelBytes)
        return refuse(messages::kLabelAuthorLength);
    // The appearance draws the display text in a standard font; a unit it can't draw
    // is refused now rather than by the redraw after the comment exists.
    if (const auto c = fonts::first_non_win_ansi_char(m.text))
        return std::unexpected(MeasureError(
            annot::AnnotError::undrawable(fonts::standard_font_char_error("the measurement label", *c))));
    return {};
}

annot::CommentKind comment_kind(const NewMeasurement& request) {
    using K = annot::CommentKind;
    switch (request.kind) {
        case MeasureKind::Perimeter:
            return K::PolyLine{annot::LineEnding::None, annot::LineEnding::None, request.vertices};
        case MeasureKind::Area: return K::Polygon{false, request.vertices};
        case MeasureKind::Distance: break;
    }
    return K::Line{annot::LineEnding::None, annot::LineEnding::OpenArrow, request.vertices.front(),
                   request.vertices.back()};
}

MeasureResult<void> set_measurement_keys(cos::Dictionary& dict, const NewMeasurement& request,
                                         const Measurement& m) {
    dict.set("IT", cos::Object::name(kind_intent(request.kind)));
    auto measure = write_measure_dictionary(request.scale);
    if (!measure) return std::unexpected(measure.error());
    dict.set("Measure", cos::Object::from_dictionary(std::move(*measure)));
    dict.set("Subj", text_object(kind_name(request.kind)));
    dict.set("ZTMeasureLabel", text_object(request.label));
    dict.set("ZTMeasureValue", text_object(m.text));
    if (request.kind == MeasureKind::Distance) {
        dict.set("LE", annot::line_endings_array(annot::LineEnding::OpenArrow, annot::LineEnding::OpenArrow));
        dict.set("Cap", cos::Object::boolean(true));
        dict.set("CP", cos::Object::name("Top"));
    }
    return {};
}

}  // namespace

namespace detail {

void widen_for_caption(cos::Dictionary& dict, std::string_view text) {
    const cos::Array* rect = dict.get_array("Rect");
    if (!rect || rect->size() != 4) return;
    std::array<double, 4> r{};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto v = (*rect)[i].as_f64();
        if (!v) return;
        r[i] = *v;
    }
    const double half = std::max(kCaptionWidthPerByte * static_cast<double>(text.size()), kMinCaptionWidth) * 0.5;
    const double centre = (r[0] + r[2]) * 0.5;
    // fmin and fmax keep the old value against a NaN candidate.
    const double x0 = std::fmin(r[0], centre - half), x1 = std::fmax(r[2], centre + half);
    dict.set("Rect", cos::Object::array({cos::Object::real(x0), cos::Object::real(r[1]), cos::Object::real(x1),
                                         cos::Object::real(r[3] + kCaptionHeight)}));
}

}  // namespace detail

namespace {

MeasureResult<void> store_dictionary(cos::Document& doc, cos::ObjectId id, cos::Dictionary dict) {
    const cos::ObjectRef current = doc.get_object(id.number);
    if (const cos::Stream* stream = current->as_stream()) {
        cos::Stream updated = *stream;
        updated.dict = std::move(dict);
        doc.set_object(id.number, id.generation, cos::Object::stream(std::move(updated)));
    } else if (current->kind() == cos::ObjectKind::Dictionary) {
        doc.set_object(id.number, id.generation, cos::Object::from_dictionary(std::move(dict)));
    } else {
        return std::unexpected(MeasureError::from_cos(cos::CosError::not_dictionary(id)));
    }
    return {};
}

// The vertices under L or Vertices.
MeasureResult<std::vector<Point>> read_vertices(const cos::Document& doc, const cos::Dictionary& annotation,
                                                MeasureKind kind) {
    const cos::Object* entry = annotation.get(kind == MeasureKind::Distance ? "L" : "Vertices");
    if (!entry) return refuse(messages::kNoVertices);
    const cos::ObjectRef value = doc.resolve(*entry);
    const cos::Array* numbers = value->as_array();
    if (!numbers) return refuse(messages::kInvalidVertices);
    if (numbers->size() % 2 != 0 || numbers->size() > kMaxVertexNumbers) return refuse(messages::kVertexCount);
    std::vector<Point> vertices;
    vertices.reserve(numbers->size() / 2);
    for (std::size_t i = 0; i < numbers->size(); i += 2) {
        const auto x = doc.resolve((*numbers)[i])->as_f64();
        const auto y = doc.resolve((*numbers)[i + 1])->as_f64();
        if (!x || !y) return refuse(messages::kInvalidVertex);
        vertices.push_back({*x, *y});
    }
    return vertices;
}

// read_measurement with the crossing test drawing from a budget; none when the
// budget does not cover the area.
MeasureResult<std::optional<MeasurementRecord>> read_within(const cos::Document& doc,
                                                            const cos::Dictionary& annotation, MeasureKind kind,
                                                            std::size_t page, std::size_t index,
                                                            detail::PairBudget& budget) {
    const cos::Object* measure = annotation.get("Measure");
    if (!measure) return refuse(messages::kNoScale);
    auto scale = read_measure_dictionary(doc, *measure);
    if (!scale) return std::unexpected(scale.error());
    auto vertices = read_vertices(doc, annotation, kind);
    if (!vertices) return std::unexpected(vertices.error());
    auto verdict = detail::check_geometry_within(kind, *vertices, budget);
    if (!verdict) return std::unexpected(verdict.error());
    if (*verdict == detail::GeometryVerdict::OutOfBudget) return std::nullopt;
    auto m = compute_measurement(kind, *vertices, *scale);
    if (!m) return std::unexpected(m.error());
    MeasurementRecord record;
    record.name = text_entry(annotation, "NM");
    record.author = text_entry(annotation, "T");
    record.label = text_entry(annotation, "ZTMeasureLabel");
    record.vertices = std::move(*vertices);
    record.scale = std::move(*scale);
    record.measurement = std::move(*m);
    record.page = page;
    record.index = index;
    return record;
}

}  // namespace

std::string text_entry(const cos::Dictionary& dict, std::string_view key) {
    const cos::Object* value = dict.get(key);
    const cos::PdfString* text = value ? value->as_string() : nullptr;
    return text ? cos::decode_text_string(text->view()) : std::string();
}

MeasureResult<std::size_t> create_measurement(cos::Document& doc, const NewMeasurement& request,
                                              const annot::CommentMeta& meta) {
    if (auto shape = check_measurement_geometry(request.kind, request.vertices); !shape)
        return std::unexpected(shape.error());
    auto m = compute_measurement(request.kind, request.vertices, request.scale);
    if (!m) return std::unexpected(m.error());
    if (auto checked = check_request(request, *m); !checked) return std::unexpected(checked.error());

    const annot::NewComment comment{request.style, m->text, request.author, comment_kind(request), request.page};
    auto position = annot::create_annotation(doc, comment, meta);
    if (!position) return std::unexpected(MeasureError(position.error()));
    auto found = measurement_annotation(doc, request.page, *position);
    if (!found) return std::unexpected(found.error());
    auto& [id, dict] = *found;
    if (auto keys = set_measurement_keys(dict, request, *m); !keys) return std::unexpected(keys.error());
    detail::widen_for_caption(dict, m->text);
    if (auto stored = store_dictionary(doc, id, std::move(dict)); !stored) return std::unexpected(stored.error());
    if (auto drawn = annot::regenerate_appearance(doc, id); !drawn) return std::unexpected(MeasureError(drawn.error()));
    return *position;
}

MeasureResult<MeasurementRecord> read_measurement(const cos::Document& doc, const cos::Dictionary& annotation,
                                                  MeasureKind kind, std::size_t page, std::size_t index) {
    detail::PairBudget unlimited{UINT64_MAX};
    auto record = read_within(doc, annotation, kind, page, index, unlimited);
    if (!record) return std::unexpected(record.error());
    return std::move(**record);
}

MeasurementList list_measurements(const cos::Document& doc) {
    MeasurementList list;
    std::uint64_t examined = 0;
    detail::PairBudget budget{kMaxListedEdgePairs};
    const std::vector<content::PageRef> pages = content::list_pages(doc);
    for (std::size_t page = 0; page < pages.size(); ++page) {
        const cos::Object* annots = pages[page].dict.get("Annots");
        if (!annots) continue;
        const cos::ObjectRef resolved = doc.resolve(*annots);
        const cos::Array* entries = resolved->as_array();
        if (!entries) continue;
        for (std::size_t index = 0; index < entries->size(); ++index) {
            examined = base::saturating_add(examined, 1);
            if (examined > kMaxListedAnnotations) {
                list.truncated = true;
                return list;
            }
            const cos::ObjectRef entry = doc.resolve((*entries)[index]);
            const cos::Dictionary* dict = entry->as_dictionary();
            if (!dict) continue;
            const auto intent = dict->get_name("IT");
            const auto kind = intent ? kind_from_intent(*intent) : std::nullopt;
            if (!kind) continue;
            auto record = read_within(doc, *dict, *kind, page, index, budget);
            if (!record) {
                list.failures.push_back({record.error().message(), page, index});
            } else if (!*record) {
                list.truncated = true;
                return list;
            } else {
                list.measurements.push_back(std::move(**record));
            }
        }
    }
    return list;
}

MeasureResult<std::pair<cos::ObjectId, cos::Dictionary>> measurement_annotation(const cos::Document& doc,
                                                                               std::size_t page,
                                                                               std::size_t index) {
    auto page_ref = measurement_page(doc, page);
    if (!page_ref) return std::unexpected(page_ref.error());
    const cos::Object* annots = page_ref->dict.get("Annots");
    if (!annots) return refuse(messages::kNoAnnotations);
    const cos::ObjectRef resolved = doc.resolve(*annots);
    const cos::Array* entries = resolved->as_array();
    if (!entries || index >= entries->size()) return refuse(messages::kNoAnnotation);
    const auto id = (*entries)[index].as_reference();
    if (!id) return refuse(messages::kInlineAnnotation);
    const cos::ObjectRef object = doc.get_object(id->number);
    const cos::Dictionary* dict = object->as_dictionary();
    if (!dict) return refuse(messages::kInvalidAnnotation);
    return std::pair{*id, *dict};
}

}  // namespace zantorel::measure
