#include "tavrin/print/service/cups_print_service.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <memory>
#include <system_error>

#include "service/cups_library.hpp"
#include "service/cups_names.hpp"
#include "service/schema_text.hpp"
#include "tavrin/print/ticket/ticket.hpp"
#include "ticket/schema.hpp"
#include "zantorel/base/desktop_open.hpp"
#include "zantorel/base/fd.hpp"

namespace tavrin::print {

namespace {

namespace st = schema_text;

// Connections are given up after this long without an answer.
constexpr int kConnectMilliseconds = 30000;
constexpr std::size_t kWriteChunk = 1024 * 1024;
// The scheduler's port when the CUPS library is missing.
constexpr int kDefaultIppPort = 631;

// The loaded library. Every operation of the service asks `cups_library()` first and
// answers its error; the helpers below run only after that.
const CupsLibrary& cups() { return *cups_library().value(); }

// The failure of an operation when the CUPS library cannot be loaded.
std::expected<void, ServiceError> require_cups(std::string failure) {
    if (auto library = cups_library(); !library) return std::unexpected(ServiceError{std::move(failure), {library.error()}});
    return {};
}

struct HttpCloser {
    void operator()(http_t* http) const noexcept { cups().httpClose(http); }
};
struct DestFreer {
    void operator()(cups_dest_t* dest) const noexcept { cups().cupsFreeDests(1, dest); }
};
struct DestInfoFreer {
    void operator()(cups_dinfo_t* info) const noexcept { cups().cupsFreeDestInfo(info); }
};
using Http = std::unique_ptr<http_t, HttpCloser>;
using Dest = std::unique_ptr<cups_dest_t, DestFreer>;
using DestInfo = std::unique_ptr<cups_dinfo_t, DestInfoFreer>;

// A list of IPP job options.
class Options {
public:
    Options() = default;
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;
    ~Options() { cups().cupsFreeOptions(count_, list_); }

    void set(const std::string& name, const std::string& value) {
        count_ = cups().cupsAddOption(name.c_str(), value.c_str(), count_, &list_);
    }
    std::optional<std::string> get(const char* name) const {
        const char* value = cups().cupsGetOption(name, count_, list_);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    int count() const { return count_; }
    cups_option_t* list() const { return list_; }

private:
    int count_ = 0;
    cups_option_t* list_ = nullptr;
};

std::string last_error() {
    const char* text = cups().cupsLastErrorString();
    return text && *text ? text : "unknown CUPS error";
}

ServiceError cups_error(std::string text) { return {std::move(text), {last_error()}}; }

bool failed(ipp_status_t status) { return status > IPP_STATUS_OK_EVENTS_COMPLETE; }

Http connect() {
    return Http(cups().httpConnect2(cups().cupsServer(), cups().ippPort(), nullptr, AF_UNSPEC, cups().cupsEncryption(), 1, kConnectMilliseconds,
                             nullptr));
}

// A printer with its connection and its IPP attributes.
struct Printer {
    std::string queue;
    std::string instance;
    std::chrono::steady_clock::time_point opened;
    Http http;
    Dest dest;
    DestInfo info;
};

// How long a thread may reuse the printer it opened last: the steps of one job
// (capabilities, merge, print) follow each other within milliseconds on the job's
// worker and share one connection and one reading of the printer's attributes.
constexpr std::chrono::milliseconds kReuseFor{1000};

std::optional<Printer>& recent_printer() {
    thread_local std::optional<Printer> recent;
    return recent;
}

// The printer of the record: the one this thread opened a moment ago, or a new one.
ServiceResult<Printer> open_printer(const PrinterRecord& record, const char* failure) {
    std::string queue = record.queue, instance = record.instance;
    if (queue.empty()) {
        const std::size_t slash = record.name.find('/');
        queue = record.name.substr(0, slash);
        instance = slash == std::string::npos ? "" : record.name.substr(slash + 1);
    }
    std::optional<Printer>& recent = recent_printer();
    if (recent && recent->queue == queue && recent->instance == instance &&
        std::chrono::steady_clock::now() - recent->opened < kReuseFor) {
        Printer printer = std::move(*recent);
        recent.reset();
        return printer;
    }
    recent.reset();
    if (auto loaded = require_cups(failure); !loaded) return std::unexpected(loaded.error());
    Printer printer;
    printer.queue = queue;
    printer.instance = instance;
    printer.opened = std::chrono::steady_clock::now();
    printer.http = connect();
    if (!printer.http) return std::unexpected(cups_error(failure));
    printer.dest.reset(
        cups().cupsGetNamedDest(printer.http.get(), queue.c_str(), instance.empty() ? nullptr : instance.c_str()));
    if (!printer.dest) return std::unexpected(cups_error(failure));
    printer.info.reset(cups().cupsCopyDestInfo(printer.http.get(), printer.dest.get()));
    if (!printer.info) return std::unexpected(cups_error(failure));
    return printer;
}

// Keeps a printer whose requests all went well for the thread's next step.
void keep_printer(Printer&& printer) { recent_printer() = std::move(printer); }

std::vector<std::string> supported(Printer& printer, const char* attribute) {
    std::vector<std::string> values;
    ipp_attribute_t* a = cups().cupsFindDestSupported(printer.http.get(), printer.dest.get(), printer.info.get(), attribute);
    for (int i = 0; a && i < cups().ippGetCount(a); ++i)
        if (const char* value = cups().ippGetString(a, i, nullptr)) values.emplace_back(value);
    return values;
}

std::optional<std::string> default_value(Printer& printer, const char* attribute) {
    ipp_attribute_t* a = cups().cupsFindDestDefault(printer.http.get(), printer.dest.get(), printer.info.get(), attribute);
    const char* value = a ? cups().ippGetString(a, 0, nullptr) : nullptr;
    return value ? std::optional<std::string>(value) : std::nullopt;
}

bool is_supported(Printer& printer, const char* attribute, const std::string& value) {
    return cups().cupsCheckDestSupported(printer.http.get(), printer.dest.get(), printer.info.get(), attribute,
                                  value.c_str()) != 0;
}

// --- Print Schema names of IPP values ---

struct KeywordValue {
    std::string_view keyword;  // in the keywords namespace
    std::string_view ipp;
};

constexpr std::array<KeywordValue, 2> kCollation{{
    {"Collated", "separate-documents-collated-copies"},
    {"Uncollated", "separate-documents-uncollated-copies"},
}};
constexpr std::array<KeywordValue, 3> kSides{{
    {"OneSided", "one-sided"},
    {"TwoSidedLongEdge", "two-sided-long-edge"},
    {"TwoSidedShortEdge", "two-sided-short-edge"},
}};
constexpr std::array<KeywordValue, 3> kColour{{
    {"Color", "color"},
    {"Monochrome", "monochrome"},
    {"Grayscale", "monochrome"},
}};
constexpr std::array<KeywordValue, 3> kScaling{{
    {"None", "none"},
    {"FitApplicationMediaSizeToPageImageableSize", "fit"},
    {"FitApplicationMediaSizeToPageMediaSize", "fill"},
}};

// The option name of an IPP value: its keyword, else the value in CUPS's namespace.
template <std::size_t N>
std::string option_name(const std::array<KeywordValue, N>& table, std::string_view ipp) {
    for (const KeywordValue& entry : table)
        if (entry.ipp == ipp) return "psk:" + std::string(entry.keyword);
    return "cups:" + std::string(ipp);
}

// The IPP value of an option element.
template <std::size_t N>
std::optional<std::string> option_value(const std::array<KeywordValue, N>& table, xmlNode* option) {
    if (!option) return std::nullopt;
    for (const KeywordValue& entry : table)
        if (has_keyword_name(option, entry.keyword)) return std::string(entry.ipp);
    if (name_namespace(option) == kCupsNamespace) return name_local_part(option);
    return std::nullopt;
}

// --- Capabilities ---

struct Medium {
    cups_size_t size;
    std::string display_name;
};

std::string localized(Printer& printer, cups_size_t& size) {
    const char* name = cups().cupsLocalizeDestMedia(printer.http.get(), printer.dest.get(), printer.info.get(),
                                             CUPS_MEDIA_FLAGS_DEFAULT, &size);
    return name ? name : "";
}

std::vector<Medium> media(Printer& printer) {
    std::vector<Medium> list;
    const int count = cups().cupsGetDestMediaCount(printer.http.get(), printer.dest.get(), printer.info.get(),
                                            CUPS_MEDIA_FLAGS_DEFAULT);
    for (int i = 0; i < count; ++i) {
        Medium medium{};
        if (!cups().cupsGetDestMediaByIndex(printer.http.get(), printer.dest.get(), printer.info.get(), i,
                                     CUPS_MEDIA_FLAGS_DEFAULT, &medium.size))
            continue;
        const std::string_view name = medium.size.media;
        if (std::any_of(list.begin(), list.end(), [&](const Medium& m) { return name == m.size.media; })) continue;
        medium.display_name = localized(printer, medium.size);
        list.push_back(std::move(medium));
    }
    return list;
}

std::uint32_t micrometres(int hundredths_of_mm) { return hundredths_of_mm > 0 ? hundredths_of_mm * 10u : 0u; }

std::string media_option(const Medium& medium) {
    std::string inner;
    if (!medium.display_name.empty()) inner += st::property("psk:DisplayName", st::string(medium.display_name));
    inner += st::scored("psk:MediaSizeWidth", st::integer(micrometres(medium.size.width)));
    inner += st::scored("psk:MediaSizeHeight", st::integer(micrometres(medium.size.length)));
    inner += st::scored("cups:Media", st::string(medium.size.media));
    return st::option(cups_names::media_option_name(medium.size.media), inner);
}

template <std::size_t N>
std::string options_feature(std::string_view feature, const std::array<KeywordValue, N>& table,
                            const std::vector<std::string>& values) {
    std::string options;
    std::vector<std::string> names;
    for (const std::string& value : values) {
        const std::string name = option_name(table, value);
        if (std::find(names.begin(), names.end(), name) != names.end()) continue;
        names.push_back(name);
        options += st::option(name);
    }
    return options.empty() ? std::string() : st::feature(feature, options);
}

// The paper and its printable area: the unprintable margins are left, top, right and
// bottom.
std::string imageable_size(const cups_size_t& size) {
    const std::uint32_t w = micrometres(size.width), h = micrometres(size.length);
    const std::uint32_t left = micrometres(size.left), right = micrometres(size.right);
    const std::uint32_t top = micrometres(size.top), bottom = micrometres(size.bottom);
    std::string inner = st::property("psk:ImageableSizeWidth", st::integer(w)) +
                        st::property("psk:ImageableSizeHeight", st::integer(h));
    if (std::uint64_t{left} + right <= w && std::uint64_t{top} + bottom <= h) {
        const std::string area = st::property("psk:OriginWidth", st::integer(left)) +
                                 st::property("psk:OriginHeight", st::integer(top)) +
                                 st::property("psk:ExtentWidth", st::integer(w - left - right)) +
                                 st::property("psk:ExtentHeight", st::integer(h - top - bottom));
        inner += st::property("psk:ImageableArea", area);
    }
    return " " + st::property("psk:PageImageableSize", inner) + "\n";
}

std::string copies_definition(Printer& printer) {
    ipp_attribute_t* a = cups().cupsFindDestSupported(printer.http.get(), printer.dest.get(), printer.info.get(), "copies");
    if (!a || cups().ippGetValueTag(a) != IPP_TAG_RANGE) return {};
    int upper = 0;
    const int lower = cups().ippGetRange(a, 0, &upper);
    return " " +
           st::element("ParameterDef", "psk:JobCopiesAllDocuments",
                       st::property("psf:MinValue", st::integer(std::max(lower, 1))) +
                           st::property("psf:MaxValue", st::integer(std::max(upper, 1)))) +
           "\n";
}

// --- Tickets ---

// What a ticket asks of CUPS, as IPP values.
struct JobRequest {
    std::uint32_t copies = 1;
    std::optional<std::string> collation;  // multiple-document-handling
    std::optional<std::string> sides;
    std::optional<std::string> colour;   // print-color-mode
    std::optional<std::string> scaling;  // print-scaling
    bool landscape = false;
    std::optional<std::string> media;  // PWG name
    std::optional<std::pair<std::uint32_t, std::uint32_t>> media_size;  // micrometres
};

xmlNode* root_child(xmlDoc* doc, std::string_view local, std::string_view keyword) {
    for (xmlNode* child = xml::first_element_child(xml::root(doc)); child; child = xml::next_element_sibling(child))
        if (is_framework(child, local) && has_keyword_name(child, keyword)) return child;
    return nullptr;
}

std::optional<std::string> cups_media_name(xmlNode* option) {
    xmlNode* property = xml::find_in_subtree(option, [](xmlNode* n) {
        return (is_framework(n, "ScoredProperty") || is_framework(n, "Property")) &&
               has_qualified_name(n, kCupsNamespace, "Media");
    });
    return property ? text_value(property) : std::nullopt;
}

std::expected<JobRequest, std::string> read_job_request(std::string_view ticket) {
    auto doc = xml::parse(ticket);
    if (!doc) return std::unexpected(doc.error());
    JobRequest request;
    if (xmlNode* copies = root_child(doc->get(), "ParameterInit", "JobCopiesAllDocuments"))
        request.copies = std::max<std::uint32_t>(unsigned_value(copies).value_or(1), 1);
    request.collation = option_value(kCollation, first_option(find_feature(doc->get(), "DocumentCollate")));
    request.sides =
        option_value(kSides, first_option(find_feature(doc->get(), "JobDuplexAllDocumentsContiguously")));
    request.colour = option_value(kColour, first_option(find_feature(doc->get(), "PageOutputColor")));
    request.scaling = option_value(kScaling, first_option(find_feature(doc->get(), "PageScaling")));
    xmlNode* orientation = first_option(find_feature(doc->get(), "PageOrientation"));
    request.landscape = orientation && has_keyword_name(orientation, "Landscape");
    if (xmlNode* medium = first_option(find_feature(doc->get(), "PageMediaSize"))) {
        request.media = cups_media_name(medium);
        const auto w = keyword_property_value(medium, PropertyKind::ScoredProperty, "MediaSizeWidth");
        const auto h = keyword_property_value(medium, PropertyKind::ScoredProperty, "MediaSizeHeight");
        if (w && h) request.media_size = std::pair{*w, *h};
    }
    return request;
}

// The printer's medium of that name, or of that size.
std::optional<Medium> find_medium(Printer& printer, const std::optional<std::string>& name,
                                  const std::optional<std::pair<std::uint32_t, std::uint32_t>>& size) {
    Medium medium{};
    bool found = false;
    if (name)
        found = cups().cupsGetDestMediaByName(printer.http.get(), printer.dest.get(), printer.info.get(), name->c_str(),
                                       CUPS_MEDIA_FLAGS_DEFAULT, &medium.size) != 0;
    if (!found && size)
        found = cups().cupsGetDestMediaBySize(printer.http.get(), printer.dest.get(), printer.info.get(),
                                       static_cast<int>(size->first / 10), static_cast<int>(size->second / 10),
                                       CUPS_MEDIA_FLAGS_DEFAULT, &medium.size) != 0;
    if (!found) return std::nullopt;
    medium.display_name = localized(printer, medium.size);
    return medium;
}

std::optional<Medium> default_medium(Printer& printer) {
    Medium medium{};
    if (!cups().cupsGetDestMediaDefault(printer.http.get(), printer.dest.get(), printer.info.get(), CUPS_MEDIA_FLAGS_DEFAULT,
                                 &medium.size))
        return std::nullopt;
    medium.display_name = localized(printer, medium.size);
    return medium;
}

// The copies the printer takes: the request within its range.
std::uint32_t valid_copies(Printer& printer, std::uint32_t copies) {
    ipp_attribute_t* a = cups().cupsFindDestSupported(printer.http.get(), printer.dest.get(), printer.info.get(), "copies");
    if (!a || cups().ippGetValueTag(a) != IPP_TAG_RANGE) return copies;
    int upper = 0;
    const int lower = cups().ippGetRange(a, 0, &upper);
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(copies, std::max(lower, 1), std::max(upper, 1)));
}

// The request's values the printer supports, as job options.
void add_supported(Printer& printer, Options& options, const char* attribute, const std::optional<std::string>& value) {
    if (value && is_supported(printer, attribute, *value)) options.set(attribute, *value);
}

std::string describe_conflicts(int count, cups_option_t* conflicts) {
    std::string text = "these settings can't go together:";
    for (int i = 0; i < count; ++i)
        text += std::string(i ? ", " : " ") + conflicts[i].name + "=" + conflicts[i].value;
    return text;
}

// Applies what resolves the conflicts among the options, if there are any.
std::expected<void, ServiceError> resolve_conflicts(Printer& printer, Options& options) {
    int conflict_count = 0, resolved_count = 0;
    cups_option_t *conflicts = nullptr, *resolved = nullptr;
    const int found = cups().cupsCopyDestConflicts(printer.http.get(), printer.dest.get(), printer.info.get(),
                                            options.count(), options.list(), nullptr, nullptr, &conflict_count,
                                            &conflicts, &resolved_count, &resolved);
    std::expected<void, ServiceError> result;
    if (found < 0) {
        result = std::unexpected(cups_error("Failed to merge print tickets"));
    } else if (found > 0 && resolved_count == 0) {
        result = std::unexpected(
            ServiceError{"Failed to merge print tickets", {describe_conflicts(conflict_count, conflicts)}});
    } else {
        for (int i = 0; i < resolved_count; ++i) options.set(resolved[i].name, resolved[i].value);
    }
    cups().cupsFreeOptions(conflict_count, conflicts);
    cups().cupsFreeOptions(resolved_count, resolved);
    return result;
}

template <std::size_t N>
std::string chosen_feature(std::string_view feature, const std::array<KeywordValue, N>& table,
                           const std::optional<std::string>& value) {
    return value ? st::feature(feature, st::option(option_name(table, *value))) : std::string();
}

// The merged ticket: the values the job will have on this printer.
std::string merged_ticket(Printer& printer, const Options& options, bool landscape) {
    std::string body = " " +
                       st::element("ParameterInit", "psk:JobCopiesAllDocuments",
                                   st::value("integer", options.get("copies").value_or("1"))) +
                       "\n";
    const auto value_or_default = [&](const char* attribute) {
        auto value = options.get(attribute);
        return value ? value : default_value(printer, attribute);
    };
    body += chosen_feature("psk:DocumentCollate", kCollation, value_or_default("multiple-document-handling"));
    body += chosen_feature("psk:JobDuplexAllDocumentsContiguously", kSides, value_or_default("sides"));
    body += chosen_feature("psk:PageOutputColor", kColour, value_or_default("print-color-mode"));
    body += chosen_feature("psk:PageScaling", kScaling, value_or_default("print-scaling"));
    body += st::feature("psk:PageOrientation", st::option(landscape ? "psk:Landscape" : "psk:Portrait"));
    const auto media = options.get("media");
    const auto medium = media ? find_medium(printer, media, std::nullopt) : default_medium(printer);
    if (medium) body += st::feature("psk:PageMediaSize", media_option(*medium));
    return st::document("PrintTicket", body);
}

// The job options of a merged ticket.
void job_options(Printer& printer, const JobRequest& request, Options& options) {
    options.set("copies", std::to_string(request.copies));
    if (request.collation) options.set("multiple-document-handling", *request.collation);
    if (request.sides) options.set("sides", *request.sides);
    if (request.colour) options.set("print-color-mode", *request.colour);
    if (request.scaling) options.set("print-scaling", *request.scaling);
    if (const auto medium = find_medium(printer, request.media, request.media_size))
        options.set("media", medium->size.media);
}

ServiceResult<void> cancel_with(Printer& printer, int job_id, std::string text) {
    ServiceError error = cups_error(std::move(text));
    if (Http http = connect()) cups().cupsCancelDestJob(http.get(), printer.dest.get(), job_id);
    return std::unexpected(std::move(error));
}

ServiceResult<void> send_document(Printer& printer, int job_id, int fd, const std::string& document_name) {
    constexpr const char* kFailed = "Print job failed, was canceled, or timed out";
    if (cups().cupsStartDestDocument(printer.http.get(), printer.dest.get(), printer.info.get(), job_id,
                              document_name.c_str(), CUPS_FORMAT_PDF, 0, nullptr, 1) != HTTP_STATUS_CONTINUE)
        return cancel_with(printer, job_id, kFailed);
    std::vector<char> buffer(kWriteChunk);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ServiceError error{"Failed to open the document", {std::generic_category().message(errno)}};
            cups().cupsFinishDestDocument(printer.http.get(), printer.dest.get(), printer.info.get());
            if (Http http = connect()) cups().cupsCancelDestJob(http.get(), printer.dest.get(), job_id);
            return std::unexpected(std::move(error));
        }
        if (n == 0) break;
        if (cups().cupsWriteRequestData(printer.http.get(), buffer.data(), static_cast<std::size_t>(n)) !=
            HTTP_STATUS_CONTINUE)
            return cancel_with(printer, job_id, kFailed);
    }
    if (failed(cups().cupsFinishDestDocument(printer.http.get(), printer.dest.get(), printer.info.get())))
        return cancel_with(printer, job_id, kFailed);
    return {};
}

std::string percent_encoded(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

// The host and port of the scheduler's web interface.
std::pair<std::string, int> web_interface() {
    if (!cups_library()) return {"localhost", kDefaultIppPort};
    const std::string server = cups().cupsServer() ? cups().cupsServer() : "";
    int port = cups().ippPort();
    if (server.empty() || server.front() == '/') return {"localhost", port};
    std::string host = server;
    const std::size_t colon = server.rfind(':');
    const std::size_t bracket = server.rfind(']');
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        host = server.substr(0, colon);
        const std::string digits = server.substr(colon + 1);
        if (!digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            port = std::stoi(digits);
    }
    return {host, port};
}

// --- Driver settings ---

// The settings the print dialog has rows of its own for, or that the back end sets
// itself: in a PPD the options CUPS maps paper, two-sided and colour onto, and as IPP
// job attributes.
constexpr std::array<std::string_view, 4> kPpdDialogOptions{"PageSize", "PageRegion", "Duplex", "ColorModel"};
constexpr std::array<std::string_view, 10> kIppDialogAttributes{
    "copies",        "sides",       "media",         "media-col",           "print-color-mode",
    "multiple-document-handling", "print-scaling", "page-ranges", "orientation-requested", "number-up"};

constexpr const char* kSettingsFailure = "Failed to read the printer's settings";

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string text_or(const char* text, const char* fallback) { return text && *text ? text : fallback; }

struct PpdCloser {
    void operator()(ppd_file_t* ppd) const noexcept { cups().ppdClose(ppd); }
};
using Ppd = std::unique_ptr<ppd_file_t, PpdCloser>;

// The queue's PPD, read from the scheduler: none when the queue has no PPD.
ServiceResult<std::optional<Ppd>> read_ppd(Printer& printer) {
    char path[1024] = "";
    time_t modified = 0;
    const http_status_t status =
        cups().cupsGetPPD3(printer.http.get(), printer.queue.c_str(), &modified, path, sizeof path);
    if (status == HTTP_STATUS_NOT_FOUND) return std::optional<Ppd>();
    if (status != HTTP_STATUS_OK) return std::unexpected(cups_error(kSettingsFailure));
    Ppd ppd(cups().ppdOpenFile(path));
    ::unlink(path);
    if (!ppd) return std::unexpected(ServiceError{kSettingsFailure, {"the queue's PPD file can't be read"}});
    return std::optional<Ppd>(std::move(ppd));
}

// The options of a PPD group and of its subgroups, with the user's own defaults
// (lpoptions) where they name a choice the option has. A custom value ("Custom") needs
// a form of its own and is not offered.
void add_ppd_options(std::vector<DriverOption>& out, const ppd_group_t& group, const cups_dest_t& dest) {
    for (int i = 0; i < group.num_options; ++i) {
        const ppd_option_t& o = group.options[i];
        if (listed(kPpdDialogOptions, o.keyword)) continue;
        DriverOption option{o.keyword, text_or(o.text, o.keyword), text_or(group.text, group.name), {}, o.defchoice};
        for (int c = 0; c < o.num_choices; ++c)
            if (std::string_view(o.choices[c].choice) != "Custom")
                option.choices.emplace_back(o.choices[c].choice, text_or(o.choices[c].text, o.choices[c].choice));
        if (option.choices.empty()) continue;
        if (const char* mine = cups().cupsGetOption(o.keyword, dest.num_options, dest.options))
            if (std::any_of(option.choices.begin(), option.choices.end(), [&](const auto& c) { return c.first == mine; }))
                option.default_value = mine;
        out.push_back(std::move(option));
    }
    for (int i = 0; i < group.num_subgroups; ++i) add_ppd_options(out, group.subgroups[i], dest);
}

// One value of an IPP attribute as a job option takes it: keywords and names as they
// are, enumerations and integers as numbers; empty for other kinds.
std::string ipp_value(ipp_attribute_t* a, int index) {
    switch (cups().ippGetValueTag(a)) {
        case IPP_TAG_KEYWORD:
        case IPP_TAG_NAME:
        case IPP_TAG_NAMELANG: {
            const char* text = cups().ippGetString(a, index, nullptr);
            return text ? text : "";
        }
        case IPP_TAG_ENUM:
        case IPP_TAG_INTEGER: return std::to_string(cups().ippGetInteger(a, index));
        default: return {};
    }
}

// The label of an attribute's value: CUPS's text for it, else an enumeration's name.
std::string ipp_value_label(Printer& printer, const std::string& attribute, ipp_attribute_t* a, int index,
                            const std::string& value) {
    const char* text = cups().cupsLocalizeDestValue(printer.http.get(), printer.dest.get(), printer.info.get(),
                                                    attribute.c_str(), value.c_str());
    if (text && value != text) return text;
    if (cups().ippGetValueTag(a) == IPP_TAG_ENUM)
        if (const char* name = cups().ippEnumString(attribute.c_str(), cups().ippGetInteger(a, index))) return name;
    return value;
}

// The job attributes the printer takes ("job-creation-attributes") beyond the dialog's
// rows, whose supported values are choices: each with its default.
std::vector<DriverOption> ipp_options(Printer& printer) {
    std::vector<DriverOption> out;
    for (const std::string& name : supported(printer, "job-creation-attributes")) {
        if (listed(kIppDialogAttributes, name)) continue;
        ipp_attribute_t* a =
            cups().cupsFindDestSupported(printer.http.get(), printer.dest.get(), printer.info.get(), name.c_str());
        if (!a) continue;
        const char* label = cups().cupsLocalizeDestOption(printer.http.get(), printer.dest.get(), printer.info.get(),
                                                          name.c_str());
        DriverOption option{name, text_or(label, name.c_str()), "", {}, ""};
        for (int i = 0; i < cups().ippGetCount(a); ++i) {
            std::string value = ipp_value(a, i);
            if (value.empty()) continue;
            option.choices.emplace_back(value, ipp_value_label(printer, name, a, i, value));
        }
        if (option.choices.size() < 2) continue;  // nothing to choose
        if (ipp_attribute_t* d =
                cups().cupsFindDestDefault(printer.http.get(), printer.dest.get(), printer.info.get(), name.c_str()))
            option.default_value = ipp_value(d, 0);
        if (option.default_value.empty()) option.default_value = option.choices.front().first;
        out.push_back(std::move(option));
    }
    return out;
}

}  // namespace

ServiceResult<std::vector<PrinterRecord>> CupsPrintService::enumerate_printers() {
    // The scheduler's queues and the user's lpoptions instances, without looking for
    // printers on the network: masking out discovered printers keeps CUPS from
    // browsing DNS-SD at all.
    if (auto loaded = require_cups("Failed to enumerate printers"); !loaded) return std::unexpected(loaded.error());
    std::vector<PrinterRecord> printers;
    const auto add = [](void* list, unsigned, cups_dest_t* dest) -> int {
        PrinterRecord record;
        record.queue = dest->name ? dest->name : "";
        record.instance = dest->instance ? dest->instance : "";
        record.name = record.instance.empty() ? record.queue : record.queue + "/" + record.instance;
        static_cast<std::vector<PrinterRecord>*>(list)->push_back(std::move(record));
        return 1;
    };
    cups().cupsEnumDests(CUPS_DEST_FLAGS_NONE, 0, nullptr, 0, CUPS_PRINTER_DISCOVERED, add, &printers);
    const ipp_status_t status = cups().cupsLastError();
    // A scheduler without queues answers "not found".
    if (printers.empty() && failed(status) && status != IPP_STATUS_ERROR_NOT_FOUND)
        return std::unexpected(cups_error("Failed to enumerate printers"));
    return printers;
}

ServiceResult<std::string> CupsPrintService::default_printer() {
    if (auto loaded = require_cups("There is no default printer"); !loaded) return std::unexpected(loaded.error());
    Dest dest(cups().cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
    if (!dest) return std::unexpected(cups_error("There is no default printer"));
    std::string name = dest->name ? dest->name : "";
    if (dest->instance && *dest->instance) name += "/" + std::string(dest->instance);
    return name;
}

ServiceResult<std::string> CupsPrintService::print_capabilities(const PrinterRecord& record,
                                                                std::optional<std::string_view> ticket) {
    std::optional<JobRequest> request;
    if (ticket) {
        auto read = read_job_request(*ticket);
        if (!read) return std::unexpected(ServiceError{"Cannot get print capabilities", {read.error()}});
        request = std::move(*read);
    }
    auto printer = open_printer(record, "Failed to open print ticket provider");
    if (!printer) return std::unexpected(printer.error());

    const std::vector<Medium> list = media(*printer);
    std::string options;
    for (const Medium& medium : list) options += media_option(medium);
    std::string body = options.empty() ? std::string() : st::feature("psk:PageMediaSize", options);
    body += st::feature("psk:PageOrientation", st::option("psk:Portrait") + st::option("psk:Landscape"));
    body += copies_definition(*printer);
    body += options_feature("psk:DocumentCollate", kCollation, supported(*printer, "multiple-document-handling"));
    body += options_feature("psk:JobDuplexAllDocumentsContiguously", kSides, supported(*printer, "sides"));
    body += options_feature("psk:PageOutputColor", kColour, supported(*printer, "print-color-mode"));
    body += options_feature("psk:PageScaling", kScaling, supported(*printer, "print-scaling"));

    std::optional<Medium> imageable;
    if (request) imageable = find_medium(*printer, request->media, request->media_size);
    if (!imageable) imageable = default_medium(*printer);
    if (imageable) body += imageable_size(imageable->size);
    keep_printer(std::move(*printer));
    return st::document("PrintCapabilities", body);
}

ServiceResult<std::string> CupsPrintService::merge_and_validate(const PrinterRecord& record,
                                                                std::string_view ticket) {
    auto request = read_job_request(ticket);
    if (!request) return std::unexpected(ServiceError{"Failed to merge print tickets", {request.error()}});
    auto printer = open_printer(record, "Failed to open print ticket provider");
    if (!printer) return std::unexpected(printer.error());

    Options options;
    options.set("copies", std::to_string(valid_copies(*printer, request->copies)));
    add_supported(*printer, options, "multiple-document-handling", request->collation);
    add_supported(*printer, options, "sides", request->sides);
    add_supported(*printer, options, "print-color-mode", request->colour);
    add_supported(*printer, options, "print-scaling", request->scaling);
    if (const auto medium = find_medium(*printer, request->media, request->media_size))
        add_supported(*printer, options, "media", std::string(medium->size.media));
    if (auto resolved = resolve_conflicts(*printer, options); !resolved) return std::unexpected(resolved.error());
    std::string merged = merged_ticket(*printer, options, request->landscape);
    keep_printer(std::move(*printer));
    return merged;
}

ServiceResult<void> CupsPrintService::print_file(const PrinterRecord& record, const std::filesystem::path& path,
                                                 std::string_view ticket, std::string_view job_name,
                                                 std::span<const std::pair<std::string, std::string>> driver_options) {
    if (path.empty() || !path.is_absolute()) return std::unexpected(ServiceError{"Invalid path", {}});
    zantorel::base::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return std::unexpected(ServiceError{"Failed to open the document", {std::generic_category().message(errno)}});
    auto request = read_job_request(ticket);
    if (!request) return std::unexpected(ServiceError{"Failed to start job", {"Print Ticker Error", request.error()}});
    auto printer = open_printer(record, "Failed to open printer");
    if (!printer) return std::unexpected(printer.error());

    Options options;
    job_options(*printer, *request, options);
    for (const auto& [key, value] : driver_options)
        if (!key.empty() && !options.get(key.c_str())) options.set(key, value);
    const std::string document_name = path.filename().string();
    const std::string title = job_name.empty() ? document_name : std::string(job_name);
    int job_id = 0;
    if (failed(cups().cupsCreateDestJob(printer->http.get(), printer->dest.get(), printer->info.get(), &job_id,
                                 title.c_str(), options.count(), options.list())) ||
        job_id <= 0)
        return std::unexpected(cups_error("Failed to start job"));
    return send_document(*printer, job_id, fd.get(), document_name);
}

std::expected<void, std::string> CupsPrintService::open_preferences(std::string_view printer_name) {
    if (auto library = cups_library(); !library) return std::unexpected(library.error());
    return zantorel::base::open_with_desktop(printer_preferences_url(printer_name));
}

std::string printer_preferences_url(std::string_view printer_name) {
    const auto [host, port] = web_interface();
    const std::string_view queue = printer_name.substr(0, printer_name.find('/'));
    return "http://" + host + ":" + std::to_string(port) + "/printers/" + percent_encoded(queue) +
           "?op=set-printer-options";
}

ServiceResult<std::vector<DriverOption>> CupsPrintService::driver_options(const PrinterRecord& record) {
    auto printer = open_printer(record, kSettingsFailure);
    if (!printer) return std::unexpected(printer.error());
    auto ppd = read_ppd(*printer);
    if (!ppd) return std::unexpected(ppd.error());
    std::vector<DriverOption> options;
    if (*ppd) {
        for (int i = 0; i < (**ppd)->num_groups; ++i) add_ppd_options(options, (**ppd)->groups[i], *printer->dest);
    } else {
        options = ipp_options(*printer);
    }
    keep_printer(std::move(*printer));
    return options;
}

PrintService& system_print_service() {
    static CupsPrintService service;
    return service;
}

}  // namespace tavrin::print
