#include "zantorel/edit/splice.hpp"

#include <optional>

namespace zantorel::edit {

namespace {

using content::ContentEdit;
using content::Operation;

// What happens at one operation: its bytes replaced by the operations, or the
// operations inserted before it.
struct Change {
    bool replaces = true;
    OperationList operations;
};

bool is_white_space_byte(std::uint8_t b) { return b == ' ' || b == '\t' || b == '\n' || b == '\f' || b == '\r'; }

base::ByteVec replacement_bytes(const content::PageContent& content, std::size_t start,
                                std::span<const Operation> operations) {
    base::ByteVec out;
    if (operations.empty()) return out;
    if (start > 0 && start <= content.bytes.size() && !is_white_space_byte(content.bytes[start - 1])) out.push_back('\n');
    const base::ByteVec written = content::write_content(operations);
    out.insert(out.end(), written.begin(), written.end());
    return out;
}

// Walks the operations in order and applies what `decide` answers for each.
template <class Decide>
std::vector<base::ByteVec> splice(const content::PageContent& content, std::span<const Operation> operations,
                                  Decide&& decide) {
    std::vector<ContentEdit> edits;
    for (std::size_t i = 0; i < operations.size(); ++i) {
        std::optional<Change> change = decide(i);
        if (!change || (!change->replaces && change->operations.empty())) continue;
        const content::ByteRange range = operations[i].range;
        edits.push_back({range.start, change->replaces ? range.end : range.start,
                         replacement_bytes(content, range.start, change->operations)});
    }
    return content.apply_edits(edits);
}

OperationList list_of(std::span<const Operation> operations) { return OperationList(operations.begin(), operations.end()); }

Operation matrix_operation(const geom::Matrix& m) {
    const auto operands = matrix_to_operands(m);
    return Operation("cm", std::vector<cos::Object>(operands.begin(), operands.end()));
}

OperationList wrapped(const Operation& operation, const geom::Matrix& m) {
    return {Operation("q"), matrix_operation(m), operation, Operation("Q")};
}

}  // namespace

std::vector<base::ByteVec> splice_content_edits(const content::PageContent& content,
                                                std::span<const Operation> operations,
                                                std::map<std::size_t, OperationList> edits) {
    return splice(content, operations, [&](std::size_t i) -> std::optional<Change> {
        auto it = edits.find(i);
        if (it == edits.end()) return std::nullopt;
        Change change{true, std::move(it->second)};
        edits.erase(it);
        return change;
    });
}

std::vector<base::ByteVec> splice_replacement(const content::PageContent& content,
                                              std::span<const Operation> operations, std::size_t target,
                                              std::span<const Operation> replacement,
                                              const std::set<std::size_t>& removed) {
    return splice(content, operations, [&](std::size_t i) -> std::optional<Change> {
        if (i == target) return Change{true, list_of(replacement)};
        if (removed.contains(i)) return Change{true, {}};
        return std::nullopt;
    });
}

std::vector<base::ByteVec> splice_insertion(const content::PageContent& content,
                                            std::span<const Operation> operations, std::size_t target,
                                            std::span<const Operation> inserted,
                                            const std::set<std::size_t>& removed) {
    return splice(content, operations, [&](std::size_t i) -> std::optional<Change> {
        if (i == target) return Change{removed.contains(i), list_of(inserted)};
        if (removed.contains(i)) return Change{true, {}};
        return std::nullopt;
    });
}

std::vector<base::ByteVec> wrap_with_matrix(const content::PageContent& content, std::size_t first,
                                            const geom::Matrix& matrix, std::size_t last,
                                            std::span<const Operation> operations) {
    return splice(content, operations, [&](std::size_t i) -> std::optional<Change> {
        if (i == first && i == last) return Change{true, wrapped(operations[i], matrix)};
        if (i == first) return Change{false, {Operation("q"), matrix_operation(matrix)}};
        if (i == last) return Change{true, {operations[i], Operation("Q")}};
        return std::nullopt;
    });
}

std::vector<base::ByteVec> apply_placement_matrices(const content::PageContent& content,
                                                    const PlacementMatrices& inserted, const PlacementMatrices& wrapped_ops,
                                                    std::uint64_t key, std::span<const Operation> operations) {
    return splice(content, operations, [&](std::size_t i) -> std::optional<Change> {
        if (auto it = inserted.find({key, i}); it != inserted.end()) return Change{false, {matrix_operation(it->second)}};
        if (auto it = wrapped_ops.find({key, i}); it != wrapped_ops.end())
            return Change{true, wrapped(operations[i], it->second)};
        return std::nullopt;
    });
}

std::array<cos::Object, 3> color_operands(double r, double g, double b) {
    return {content::number_object(r), content::number_object(g), content::number_object(b)};
}

std::array<cos::Object, 6> matrix_operands(const geom::Matrix& m) {
    using content::number_object;
    return {number_object(m.a), number_object(m.b), number_object(m.c),
            number_object(m.d), number_object(m.e), number_object(m.f)};
}

std::array<cos::Object, 4> rect_real_operands(double a, double b, double c, double d) {
    return {cos::Object::real(a), cos::Object::real(b), cos::Object::real(c), cos::Object::real(d)};
}

std::array<cos::Object, 6> matrix_to_operands(const geom::Matrix& m) {
    using cos::Object;
    return {Object::real(m.a), Object::real(m.b), Object::real(m.c), Object::real(m.d), Object::real(m.e), Object::real(m.f)};
}

std::array<geom::Point, 4> map_quad(const std::array<geom::Point, 4>& points, const geom::Matrix& m) {
    return {m.transform_point(points[0]), m.transform_point(points[1]), m.transform_point(points[2]),
            m.transform_point(points[3])};
}

}  // namespace zantorel::edit
