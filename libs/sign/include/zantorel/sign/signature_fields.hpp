// The signature fields of a document's interactive form, as signing and validation
// see them: in form order, each with its fully qualified name, its dictionary and
// its widgets. Nothing here fails: what can't be read yields fewer entries.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "zantorel/cos/document.hpp"

namespace zantorel::sign {

// Most nodes of the field tree one walk takes.
inline constexpr std::size_t kMaxFieldTreeNodes = 1'000'000;

struct SignatureWidget {
    std::optional<cos::ObjectId> id;  // none for a dictionary written inline
    cos::Dictionary dictionary;

    friend bool operator==(const SignatureWidget&, const SignatureWidget&) = default;
};

struct SignatureField {
    std::string name;             // the partial names of the field and its ancestors joined by "."
    cos::Dictionary dictionary;   // a copy of the field dictionary
    std::vector<SignatureWidget> widgets;  // a merged field-widget first, then the kids
    std::optional<cos::ObjectId> id;       // none for a field written inline in its parent

    friend bool operator==(const SignatureField&, const SignatureField&) = default;
};

// The fields of type Sig that have a partial name of their own, depth first in the
// order of /Fields and /Kids, parents before their children. Every node is visited
// once (a reference cycle ends), and at most kMaxFieldTreeNodes nodes are taken.
std::vector<SignatureField> signature_fields(const cos::Document& document);

// Objects a walk of the document loaded already, by number, as the document holds them
// now (no edit made since): a later walk takes them rather than loading them again.
using LoadedObjects = std::unordered_map<std::uint32_t, cos::ObjectRef>;

// signature_fields taking the nodes and widgets found in `loaded` from there.
std::vector<SignatureField> signature_fields(const cos::Document& document, const LoadedObjects& loaded);

// The fully qualified name of every node of the field tree that has a partial name of
// its own, whatever its type, from the same walk.
std::set<std::string, std::less<>> form_field_names(const cos::Document& document);

// The field's /V resolved to a dictionary (a signature), else none.
std::optional<cos::Dictionary> field_signature_dictionary(const cos::Document& document, const SignatureField& field);
// /V is present and is something other than null or a dictionary.
bool field_value_is_not_signature(const cos::Document& document, const SignatureField& field);
// Whether any signature field holds a signature.
bool has_signed_field(const cos::Document& document, const std::vector<SignatureField>& fields);

}  // namespace zantorel::sign
