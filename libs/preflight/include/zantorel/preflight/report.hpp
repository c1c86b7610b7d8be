// The PDF/A report: a fixed list of rules, each finding with its ISO 19005 clause and
// an English template that doubles as its translation key. Also the readings the
// conversion and the claims share with it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/preflight/xmp.hpp"

namespace zantorel::preflight {

struct PdfaFinding {
    std::optional<std::uint64_t> page;  // 0-based
    std::string message;
    std::optional<std::string> argument;
    std::string clause;
    std::string template_text;
    bool fixable = false;

    // The translated template with its first "{}" filled with the argument.
    std::string text(const std::function<std::string(std::string_view)>& translate) const;
    friend bool operator==(const PdfaFinding&, const PdfaFinding&) = default;
};

std::vector<PdfaFinding> check_pdfa(const cos::Document& doc, PdfaLevel level);

struct DeviceColourUse {
    bool gray = false, rgb = false, cmyk = false;
    bool default_rgb = false, default_cmyk = false;
};

struct PdfaIntent {
    enum class Kind : std::uint8_t { Absent, Components, Unrecognised };
    Kind kind = Kind::Absent;
    std::int64_t components = 0;
};

// One object of the document as the rules walk it.
struct ListedObject {
    cos::ObjectId id;
    cos::ObjectRef object;
};
std::vector<ListedObject> list_objects(const cos::Document& doc);

// A copy of the catalog's dictionary; empty without a catalog.
cos::Dictionary catalog_dictionary(const cos::Document& doc);
// The catalog's metadata stream decoded, invalid UTF-8 replaced.
std::optional<std::string> read_metadata_text(const cos::Document& doc);
DeviceColourUse scan_device_colour(const cos::Document& doc, const std::vector<ListedObject>& objects);
PdfaIntent find_pdfa_intent(const cos::Document& doc);
// The conversion's test: a value that resolves to null, or to a dictionary whose S
// names a forbidden action type.
bool is_forbidden_action(const cos::Document& doc, const cos::Object& value);
// The report's test: S of a forbidden type, and Type Action or no structure element's P and K.
bool is_forbidden_action_dictionary(const cos::Dictionary& dict);

}  // namespace zantorel::preflight
