#include "run.hpp"

#include <algorithm>
#include <cmath>
#include <array>

#include "zantorel/redact/image.hpp"

namespace zantorel::redact {

Interpreter::Interpreter(std::vector<geom::Rect> areas_in, bool count_only_in, RedactionSummary& summary_in)
    : summary(&summary_in), count_only(count_only_in) {
    areas.reserve(areas_in.size());
    for (const geom::Rect& a : areas_in) areas.push_back(geom::Rect::from_corners(a.x0, a.y0, a.x1, a.y1));
}

bool Interpreter::is_open(cos::ObjectId id) const noexcept { return std::ranges::find(open_streams, id) != open_streams.end(); }

void Interpreter::open(cos::ObjectId id) {
    open_streams.push_back(id);
    ++depth;
}

void Interpreter::close() noexcept {
    open_streams.pop_back();
    --depth;
}

ContentRewrite Interpreter::rewrite(cos::Document& document, std::span<const base::ByteVec> pieces,
                                    const cos::Dictionary& resources, const geom::Matrix& ctm) {
    if (failed) {
        ContentRewrite out;
        out.pieces.resize(pieces.size());
        out.unreadable = true;
        return out;
    }
    detail::ContentRun run(*this, document, resources, ctm);
    return run.run(pieces);
}

namespace detail {

namespace {

using content::Operation;

constexpr std::array<std::string_view, 9> kPathConstruction = {"m", "l", "c", "v", "y", "h", "re", "W", "W*"};
constexpr std::array<std::string_view, 10> kPainting = {"B", "B*", "b", "b*", "F", "f", "f*", "n", "S", "s"};
constexpr std::array<std::string_view, 11> kTextState = {"Tc", "Tw", "Tz", "TL", "Tf", "Tr", "Ts", "Td", "TD", "Tm", "T*"};
constexpr std::array<std::string_view, 4> kTextShowing = {"Tj", "TJ", "'", "\""};
constexpr std::array<std::string_view, 12> kColour = {"cs", "sc", "scn", "g", "rg", "k",
                                                      "CS", "SC", "SCN", "G", "RG", "K"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& list, std::string_view op) {
    return std::ranges::find(list, op) != list.end();
}

bool holds_text(const cos::Object& operand) {
    if (const cos::PdfString* text = operand.as_string()) return !text->bytes.empty();
    if (const cos::Array* items = operand.as_array()) return std::ranges::any_of(*items, holds_text);
    return false;
}

// Whether a text-showing operation of the output still shows a glyph.
bool shows_glyphs(const Operation& op) {
    return one_of(kTextShowing, op.op) && std::ranges::any_of(op.operands, holds_text);
}

const std::shared_ptr<const fonts::PdfFont>& helvetica() {
    static const auto font = std::make_shared<const fonts::PdfFont>(fonts::PdfFont::helvetica());
    return font;
}

}  // namespace

ContentRun::ContentRun(Interpreter& interpreter, cos::Document& document, const cos::Dictionary& resources,
                       const geom::Matrix& ctm)
    : interp_(interpreter), document_(document), resources_(resources), base_ctm_(ctm) {
    state_.ctm = ctm;
    state_.text.font = helvetica();
}

ContentRewrite ContentRun::run(std::span<const base::ByteVec> pieces) {
    fonts_ = resource_subdictionary(document_, resources_, "Font");
    xobjects_ = resource_subdictionary(document_, resources_, "XObject");
    patterns_ = resource_subdictionary(document_, resources_, "Pattern");
    const content::PageContent joined = content::join_lines_with_offsets(pieces);
    const content::ParsedContent parsed = content::parse_content_from_vec(joined.bytes);
    result_.pieces.resize(pieces.size());
    if (parsed.skipped != 0 || parsed.limit_message) {
        result_.unreadable = true;
        return std::move(result_);
    }
    outputs_.resize(pieces.size());
    changed_.assign(pieces.size(), false);
    std::vector<bool> keep(parsed.operations.size(), true);
    if (!interp_.hidden_groups.empty()) {
        keep = optional_content_filter(parsed.operations);
        if (std::ranges::find(keep, false) != keep.end()) changed_.assign(pieces.size(), true);
    }
    for (std::size_t i = 0; i < parsed.operations.size(); ++i) {
        const Operation& op = parsed.operations[i];
        const auto [first, last] = joined.stream_span(op);
        if (last != piece_) {
            emit_held();
            held_.clear();
            piece_ = last;
        }
        if (first < last)
            for (std::size_t p = first; p <= last; ++p) changed_[p] = true;
        if (!keep[i]) continue;
        if (++interp_.operations_read > kMaxOperationsPerRun) interp_.failed = true;
        if (!interp_.failed) process(op);
        if (interp_.failed) {
            result_.unreadable = true;
            return std::move(result_);
        }
    }
    if (!outputs_.empty()) emit_held();
    held_.clear();
    for (const OpenSection& section : sections_)
        if (section.lost_glyphs) strip_alternate_texts(section);
    drop_unused_pattern_colours();
    strip_type3_procedures();
    if (interp_.failed) {
        result_.unreadable = true;
        return std::move(result_);
    }
    for (std::size_t p = 0; p < outputs_.size(); ++p) {
        for (const Operation& op : outputs_[p])
            if (const auto named = named_resource(op)) result_.used_names[named->first].emplace(named->second);
        if (!changed_[p]) continue;
        std::erase_if(outputs_[p], [](const Operation& op) { return op.op.empty(); });
        result_.pieces[p] = content::write_content(outputs_[p]);
    }
    return std::move(result_);
}

std::vector<bool> ContentRun::optional_content_filter(std::span<const Operation> operations) {
    std::vector<bool> keep(operations.size(), true);
    std::vector<bool> stack;
    std::optional<cos::Dictionary> properties;
    for (std::size_t i = 0; i < operations.size(); ++i) {
        const Operation& op = operations[i];
        const bool in_hidden = !stack.empty() && stack.back();
        if (op.is("BMC") || op.is("BDC")) {
            if (in_hidden) {
                stack.push_back(true);
                keep[i] = false;
                continue;
            }
            bool hidden = false;
            if (op.is("BDC") && op.operands.size() >= 2 && op.name_operand(0) == "OC") {
                const cos::Object& value = op.operands[1];
                if (const auto name = value.as_name()) {
                    if (!properties) properties = resource_subdictionary(document_, resources_, "Properties");
                    if (const cos::Object* entry = properties->get(*name))
                        hidden = oc_is_hidden(document_, interp_.hidden_groups, *entry);
                } else {
                    hidden = oc_is_hidden(document_, interp_.hidden_groups, value);
                }
            }
            if (hidden) {
                ++interp_.hidden_sections;
                keep[i] = false;
            }
            stack.push_back(hidden);
            continue;
        }
        if (op.is("EMC")) {
            if (stack.empty()) continue;
            if (stack.back()) keep[i] = false;
            stack.pop_back();
            continue;
        }
        if (in_hidden) keep[i] = false;
    }
    return keep;
}

void ContentRun::count_hits(std::uint64_t count) {
    result_.hits += count;
    if (interp_.first_hit || count == 0) return;
    interp_.first_hit = interp_.open_streams.empty() ? cos::ObjectId{} : interp_.open_streams.back();
}

void ContentRun::emit(Operation op) { outputs_[piece_].push_back(std::move(op)); }

void ContentRun::emit_held() {
    for (Operation& op : held_) outputs_[piece_].push_back(std::move(op));
    held_.clear();
}

void ContentRun::process(const Operation& op) {
    if (one_of(kPathConstruction, op.op)) return path_construction(op);
    if (one_of(kPainting, op.op)) return painting(op);
    if (!held_.empty() || held_box_ || held_clip_) {
        emit_held();
        held_box_.reset();
        held_clip_ = false;
    }
    if (one_of(kColour, op.op)) return pattern_colour(op);
    if (op.is("gs")) return graphics_state(op);
    // Text, image masks and forms may paint with the colours in force; a form only
    // when the copy kept of it still does (xobject).
    if (op.inline_image) pattern_used(true, false);
    if (op.inline_image) return inline_image(op);
    if (op.is("Do")) return xobject(op);
    if (op.is("sh")) return shading(op);
    if (one_of(kTextShowing, op.op)) {
        const std::size_t before = outputs_[piece_].size();
        show_text(op);
        // The glyphs kept paint with the colours of the render mode.
        if (std::any_of(outputs_[piece_].begin() + static_cast<std::ptrdiff_t>(before), outputs_[piece_].end(),
                        shows_glyphs)) {
            const std::int64_t mode = state_.text.render_mode;
            pattern_used(mode == 0 || mode == 2 || mode == 4 || mode == 6,
                         mode == 1 || mode == 2 || mode == 5 || mode == 6);
        }
        return;
    }
    if (one_of(kTextState, op.op)) {
        if (op.is("Td") || op.is("TD") || op.is("T*")) restore_line_matrix();
        if (op.is("Tm")) line_matrix_moved_ = false;
        text_state(op);
        return emit(op);
    }
    if (op.is("BT")) {
        line_matrix_moved_ = false;
        text_matrix_ = line_matrix_ = geom::Matrix::identity();
    } else if (op.is("cm")) {
        if (const auto m = content::read_matrix_operands(op))
            state_.ctm = geom::Matrix::multiply({(*m)[0], (*m)[1], (*m)[2], (*m)[3], (*m)[4], (*m)[5]}, state_.ctm);
    } else if (op.is("q")) {
        saved_.push_back(state_);
    } else if (op.is("Q")) {
        if (!saved_.empty()) {
            state_ = std::move(saved_.back());
            saved_.pop_back();
        }
    } else if (op.is("BMC") || op.is("BDC")) {
        return open_section(op);
    } else if (op.is("EMC")) {
        return close_section(op);
    }
    emit(op);
}

void ContentRun::add_point(double x, double y) {
    const geom::Point p = state_.ctm.transform_point(x, y);
    if (std::isnan(p.x) || std::isnan(p.y)) return;
    if (!held_box_) {
        held_box_ = geom::Rect{p.x, p.y, p.x, p.y};
        return;
    }
    held_box_->x0 = std::min(held_box_->x0, p.x);
    held_box_->y0 = std::min(held_box_->y0, p.y);
    held_box_->x1 = std::max(held_box_->x1, p.x);
    held_box_->y1 = std::max(held_box_->y1, p.y);
}

void ContentRun::path_construction(const Operation& op) {
    if (op.is("W") || op.is("W*")) {
        held_clip_ = true;
    } else if (op.is("re")) {
        if (const auto r = content::read_rect_operands(op)) {
            const auto [x, y, w, h] = *r;
            add_point(x, y);
            add_point(x + w, y);
            add_point(x, y + h);
            add_point(x + w, y + h);
        }
    } else if (!op.is("h")) {
        std::vector<double> numbers;
        for (const cos::Object& operand : op.operands)
            if (const auto v = operand.kind() == cos::ObjectKind::Integer || operand.kind() == cos::ObjectKind::Real
                                   ? operand.as_f64()
                                   : std::nullopt)
                numbers.push_back(*v);
        for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) add_point(numbers[i], numbers[i + 1]);
    }
    held_.push_back(op);
}

void ContentRun::painting(const Operation& op) {
    const std::vector<geom::Rect>& areas = interp_.areas;
    const bool under = !op.is("n") && held_box_ && any_area_overlaps(areas, *held_box_);
    std::vector<Operation> colours;
    // Counting reads the cells of the patterns the painting fills under the areas too.
    if (interp_.count_only && under) repaint_patterns(op, colours);
    const bool untouched = interp_.count_only || !under;
    if (untouched) {
        pattern_used(painting_uses(op, false), painting_uses(op, true));
        emit_held();
        emit(op);
    } else if (any_area_contains(areas, *held_box_) || !repaint_patterns(op, colours)) {
        ++interp_.summary->paths_removed;
        mark_changed();
        if (held_clip_) {
            emit_held();
            emit(Operation("n"));
        }
    } else {
        ++interp_.summary->paths_clipped;
        mark_changed();
        const auto clip = exclusion_clip(areas, state_.ctm, *held_box_);
        const auto clipped_painting = [&] {
            emit(Operation("q"));
            for (const Operation& c : *clip) emit(c);
            for (Operation& c : colours) emit(std::move(c));
            for (const Operation& h : held_) emit(h);
            emit(op);
            emit(Operation("Q"));
        };
        if (clip) clipped_painting();
        if (held_clip_) {
            emit_held();
            emit(Operation("n"));
        }
    }
    held_.clear();
    held_box_.reset();
    held_clip_ = false;
}

bool ContentRun::image_under_areas(const geom::Rect& rect) const {
    if (interp_.judging_procedure && !interp_.page_area) return glyph_removed(rect, {rect.x0, rect.y0});
    return any_area_overlaps(interp_.areas, rect);
}

void ContentRun::inline_image(const Operation& op) {
    const geom::Rect rect = geom::Rect{0, 0, 1, 1}.transform(state_.ctm);
    if (!image_under_areas(rect)) return emit(op);
    if (interp_.count_only) {
        count_hits(1);
        return emit(op);
    }
    ++interp_.summary->images_removed;
    mark_changed();
}

void ContentRun::shading(const Operation& op) {
    if (interp_.count_only) return emit(op);
    constexpr geom::Rect kShadingBox = {-1e6, -1e6, 1e6, 1e6};
    // Painted around an area that covers it all, the shading would show nowhere.
    if (any_area_contains(interp_.areas, kShadingBox)) return mark_changed();
    const auto clip = exclusion_clip(interp_.areas, state_.ctm, kShadingBox);
    if (!clip || clip->empty()) return emit(op);
    mark_changed();
    emit(Operation("q"));
    for (const Operation& c : *clip) emit(c);
    emit(op);
    emit(Operation("Q"));
}

void ContentRun::release(std::string name, cos::ObjectId id) {
    result_.released_names.push_back(std::move(name));
    result_.released_objects.push_back(id);
}

void ContentRun::xobject(const Operation& op) {
    const auto name = op.name_operand(0);
    const cos::Object* entry = name ? xobjects_.get(*name) : nullptr;
    const auto id = entry ? entry->as_reference() : std::nullopt;
    const auto kept_whole = [&] {
        pattern_used(true, true);
        emit(op);
    };
    if (!id) return kept_whole();
    const cos::ObjectRef object = document_.get_object(id->number);
    const cos::Stream* stream = object->as_stream();
    if (!stream) return kept_whole();
    const cos::Object* oc = stream->dict.get("OC");
    if (oc && oc_is_hidden(document_, interp_.hidden_groups, *oc)) {
        if (interp_.count_only) return emit(op);
        ++interp_.hidden_sections;
        mark_changed();
        return release(std::string(*name), *id);
    }
    const auto subtype = stream->dict.get_name("Subtype");
    if (subtype == "Form") return form_xobject(op, *id, *stream);
    if (subtype == "Image") return image_xobject(op, *id, *stream);
    kept_whole();
}

void ContentRun::image_xobject(const Operation& op, cos::ObjectId id, const cos::Stream& image) {
    // An image mask paints with the fill colour, wholly or redacted.
    if (const cos::Object* mask = image.dict.get("ImageMask"); mask && mask->as_bool() == true)
        pattern_used(true, false);
    const std::vector<geom::Rect>& areas = interp_.areas;
    const geom::Rect rect = geom::Rect{0, 0, 1, 1}.transform(state_.ctm);
    if (!image_under_areas(rect)) return emit(op);
    if (interp_.count_only) {
        if (interp_.judging_procedure) count_hits(1);
        return emit(op);
    }
    const std::string name(*op.name_operand(0));
    const auto remove_whole = [&] {
        ++interp_.summary->images_removed;
        mark_changed();
        release(name, id);
    };
    if (any_area_contains(areas, rect)) return remove_whole();
    ImageRedactionResult redacted = redact_image_pixels(document_, image, state_.ctm, areas);
    if (redacted.kind == ImageRedactionResult::Kind::Unchanged) return emit(op);
    if (redacted.kind == ImageRedactionResult::Kind::Refused) return remove_whole();
    for (auto& [key, mask] : redacted.masks) {
        const auto mask_id = document_.add_object(cos::Object::stream(std::move(mask)));
        if (!mask_id) {
            interp_.failed = true;
            return;
        }
        redacted.stream.dict.set(key, cos::Object::reference(*mask_id));
    }
    const auto new_id = document_.add_object(cos::Object::stream(std::move(redacted.stream)));
    if (!new_id) {
        interp_.failed = true;
        return;
    }
    const std::string fresh = fresh_redacted_name(interp_, xobjects_);
    xobjects_.set(fresh, cos::Object::reference(*new_id));
    result_.added_names.emplace_back(fresh, *new_id);
    release(name, id);
    ++interp_.summary->images_redacted;
    mark_changed();
    emit(Operation("Do", {cos::Object::name(fresh)}));
}

void ContentRun::open_section(const Operation& op) {
    emit(op);
    sections_.push_back({piece_, outputs_[piece_].size() - 1, false});
}

void ContentRun::close_section(const Operation& op) {
    emit(op);
    if (sections_.empty()) return;
    const OpenSection section = sections_.back();
    sections_.pop_back();
    if (section.lost_glyphs) strip_alternate_texts(section);
}

void ContentRun::glyphs_lost() {
    for (OpenSection& section : sections_) section.lost_glyphs = true;
}

namespace {

constexpr std::array<std::string_view, 3> kAlternateTexts = {"ActualText", "Alt", "E"};

bool has_alternate_text(const cos::Dictionary& dict) {
    return std::ranges::any_of(kAlternateTexts, [&](std::string_view key) { return dict.contains_key(key); });
}

void remove_alternate_texts(cos::Dictionary& dict) {
    for (std::string_view key : kAlternateTexts) dict.remove(key);
}

}  // namespace

void ContentRun::strip_alternate_texts(const OpenSection& section) {
    Operation& bdc = outputs_[section.piece][section.index];
    if (!bdc.is("BDC") || bdc.operands.size() < 2) return;
    cos::Object& list = bdc.operands[1];
    if (const auto name = list.as_name()) {
        if (!properties_) properties_ = resource_subdictionary(document_, resources_, "Properties");
        const cos::Object* entry = properties_->get(*name);
        auto dict = entry ? document_.resolved_dictionary(*entry) : std::nullopt;
        if (!dict || !has_alternate_text(*dict)) return;
        remove_alternate_texts(*dict);
        const std::string released(*name);
        if (std::ranges::find(result_.released_properties, released) == result_.released_properties.end())
            result_.released_properties.push_back(released);
        list = cos::Object::from_dictionary(std::move(*dict));
    } else if (cos::Dictionary* dict = list.kind() == cos::ObjectKind::Dictionary ? list.as_dictionary_mut() : nullptr) {
        if (!has_alternate_text(*dict)) return;
        remove_alternate_texts(*dict);
    } else {
        return;
    }
    changed_[section.piece] = true;
}

}  // namespace detail
}  // namespace zantorel::redact
