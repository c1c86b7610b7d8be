// Link targets: the checks every web or e-mail address and every file link of a
// document passes before the interface opens anything, the host description of the
// link prompt with its mixed-alphabet verdict, and the Help menu's web links.
//
// Everything here runs on the caller's thread and keeps no state between calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/base/bytes.hpp"

namespace zantorel::engine {

// ---- web and e-mail addresses ----

// Why an address is refused. message() is a lower-case phrase without a final period,
// for the caller's own sentence.
struct LinkProblem {
    enum class Kind : std::uint8_t { Empty, TooLong, HiddenCharacters, Incomplete, Scheme, AttachesFile, EncodedText };
    Kind kind = Kind::Incomplete;
    std::size_t length = 0;  // TooLong: the count of characters
    std::string scheme;      // Scheme: lower case, without the colon

    static LinkProblem too_long(std::size_t characters) { return {Kind::TooLong, characters, {}}; }
    static LinkProblem other_scheme(std::string lowered) { return {Kind::Scheme, 0, std::move(lowered)}; }
    std::string message() const;
    friend bool operator==(const LinkProblem&, const LinkProblem&) = default;
};

inline constexpr std::size_t kMaxAddressCharacters = 2048;

// The address without surrounding white space when it may be opened: an http, https or
// mailto address, complete, without hidden characters, and for mailto without file
// requests or encoded instructions. The text is never repaired or normalised.
std::expected<std::string, LinkProblem> check_web_address(std::string_view address);

// A hidden character: white space other than the space, a control character, a
// zero-width, directional or invisible formatting character, or the byte-order mark.
bool has_hidden_characters(std::string_view text);
// Every character is an ASCII letter or digit, "+", "-" or "." (true for an empty run).
bool is_scheme_tail(std::string_view text);

// The text after "mailto:", checked as written and after each of up to eight
// percent-decodings.
std::optional<LinkProblem> check_mail_text(std::string_view text);
// One check of mail text: encoded words, backslash escapes, attach/insert parameters.
std::optional<LinkProblem> mail_text_problem(std::string_view text);

// The parts before and after the first ":".
struct ColonSplit {
    std::string_view before;
    std::string_view after;
};
std::optional<ColonSplit> split_at_colon(std::string_view text);
bool authority_has_no_space(const std::optional<std::string_view>& authority);

// ---- the host of a web address ----

struct LinkHost {
    std::string host;            // ASCII form: "xn--" labels, dotted IPv4, bracketed IPv6
    bool international = false;  // some label begins with "xn--"
    bool mixed_scripts = false;  // some label mixes scripts beyond what is usual
    friend bool operator==(const LinkHost&, const LinkHost&) = default;
};

// The host of an http or https address as the prompt shows it, or nothing when the
// address has no usable host.
std::optional<LinkHost> describe_link_host(std::string_view address);
// The authority of an http or https address: after "//" up to "/", "?", "#" or "\".
std::optional<std::string_view> web_authority(std::string_view address);
// The host part of that authority as written (after the last "@", before the port).
std::optional<std::string_view> raw_link_host(std::string_view address);

// One element of an augmented script set: a script by its Unicode script code, or one
// of the combined sets Jpan (Han, Hiragana, Katakana), Kore (Han, Hangul) and Hanb
// (Han, Bopomofo).
struct AugmentedScript {
    enum class Kind : std::uint16_t { Script = 0, Jpan = 1, Kore = 2, Hanb = 3 };
    Kind kind = Kind::Script;
    std::uint16_t script = 0;  // Script only

    static constexpr std::uint16_t kCommon = 0, kInherited = 1, kBopomofo = 5, kHan = 17, kHangul = 18,
                                   kHiragana = 20, kKatakana = 22, kLatin = 25;
    static constexpr AugmentedScript of(std::uint16_t code) { return {Kind::Script, code}; }
    static constexpr AugmentedScript combined(Kind kind) { return {kind, 0}; }
    friend constexpr bool operator==(const AugmentedScript& a, const AugmentedScript& b) {
        return a.kind == b.kind && (a.kind != Kind::Script || a.script == b.script);
    }
};
// A set of scripts; "all scripts" is the absence of a set.
using ScriptSet = std::vector<AugmentedScript>;

std::optional<ScriptSet> augmented_scripts(char32_t c);
// Moves `pos` past characters of all scripts and returns the set of the next character
// that has one (leaving `pos` after it), or nothing at the end.
std::optional<ScriptSet> next_augmented_scripts(std::u32string_view text, std::size_t& pos);
// The intersection of the sets of the text's characters, in the order of the first set;
// nothing when every character belongs to all scripts.
std::optional<ScriptSet> resolved_scripts(std::string_view text);
// The same, also skipping the characters whose set holds `skip`.
std::optional<ScriptSet> resolved_scripts_without(std::string_view text, AugmentedScript skip);
// An ASCII host with "xn--" labels mixes scripts: it cannot be turned into Unicode, or
// one of its labels fails the Highly Restrictive level.
bool host_mixes_scripts(std::string_view ascii_host);
// One domain label in Unicode passes the Highly Restrictive level of mixing scripts.
bool label_is_highly_restrictive(std::string_view label);

// ---- Help menu links ----

// The edition's web addresses, set when the program is built. An empty address is one
// this edition does not have: the link to it is not offered.
struct EditionAddresses {
    std::string_view support_chat;  // the reseller's support chat
    std::string_view edition_page;  // the edition's web page
    std::string_view source;        // where the source of this build is offered
    std::string_view reseller;      // the reseller's website
    std::string_view releases;      // the page on the update host that lists the releases
};
const EditionAddresses& edition_addresses() noexcept;

struct HelpLink {
    std::string_view command;
    std::string_view title;
    std::string_view address;
    std::string_view icon;
};
// One of the four Help links, whether or not the edition has its address.
bool is_help_link_command(std::string_view command);
// The link of the id with its address, or none when the id is no Help link or the
// edition has no address for it.
std::optional<HelpLink> help_link(std::string_view command, const EditionAddresses& addresses);
std::optional<HelpLink> help_link(std::string_view command);
// Whether menus and the palette offer the command: every command but a Help link whose
// address this edition does not have.
bool offered_by_edition(std::string_view command);

// ---- file links ----

struct FileLinkError {
    enum class Kind : std::uint8_t {
        Empty,
        TooLong,
        HiddenCharacters,
        NotLocal,
        NeedsSourcePath,
        NotPdf,
        NotRegularFile,
        TooLarge,
        Unreadable,
    };
    Kind kind = Kind::Empty;
    std::string text;  // Unreadable: the system's message

    std::string message() const;
    friend bool operator==(const FileLinkError&, const FileLinkError&) = default;
};

inline constexpr std::size_t kMaxFileLinkBytes = 4096;
inline constexpr std::uint64_t kMaxLinkedFileBytes = 1'073'741'824;

// The local path a file link names: an absolute reference as it is, a relative one
// joined to the folder of `source` (the document holding the link). References use
// Windows rules: "\" and "/" both separate folders, drive letters are recognised.
std::expected<std::filesystem::path, FileLinkError> resolve_file_link(
    const std::optional<std::filesystem::path>& source, std::string_view reference);
// The reference is absolute by Windows rules: a drive letter followed by a separator,
// or a network, device or verbatim prefix. A single leading separator is not absolute.
bool is_absolute_file_spec(std::string_view reference);
// The bytes of a linked PDF: a regular file named *.pdf of at most 1 GiB.
std::expected<base::ByteVec, FileLinkError> read_linked_file(const std::filesystem::path& path);

}  // namespace zantorel::engine
