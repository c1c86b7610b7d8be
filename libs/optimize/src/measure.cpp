// The effective resolution of every image the pages draw: the content of each page
// and of the Forms it draws is walked with the current transformation matrix.
#include <cmath>
#include <limits>

#include "zantorel/content/content.hpp"
#include "zantorel/optimize/images.hpp"

namespace zantorel::optimize {

namespace {

// Nodes looked at when the page's resources are inherited, the page included.
constexpr int kMaxParentChain = 64;

std::optional<geom::Matrix> matrix_from_operands(const std::vector<cos::Object>& values) {
    if (values.size() != 6) return std::nullopt;
    double v[6];
    for (std::size_t i = 0; i < 6; ++i) {
        const auto kind = values[i].kind();
        if (kind != cos::ObjectKind::Integer && kind != cos::ObjectKind::Real) return std::nullopt;
        v[i] = *values[i].as_f64();
    }
    return geom::Matrix{v[0], v[1], v[2], v[3], v[4], v[5]};
}

cos::Dictionary page_resources(const cos::Document& doc, const cos::Dictionary& page) {
    const cos::Dictionary* node = &page;
    cos::ObjectRef holder;
    for (int looked = 0; looked < kMaxParentChain; ++looked) {
        if (const cos::Object* resources = node->get("Resources")) {
            auto resolved = doc.resolve(*resources);
            if (const auto* dict = resolved->as_dictionary()) return *dict;
            return {};
        }
        const auto parent = node->get_reference("Parent");
        if (!parent) return {};
        holder = doc.get_object(parent->number);
        node = holder->as_dictionary();
        if (!node) return {};
    }
    return {};
}

base::ByteVec content_bytes(const cos::Document& doc, const cos::Object& contents) {
    auto resolved = doc.resolve(contents);
    if (const auto* stream = resolved->as_stream()) {
        auto data = stream->decoded_data();
        return data ? std::move(*data) : base::ByteVec{};
    }
    base::ByteVec joined;
    if (const auto* parts = resolved->as_array()) {
        for (const auto& part : *parts) {
            auto piece = doc.resolve(part);
            const auto* stream = piece->as_stream();
            if (!stream) continue;
            if (auto data = stream->decoded_data()) joined.insert(joined.end(), data->begin(), data->end());
            joined.push_back(base::Byte{'\n'});
        }
    }
    return joined;
}

void measure_placement(const cos::Dictionary& image, cos::ObjectId id, const geom::Matrix& m, Resolutions& result) {
    const auto width = image.get_integer("Width").value_or(0);
    const auto height = image.get_integer("Height").value_or(0);
    if (width <= 0 || height <= 0) return;
    const double sx = std::hypot(m.a, m.b);
    const double sy = std::hypot(m.c, m.d);
    if (!(sx > 0.000001) || !(sy > 0.000001)) return;
    const double ppi = std::min(static_cast<double>(width) / (sx / 72.0), static_cast<double>(height) / (sy / 72.0));
    auto [at, inserted] = result.try_emplace(id, std::numeric_limits<double>::infinity());
    at->second = std::min(at->second, ppi);
}

}  // namespace

std::optional<cos::Dictionary> clone_object_dictionary(const cos::ObjectRef& object) {
    if (!object) return std::nullopt;
    if (const auto* dict = object->as_dictionary()) return *dict;
    return std::nullopt;
}

std::optional<geom::Matrix> matrix_from_object(const cos::ObjectRef& object) {
    if (!object) return std::nullopt;
    const auto* values = object->as_array();
    if (!values) return std::nullopt;
    return matrix_from_operands(*values);
}

std::size_t FormWalkKeyHash::operator()(const FormWalkKey& key) const noexcept {
    std::size_t h = ObjectIdHash{}(key.form) * 31u ^ ObjectIdHash{}(key.resources_from);
    for (const double v : {key.a, key.b, key.c, key.d}) h = h * 1'000'003u ^ std::hash<double>{}(v);
    return h;
}

namespace {

// Counts `steps` operations against the budget, asking now and then whether the
// measurement is still wanted; false once it has stopped.
bool take_steps(MeasureWalk& walk, std::uint64_t steps) {
    if (walk.stopped) return false;
    if (steps > walk.steps_left) {
        walk.steps_left = 0;
        walk.stopped = OptimizeError::measure_too_long();
        return false;
    }
    walk.steps_left -= steps;
    walk.since_check += steps;
    if (walk.since_check >= kMeasureCheckInterval) {
        walk.since_check = 0;
        if (walk.still_wanted && !walk.still_wanted()) {
            walk.stopped = OptimizeError::cancelled();
            return false;
        }
    }
    return true;
}

// Whether this Form is to be walked with this matrix from this depth: not when it
// was met before and the walk is deep already, nor when a walk with the same linear
// part started no deeper (it found every drawing this one would).
bool walk_form_again(MeasureWalk& walk, cos::ObjectId form, cos::ObjectId resources_from, const geom::Matrix& m,
                     int depth) {
    const bool met_before = !walk.visited.insert(form).second;
    if (met_before && depth >= kRepeatFormDepth) return false;
    if (!walk.skip_repeated_walks) return true;
    const auto [at, inserted] = walk.walked.try_emplace(FormWalkKey{form, resources_from, m.a, m.b, m.c, m.d}, depth);
    if (inserted) return true;
    if (at->second <= depth) return false;
    at->second = depth;
    return true;
}

// The Form's matrix and resources, read at its first drawing.
const MeasuredForm& form_header(const cos::Document& doc, cos::ObjectId id, const cos::Stream& stream,
                                MeasureWalk& walk) {
    const auto [at, inserted] = walk.forms.try_emplace(id);
    MeasuredForm& form = at->second;
    if (!inserted) return form;
    if (const cos::Object* m = stream.dict.get("Matrix"))
        form.matrix = matrix_from_object(doc.resolve(*m)).value_or(geom::Matrix::identity());
    if (const cos::Object* r = stream.dict.get("Resources")) form.resources = clone_object_dictionary(doc.resolve(*r));
    return form;
}

// The Form's parsed content: kept from an earlier walk, else decoded and parsed (which
// counts against the budget) and kept while the kept bytes allow; none once stopped.
std::shared_ptr<const content::ParsedContent> form_content(const cos::Stream& stream, cos::ObjectId id,
                                                           MeasureWalk& walk) {
    MeasuredForm& form = walk.forms.at(id);
    if (form.content) return form.content;
    auto data = stream.decoded_data();
    const std::size_t bytes = data ? data->size() : 0;
    if (!take_steps(walk, bytes / kMeasureParsedBytesPerStep)) return nullptr;
    auto parsed = std::make_shared<const content::ParsedContent>(
        data ? content::parse_content(*data) : content::ParsedContent{});
    if (bytes <= kMeasureKeptFormBytes - walk.kept_form_bytes) {
        walk.kept_form_bytes += bytes;
        form.content = parsed;
    }
    return parsed;
}

void scan_operations(const cos::Document& doc, const content::ParsedContent& parsed, const cos::Dictionary& resources,
                     cos::ObjectId resources_from, const geom::Matrix& matrix, int depth, MeasureWalk& walk);

}  // namespace

void scan_content_placements(const cos::Document& doc, base::ByteView content, const cos::Dictionary& resources,
                             cos::ObjectId resources_from, const geom::Matrix& matrix, int depth, MeasureWalk& walk) {
    if (depth > kMaxFormDepth || walk.stopped) return;
    if (!take_steps(walk, content.size() / kMeasureParsedBytesPerStep)) return;
    scan_operations(doc, content::parse_content(content), resources, resources_from, matrix, depth, walk);
}

namespace {

void scan_operations(const cos::Document& doc, const content::ParsedContent& parsed, const cos::Dictionary& resources,
                     cos::ObjectId resources_from, const geom::Matrix& matrix, int depth, MeasureWalk& walk) {
    if (depth > kMaxFormDepth || walk.stopped) return;
    cos::Dictionary xobjects;
    if (const cos::Object* entry = resources.get("XObject"))
        xobjects = clone_object_dictionary(doc.resolve(*entry)).value_or(cos::Dictionary{});
    std::vector<geom::Matrix> stack{matrix};
    if (!take_steps(walk, 1)) return;
    for (const auto& op : parsed.operations) {
        if (!take_steps(walk, 1)) return;
        if (op.is("q")) {
            stack.push_back(stack.back());
        } else if (op.is("Q")) {
            if (stack.size() > 1) stack.pop_back();
        } else if (op.is("cm")) {
            if (auto m = matrix_from_operands(op.operands)) stack.back() = geom::Matrix::multiply(*m, stack.back());
        } else if (op.is("Do")) {
            const auto name = op.name_operand(0);
            if (!name) continue;
            const cos::Object* value = xobjects.get(*name);
            if (!value) continue;
            const auto id = value->as_reference();
            if (!id) continue;
            auto object = doc.get_object(id->number);
            const auto* stream = object->as_stream();
            if (!stream) continue;
            const auto subtype = stream->dict.get_name("Subtype");
            if (subtype == "Image") {
                measure_placement(stream->dict, *id, stack.back(), walk.result);
            } else if (subtype == "Form") {
                const MeasuredForm& form = form_header(doc, *id, *stream, walk);
                const geom::Matrix drawn = geom::Matrix::multiply(form.matrix, stack.back());
                const cos::ObjectId form_resources_from = form.resources ? *id : resources_from;
                if (!walk_form_again(walk, *id, form_resources_from, drawn, depth)) continue;
                const std::shared_ptr<const content::ParsedContent> parsed = form_content(*stream, *id, walk);
                if (!parsed) return;
                // The header stays where it is: the map only grows by emplacing new Forms,
                // which never moves an element's value out of its node.
                scan_operations(doc, *parsed, form.resources ? *form.resources : resources, form_resources_from,
                                drawn, depth + 1, walk);
            }
        }
    }
}

}  // namespace

OptimizeResult<Resolutions> measure_image_resolutions(const cos::Document& doc, const std::vector<cos::ObjectId>& pages,
                                                      const MeasureLimits& limits) {
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    MeasureLimits allowed = limits;
    const std::uint64_t page_count = pages.size();
    allowed.steps = page_count <= (most - limits.steps) / kMeasureStepsPerPage
                        ? limits.steps + page_count * kMeasureStepsPerPage
                        : most;
    MeasureWalk walk(allowed);
    for (const auto& page_id : pages) {
        auto object = doc.get_object(page_id.number);
        const auto* page = object->as_dictionary();
        if (!page) continue;
        const cos::Object* contents = page->get("Contents");
        if (!contents) continue;
        const auto resources = page_resources(doc, *page);
        const auto bytes = content_bytes(doc, *contents);
        scan_content_placements(doc, bytes, resources, page_id, geom::Matrix::identity(), 0, walk);
        if (walk.stopped) return std::unexpected(*walk.stopped);
    }
    return std::move(walk.result);
}

}  // namespace zantorel::optimize
