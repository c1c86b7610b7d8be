// Changing a few operations of a page's content and keeping every other byte: the
// splicers take the page's joined content, the operations parsed from it and an
// instruction, write only the operations the instruction touches, and return the new
// bytes of each content stream. Indices past the last operation are ignored. Also the
// small conversions of numbers into content operands that the writers share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "zantorel/content/content.hpp"
#include "zantorel/geom/matrix.hpp"

namespace zantorel::edit {

using OperationList = std::vector<content::Operation>;

// Operation i replaced by the list of map entry i (an empty list deletes it).
std::vector<base::ByteVec> splice_content_edits(const content::PageContent& content,
                                                std::span<const content::Operation> operations,
                                                std::map<std::size_t, OperationList> edits);
// The target replaced by the list (deleted when it is empty); every other index of
// the set deleted.
std::vector<base::ByteVec> splice_replacement(const content::PageContent& content,
                                              std::span<const content::Operation> operations, std::size_t target,
                                              std::span<const content::Operation> replacement,
                                              const std::set<std::size_t>& removed);
// The list inserted before the target (in place of it when the set holds it); every
// other index of the set deleted.
std::vector<base::ByteVec> splice_insertion(const content::PageContent& content,
                                            std::span<const content::Operation> operations, std::size_t target,
                                            std::span<const content::Operation> inserted,
                                            const std::set<std::size_t>& removed);
// The operations first..last drawn under an extra matrix: q and M cm before the
// first, Q after the last (one edit of q, M cm, the operation, Q when they are one).
std::vector<base::ByteVec> wrap_with_matrix(const content::PageContent& content, std::size_t first,
                                            const geom::Matrix& matrix, std::size_t last,
                                            std::span<const content::Operation> operations);

// Matrices keyed by a caller's key and an operation index.
using PlacementMatrices = std::map<std::pair<std::uint64_t, std::size_t>, geom::Matrix>;
// For the caller's key: M cm inserted before each operation of `inserted`; each
// operation of `wrapped` (not also in `inserted`) replaced by q, M cm, itself, Q.
std::vector<base::ByteVec> apply_placement_matrices(const content::PageContent& content,
                                                    const PlacementMatrices& inserted, const PlacementMatrices& wrapped,
                                                    std::uint64_t key, std::span<const content::Operation> operations);

// Number operands made with number_object (integers when integral, else four decimals).
std::array<cos::Object, 3> color_operands(double r, double g, double b);
std::array<cos::Object, 6> matrix_operands(const geom::Matrix& m);
// Real operands carrying the values exactly.
std::array<cos::Object, 4> rect_real_operands(double a, double b, double c, double d);
std::array<cos::Object, 6> matrix_to_operands(const geom::Matrix& m);
// The four points through the matrix, in their order.
std::array<geom::Point, 4> map_quad(const std::array<geom::Point, 4>& points, const geom::Matrix& m);

}  // namespace zantorel::edit
