// Signing a document: a PAdES signature (Adobe.PPKLite, ETSI.CAdES.detached, a
// detached CMS SignedData over the byte range) written as an incremental update, in
// an existing empty signature field or a new one on a page, optionally certifying the
// document (DocMDP), with a visible appearance or an invisible one.
//
// Signing works on a copy of the document: the caller's document is never changed,
// and a failure returns nothing. Nothing is fetched from a network: no timestamp
// token, revocation data or DSS is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/geom/matrix.hpp"
#include "zantorel/sign/identity.hpp"
#include "zantorel/sign/signature_graphic.hpp"

namespace zantorel::sign {

// What the visible appearance shows by default: the name and date lines, each after
// its label.
struct AppearanceSwitches {
    bool show_name = true;
    bool show_date = true;
    bool show_reason = false;
    bool show_location = false;
    bool show_subject = false;
    bool show_labels = true;

    friend bool operator==(const AppearanceSwitches&, const AppearanceSwitches&) = default;
};

// The default labels; each stands directly before its value, so it carries its own
// separator (the name's label is a line of its own).
struct AppearanceLabels {
    std::string name = "Digitally signed by";
    std::string subject = "DN: ";
    std::string reason = "Reason: ";
    std::string location = "Location: ";
    std::string date = "Date: ";

    friend bool operator==(const AppearanceLabels&, const AppearanceLabels&) = default;
};

// One signing. Texts are UTF-8.
struct SignOptions {
    // The box of a new field on its page in default user space; none signs invisibly.
    std::optional<geom::Rect> rect;
    std::uint64_t page = 0;  // 0-based page of a new field
    // The fully qualified name of an existing empty signature field to sign; none
    // creates a new field.
    std::optional<std::string> field_name;
    // The new field's name; none takes the first free "Signature{n}".
    std::optional<std::string> new_field_name;
    // A PDF date (D:YYYYMMDDHHmmSS and Z or +HH'mm'): /M, the new modification date
    // and the date line.
    std::string signing_time;
    std::optional<std::string> reason;
    std::optional<std::string> location;
    std::optional<std::string> contact_info;
    bool certify = false;
    std::uint8_t permission = 2;  // DocMDP level, written clamped to 1..3

    bool show_name = AppearanceSwitches{}.show_name;
    bool show_date = AppearanceSwitches{}.show_date;
    bool show_reason = AppearanceSwitches{}.show_reason;
    bool show_location = AppearanceSwitches{}.show_location;
    bool show_subject = AppearanceSwitches{}.show_subject;
    bool show_labels = AppearanceSwitches{}.show_labels;
    std::string name_label = AppearanceLabels{}.name;
    std::string subject_label = AppearanceLabels{}.subject;
    std::string reason_label = AppearanceLabels{}.reason;
    std::string location_label = AppearanceLabels{}.location;
    std::string date_label = AppearanceLabels{}.date;

    std::optional<SignatureGraphic> graphic;

    void set_appearance(const AppearanceSwitches& switches);
    void set_labels(const AppearanceLabels& labels);
};

// The bytes of the signed file: the document's file bytes followed by one update (a
// document that can't take one is written in full, without object streams), with
// the byte range and the CMS patched into the placeholders.
SignResult<base::ByteVec> sign_pdf(const cos::Document& document, const SigningIdentity& identity,
                                   const SignOptions& options);

// --- the signature's placeholders --------------------------------------------------------

// The inside of the /ByteRange array as written before signing.
inline constexpr std::string_view kByteRangePlaceholder = "0 1111111111 2222222222 3333333333";
// Bytes reserved for the CMS beyond the certificates it carries.
inline constexpr std::size_t kReserveMargin = 8192;

struct PlaceholderPositions {
    std::size_t byte_range = 0;      // the offset of the byte-range placeholder text
    std::size_t contents_start = 0;  // the offset of the "<" of the contents placeholder
    std::size_t contents_end = 0;    // the offset just after its ">"

    friend bool operator==(const PlaceholderPositions&, const PlaceholderPositions&) = default;
};

// "0 {} {} {}" with the numbers: the byte range's text.
std::string byte_range_text(std::uint64_t first_length, std::uint64_t second_offset, std::uint64_t second_length);
// The byte-range text, which must occur exactly once in the file, and within its
// signature object the first "<" followed by 2 × reserved "0" digits and ">".
SignResult<PlaceholderPositions> locate_signature_placeholders(base::ByteView file, std::size_t reserved);

// --- the visible appearance -------------------------------------------------------------

// The normal appearance of the signature widget for the box: the graphic (its image
// added to the document), the name in large type and the detail lines, in Helvetica
// with WinAnsiEncoding. A box of at most one point in width or height gives an empty
// appearance. A shown text with a character WinAnsi lacks is refused.
SignResult<cos::Stream> build_signature_appearance(cos::Document& document, const geom::Rect& box,
                                                   std::string_view signer_name, const Certificate& certificate,
                                                   const SignOptions& options);

// The label and the value, or the value alone when labels are off.
std::string signature_line_text(const SignOptions& options, std::string_view label, std::string_view value);

// --- texts -------------------------------------------------------------------------------

// "2024.05.17 14:03:09 +02'00'" of "D:20240517140309+02'00'"; missing fields are "00".
std::string pdf_date_display(std::string_view text);
// A number as appearance content writes it: two decimals (rounded from the exact
// value, ties to even, the sign kept), then trailing zeros and a trailing point
// removed: 12.5, 3, -0.
std::string pdf_number_text(double value);

}  // namespace zantorel::sign
