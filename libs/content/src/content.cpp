#include "zantorel/content/content.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "zantorel/cos/parser.hpp"
#include "zantorel/cos/writer.hpp"

namespace zantorel::content {

using base::ByteVec;
using base::ByteView;
using cos::Object;

namespace {

bool ends_token(ByteView data, std::size_t at) noexcept {
    return at >= data.size() || cos::is_pdf_whitespace(data[at]) || cos::is_delimiter(data[at]);
}

struct ImageEnd {
    std::size_t data_end;  // where the image data ends
    std::size_t resume;    // just past EI
};

// The end of inline image data searched from `p`.
std::optional<ImageEnd> find_image_end(ByteView data, std::size_t p) noexcept {
    const std::size_t n = data.size();
    if (p > n || n - p < 2) return std::nullopt;
    if (data[p] == 'E' && data[p + 1] == 'I' && ends_token(data, p + 2)) return ImageEnd{p, p + 2};
    for (std::size_t i = p + 1; i + 1 < n; ++i) {
        if (data[i] != 'E' || data[i + 1] != 'I') continue;
        if (!cos::is_pdf_whitespace(data[i - 1]) || !ends_token(data, i + 2)) continue;
        return ImageEnd{i - 1, i + 2};
    }
    return std::nullopt;
}

// The number of objects an operand holds: itself and every element nested in it.
std::size_t object_count(const Object& o) noexcept {
    std::size_t n = 1;
    if (const cos::Array* a = o.as_array()) {
        for (const Object& e : *a) n += object_count(e);
    } else if (const cos::Dictionary* d = o.as_dictionary()) {
        for (const auto& [k, v] : *d) n += object_count(v);
    }
    return n;
}

class ContentParser {
public:
    ContentParser(ByteView data, const ContentLimits& limits) : data_(data), lex_(data), limits_(limits) {}

    ParsedContent run() {
        while (!out_.limit_message) {
            lex_.skip_whitespace_and_comments();
            if (lex_.at_end()) break;
            const std::size_t start = lex_.pos();
            const std::uint8_t b = data_[start];
            if (b == '(' || b == '+' || b == '-' || b == '.' || b == '/' || b == '<' || b == '[' ||
                (b >= '0' && b <= '9')) {
                auto obj = read_operand(lex_);
                if (obj.status == Read::Limit) {
                    stop_at_operand_limit(start);
                } else if (obj.status == Read::Ok) {
                    push_operand(std::move(obj.object), start);
                } else if (b == '(') {
                    // An unterminated string swallows the rest of the buffer.
                    out_.skipped += data_.size() - start;
                    lex_.set_pos(data_.size());
                } else if (!afford_rereading(start, obj.scanned_to)) {
                    // Each opening bracket of a long unclosed chain would be read to the
                    // end again; past the budget the rest is passed over instead.
                    stop(start, "damaged content needs more than " + std::to_string(reread_budget()) +
                                    " bytes of re-reading");
                } else if (b == '[' && text_array_with_stray_items(start)) {
                    // Read without the items that broke it.
                } else {
                    out_.skipped += 1;
                    lex_.set_pos(start + 1);
                }
                continue;
            }
            if (cos::is_delimiter(b)) {
                out_.skipped += 1;
                lex_.set_pos(start + 1);
                continue;
            }
            const std::string_view token = lex_.read_token();
            if (token == "true") {
                push_operand(Object::boolean(true), start);
            } else if (token == "false") {
                push_operand(Object::boolean(false), start);
            } else if (token == "null") {
                push_operand(Object::null(), start);
            } else if (token == "BI") {
                inline_image(start);
            } else {
                if (!room_for_operation(start)) break;
                Operation op(token, std::move(stack_));
                op.range = {stack_start_.value_or(start), lex_.pos()};
                emit(std::move(op));
            }
        }
        out_.skipped += stack_.size();
        stack_.clear();
        return std::move(out_);
    }

private:
    enum class Read { Ok, Failed, Limit };
    struct ReadResult {
        Read status;
        Object object;
        std::size_t scanned_to = 0;  // Failed: how far the failed read looked
    };

    // Bytes that failed reads may look at in all, beyond the single pass.
    std::size_t reread_budget() const noexcept { return kContentRereadFactor * data_.size() + kContentRereadAllowance; }

    bool afford_rereading(std::size_t start, std::size_t scanned_to) noexcept {
        reread_ += std::max(scanned_to, start) - start;
        return reread_ <= reread_budget();
    }

    // Reads one object at the lexer's position. An array or a dictionary may hold
    // any number of elements, each taking at least one byte, so it is read within
    // a window no longer than the count of operands still allowed: what it builds
    // then stays within the limit. Running into the window's end is the limit.
    ReadResult read_operand(cos::Lexer& lex) {
        const std::size_t start = lex.pos();
        const bool container =
            data_[start] == '[' || (data_[start] == '<' && start + 1 < data_.size() && data_[start + 1] == '<');
        const std::size_t allowed = limits_.max_operands - std::min(operand_total_, limits_.max_operands);
        if (!container || data_.size() - start <= allowed) {
            auto obj = lex.read_object();
            if (!obj) return {Read::Failed, {}, std::max<std::size_t>(lex.pos(), obj.error().offset)};
            return {Read::Ok, std::move(*obj)};
        }
        const std::size_t window_end = start + allowed;
        cos::Lexer window(data_.first(window_end), start);
        auto obj = window.read_object();
        if (!obj) {
            // A failure caused by the window ran into its end (a cut number token is
            // reported at its start, but the token is consumed up to the end).
            if (obj.error().offset >= window_end || window.pos() >= window_end) return {Read::Limit, {}};
            lex.set_pos(window.pos());
            return {Read::Failed, {}, std::max<std::size_t>(window.pos(), obj.error().offset)};
        }
        lex.set_pos(window.pos());
        return {Read::Ok, std::move(*obj)};
    }

    // The operand of TJ at `start` that failed to read because it holds an operator:
    // pushed with its strings and numbers only, the other items counted as skipped.
    bool text_array_with_stray_items(std::size_t start) {
        const std::size_t allowed = limits_.max_operands - std::min(operand_total_, limits_.max_operands);
        const auto array = read_text_array_items(data_, start, allowed);
        if (!afford_rereading(start, array.end) || !array.closed || array.stray == 0) return false;
        cos::Lexer after(data_, array.end);
        if (!after.eat_keyword("TJ")) return false;
        cos::Array items;
        for (const auto& [from, to] : array.kept) {
            cos::Lexer item(data_.first(to), from);
            auto object = item.read_object();
            if (!object) return false;
            items.push_back(std::move(*object));
        }
        out_.skipped += array.stray;
        lex_.set_pos(array.end);
        push_operand(Object::array(std::move(items)), start);
        return true;
    }

    void stop_at_operand_limit(std::size_t start) {
        stop(start, "content has more than " + std::to_string(limits_.max_operands) + " operands");
    }

    void push_operand(Object obj, std::size_t start) {
        operand_total_ += object_count(obj);
        if (operand_total_ > limits_.max_operands) {
            stop_at_operand_limit(start);
            return;
        }
        if (stack_.empty()) stack_start_ = start;
        stack_.push_back(std::move(obj));
    }

    bool room_for_operation(std::size_t start) {
        if (out_.operations.size() < limits_.max_operations) return true;
        stop(start, "content has more than " + std::to_string(limits_.max_operations) + " operations");
        return false;
    }

    void emit(Operation op) {
        out_.operations.push_back(std::move(op));
        stack_.clear();
        stack_start_.reset();
    }

    // Ends the parse at `start`: the rest of the buffer is passed over.
    void stop(std::size_t start, std::string message) {
        out_.skipped += data_.size() - std::min(start, data_.size());
        out_.limit_message = std::move(message);
        lex_.set_pos(data_.size());
    }

    // `bi_start` is the offset of the BI keyword; the lexer stands just after it.
    void inline_image(std::size_t bi_start) {
        if (!room_for_operation(bi_start)) return;
        cos::Lexer lex(data_, lex_.pos());
        InlineImage image;
        for (;;) {
            if (lex.eat_keyword("ID")) break;
            lex.skip_whitespace_and_comments();
            const std::size_t key_start = lex.pos();
            if (lex.at_end()) {
                // The buffer ends inside the dictionary: keep what was read.
                Operation op("BI");
                op.inline_image = std::move(image);
                op.range = {stack_start_.value_or(bi_start), data_.size()};
                emit(std::move(op));
                lex_.set_pos(data_.size());
                return;
            }
            auto key = lex.read_object();
            std::optional<std::string_view> name = key ? key->as_name() : std::nullopt;
            std::optional<Object> value;
            if (name) {
                lex.skip_whitespace_and_comments();
                if (lex.at_end()) {
                    value.reset();
                } else if (auto v = read_operand(lex); v.status == Read::Limit) {
                    stop_at_operand_limit(bi_start);
                    return;
                } else if (v.status == Read::Ok) {
                    // The image's entries count against the same bound as operands.
                    operand_total_ += object_count(v.object);
                    if (operand_total_ > limits_.max_operands) {
                        stop_at_operand_limit(bi_start);
                        return;
                    }
                    value = std::move(v.object);
                }
            }
            if (!value) {
                // A damaged image: pass over everything through its EI.
                const auto end = find_image_end(data_, key_start);
                const std::size_t resume = end ? end->resume : data_.size();
                out_.skipped += resume - bi_start;
                stack_.clear();
                stack_start_.reset();
                lex_.set_pos(resume);
                return;
            }
            image.dict.set(std::string(*name), std::move(*value));
        }
        // One separator byte follows ID.
        const std::size_t data_start = std::min(lex.pos() + 1, data_.size());
        const auto end = find_image_end(data_, data_start);
        const std::size_t data_end = end ? end->data_end : data_.size();
        const std::size_t resume = end ? end->resume : data_.size();
        image.data.assign(data_.begin() + data_start, data_.begin() + data_end);
        Operation op("BI");
        op.inline_image = std::move(image);
        op.range = {stack_start_.value_or(bi_start), resume};
        // Operands pending in front of BI are discarded without being counted.
        emit(std::move(op));
        lex_.set_pos(resume);
    }

    ByteView data_;
    cos::Lexer lex_;
    ContentLimits limits_;
    ParsedContent out_;
    std::vector<Object> stack_;
    std::optional<std::size_t> stack_start_;
    std::size_t operand_total_ = 0;
    std::size_t reread_ = 0;
};

void append(ByteVec& out, std::string_view s) { out.insert(out.end(), s.begin(), s.end()); }

template <std::size_t N>
std::optional<std::array<double, N>> last_numbers(const Operation& op) noexcept {
    if (op.operands.size() < N) return std::nullopt;
    std::array<double, N> r;
    const std::size_t first = op.operands.size() - N;
    for (std::size_t i = 0; i < N; ++i) {
        auto v = op.operands[first + i].as_f64();
        if (!v) return std::nullopt;
        r[i] = *v;
    }
    return r;
}

}  // namespace

std::optional<double> Operation::number_operand(std::size_t i) const noexcept {
    if (i >= operands.size()) return std::nullopt;
    return operands[i].as_f64();
}

std::optional<std::string_view> Operation::name_operand(std::size_t i) const noexcept {
    if (i >= operands.size()) return std::nullopt;
    return operands[i].as_name();
}

namespace {

bool starts_number(std::uint8_t b) noexcept { return (b >= '0' && b <= '9') || b == '+' || b == '-' || b == '.'; }

}  // namespace

TextArrayItems read_text_array_items(ByteView bytes, std::size_t start, std::size_t max_kept) {
    TextArrayItems array;
    cos::Lexer lex(bytes, start + 1);
    while (true) {
        lex.skip_whitespace_and_comments();
        const auto b = lex.peek();
        const std::size_t item = lex.pos();
        array.end = item;
        if (!b) return array;
        if (*b == ']') {
            array.closed = true;
            array.end = item + 1;
            return array;
        }
        if (cos::is_regular_char(*b) && !starts_number(*b)) {
            lex.read_token();
            ++array.stray;
            continue;
        }
        auto object = cos::parse_object(lex, 1);
        if (!object) {
            array.end = std::max(lex.pos(), object.error().offset);
            return array;
        }
        if (!object->as_string() && !object->as_f64()) {
            ++array.stray;
        } else if (array.kept.size() < max_kept) {
            array.kept.emplace_back(item, lex.pos());
        } else {
            array.end = lex.pos();
            return array;
        }
    }
}

ParsedContent parse_content(ByteView bytes, const ContentLimits& limits) {
    return ContentParser(bytes, limits).run();
}

ByteVec write_content(std::span<const Operation> operations) {
    ByteVec out;
    for (const Operation& op : operations) {
        if (op.inline_image) {
            append(out, "BI");
            for (const auto& [key, value] : op.inline_image->dict) {
                out.push_back(' ');
                cos::write_name(key, out);
                out.push_back(' ');
                cos::write_object(value, out);
            }
            append(out, " ID ");
            out.insert(out.end(), op.inline_image->data.begin(), op.inline_image->data.end());
            append(out, "\nEI\n");
            continue;
        }
        for (const Object& operand : op.operands) {
            cos::write_object(operand, out);
            out.push_back(' ');
        }
        append(out, op.op);
        out.push_back('\n');
    }
    return out;
}

Object number_object(double x) noexcept {
    if (std::fabs(x) < 1e15 && x == std::trunc(x)) return Object::from_i64(static_cast<std::int64_t>(x));
    const double scaled = std::round(x * 10000.0);
    // A value so large that scaling overflows has no decimals left to round.
    if (!std::isfinite(scaled)) return Object::real(x);
    return Object::real(scaled / 10000.0);
}

ByteVec content_literal_string(ByteView text) {
    ByteVec out;
    out.reserve(text.size() + 2);
    out.push_back('(');
    for (std::uint8_t b : text) {
        switch (b) {
            case '\n': append(out, "\\n"); break;
            case '\r': append(out, "\\r"); break;
            case '(':
            case ')':
            case '\\':
                out.push_back('\\');
                out.push_back(b);
                break;
            default: out.push_back(b);
        }
    }
    out.push_back(')');
    return out;
}

std::optional<std::array<double, 2>> read_point_operands(const Operation& op) noexcept { return last_numbers<2>(op); }
std::optional<std::array<double, 4>> read_rect_operands(const Operation& op) noexcept { return last_numbers<4>(op); }
std::optional<std::array<double, 6>> read_matrix_operands(const Operation& op) noexcept { return last_numbers<6>(op); }

std::optional<geom::Matrix> matrix_from_operands(std::span<const Object> operands) noexcept {
    if (operands.size() != 6) return std::nullopt;
    double v[6];
    for (std::size_t i = 0; i < 6; ++i) {
        auto n = operands[i].as_f64();
        if (!n) return std::nullopt;
        v[i] = *n;
    }
    return geom::Matrix{v[0], v[1], v[2], v[3], v[4], v[5]};
}

// ---------------------------------------------------------------------------
// PageContent

ByteRange PageContent::stream_range(std::size_t i) const noexcept {
    const std::size_t total = bytes.size();
    std::size_t start = 0;
    if (i > 0) start = i - 1 < ends.size() ? ends[i - 1] : total;
    std::size_t end = total;
    if (i < ends.size()) end = ends[i] > 0 ? ends[i] - 1 : 0;
    return {start, std::max(start, end)};
}

std::size_t PageContent::stream_at(std::size_t offset) const noexcept {
    auto it = std::upper_bound(ends.begin(), ends.end(), offset);
    if (it == ends.end()) return ends.empty() ? 0 : ends.size() - 1;
    return static_cast<std::size_t>(it - ends.begin());
}

std::pair<std::size_t, std::size_t> PageContent::stream_span(ByteRange range) const noexcept {
    return {stream_at(range.start), stream_at(range.end > 0 ? range.end - 1 : 0)};
}

std::pair<std::size_t, std::size_t> PageContent::stream_span(const Operation& op) const noexcept {
    return stream_span(op.range);
}

std::vector<ByteVec> PageContent::apply_edits(std::span<const ContentEdit> edits) const {
    std::vector<ByteVec> out(ends.size());
    const std::size_t n = bytes.size();
    // Copies [from, to) into the streams, each receiving only its own part.
    auto copy = [&](std::size_t from, std::size_t to) {
        if (from >= to || ends.empty()) return;
        for (std::size_t i = stream_at(from); i < ends.size(); ++i) {
            const ByteRange r = stream_range(i);
            if (r.start >= to) break;
            const std::size_t s = std::max(r.start, from), e = std::min(r.end, to);
            if (s < e) out[i].insert(out[i].end(), bytes.begin() + s, bytes.begin() + e);
        }
    };
    std::size_t e = 0;
    for (const ContentEdit& edit : edits) {
        const std::size_t start = std::clamp(edit.start, e, n);
        copy(e, start);
        if (!edit.replacement.empty() && !out.empty())
            out[stream_at(start)].insert(out[stream_at(start)].end(), edit.replacement.begin(),
                                         edit.replacement.end());
        e = std::clamp(edit.end, start, n);
    }
    copy(e, n);
    return out;
}

namespace {
template <class Streams>
PageContent join(const Streams& streams) {
    PageContent pc;
    std::size_t total = 0;
    for (const auto& s : streams) total += s.size() + 1;
    pc.bytes.reserve(total);
    pc.ends.reserve(streams.size());
    for (const auto& s : streams) {
        pc.bytes.insert(pc.bytes.end(), s.begin(), s.end());
        pc.bytes.push_back('\n');
        pc.ends.push_back(pc.bytes.size());
    }
    return pc;
}
}  // namespace

PageContent join_lines_with_offsets(std::span<const ByteVec> streams) { return join(streams); }
PageContent join_lines_with_offsets(std::span<const ByteView> streams) { return join(streams); }

}  // namespace zantorel::content
