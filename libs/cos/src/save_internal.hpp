// Code shared by the two kinds of save: the glue to the security module and
// small output helpers.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "document_internal.hpp"
#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"

#if __has_include("zantorel/cos/security.hpp")
#include "zantorel/cos/security.hpp"
#define ZT_SAVE_HAVE_SECURITY 1
#endif

namespace zantorel::cos::save_detail {

inline void put(base::ByteVec& out, std::string_view s) { out.insert(out.end(), s.begin(), s.end()); }
void put_decimal(base::ByteVec& out, std::uint64_t value);

// "N G obj" LF, the object, LF "endobj" LF.
void put_indirect(base::ByteVec& out, std::uint32_t number, std::uint16_t generation, const Object& object);

using detail::for_each_reference;

// Ids of the objects the trailer's /Encrypt reaches (the dictionary's own object
// when it is a reference, and everything its values name). These are written in
// the clear: the reader needs them before it has a key.
std::unordered_set<ObjectId> encryption_set(const Dictionary& trailer, const auto& load) {
    std::unordered_set<ObjectId> seen;
    const Object* enc = trailer.get("Encrypt");
    if (!enc) return seen;
    std::vector<ObjectId> work;
    for_each_reference(*enc, [&](ObjectId id) { work.push_back(id); });
    while (!work.empty()) {
        ObjectId id = work.back();
        work.pop_back();
        if (!seen.insert(id).second) continue;
        ObjectRef o = load(id.number);
        if (o) for_each_reference(*o, [&](ObjectId next) { work.push_back(next); });
    }
    return seen;
}

// The object encrypted for writing under (number, generation).
CosResult<Object> encrypt_for_writing(const Object& object, const crypt::SecurityHandler& handler,
                                      std::uint32_t number, std::uint16_t generation);

}  // namespace zantorel::cos::save_detail
