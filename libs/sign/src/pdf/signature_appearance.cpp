// The visible appearance of a signature widget: an optional picture in the left
// column (or the signer's name in large type), and a column of detail lines that
// shrink until they fit, all in Helvetica with WinAnsiEncoding.
#include <algorithm>

#include "zantorel/content/content.hpp"
#include "zantorel/fonts/standard_text.hpp"
#include "zantorel/sign/signing.hpp"

namespace zantorel::sign {

namespace {

constexpr std::string_view kFontResource = "Helv";

constexpr double kMarginShare = 0.06;
constexpr double kMinMargin = 1;
constexpr double kMaxMargin = 6;
constexpr double kNameHeightShare = 0.4;
constexpr double kMaxNameSize = 36;
constexpr double kMinNameSize = 4;
constexpr double kNameLineStep = 1.1;
constexpr double kNameBaseline = 0.85;
constexpr double kMaxDetailSize = 12;
constexpr double kDetailLineStep = 1.15;
constexpr double kDetailShrink = 0.9;
constexpr double kMinDetailSize = 3;
constexpr double kDetailBaseline = 0.9;
constexpr double kMinNameMeasure = 0.01;

// A text the appearance shows, with the words that name it in a refusal.
struct ShownText {
    bool shown = false;
    const std::string* text = nullptr;
    std::string_view words;
};

SignResult<void> check_win_ansi(const std::vector<ShownText>& texts) {
    for (const ShownText& item : texts) {
        if (!item.shown || !item.text) continue;
        const auto bad = fonts::first_non_win_ansi_char(*item.text);
        if (!bad) continue;
        const std::string where = std::string(item.words) + " of the visible signature";
        return std::unexpected(SignError::not_supported(fonts::standard_font_char_error(where, *bad) +
                                                        "; sign without a visible appearance, or leave " +
                                                        std::string(item.words) + " out of it"));
    }
    return {};
}

bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

std::vector<std::string> detail_lines(const SignOptions& options, std::string_view signer_name,
                                      const std::string& subject) {
    std::vector<std::string> lines;
    if (options.show_name) {
        if (options.show_labels) lines.push_back(options.name_label);
        lines.emplace_back(signer_name);
    }
    if (options.show_subject) lines.push_back(signature_line_text(options, options.subject_label, subject));
    if (options.show_reason && present(options.reason))
        lines.push_back(signature_line_text(options, options.reason_label, *options.reason));
    if (options.show_location && present(options.location))
        lines.push_back(signature_line_text(options, options.location_label, *options.location));
    if (options.show_date)
        lines.push_back(signature_line_text(options, options.date_label, pdf_date_display(options.signing_time)));
    std::erase_if(lines, [](const std::string& line) { return line.empty(); });
    return lines;
}

void put_text_line(std::string& out, double size, double x, double y, std::string_view line) {
    out += "/" + std::string(kFontResource) + " " + pdf_number_text(size) + " Tf 1 0 0 1 " + pdf_number_text(x) + " " +
           pdf_number_text(y) + " Tm ";
    const base::ByteVec literal = content::content_literal_string(fonts::encode_win_ansi(line));
    out += base::as_chars(literal);
    out += " Tj\n";
}

std::vector<std::string> wrapped(const std::vector<std::string>& lines, double size, double width) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        for (std::string& part : fonts::wrap_standard_font_text(line, size, width)) out.push_back(std::move(part));
    return out;
}

// The columns of a visible box: the picture or large name takes the left `left`
// points, the details start at `details_x`.
struct Columns {
    double left = 0;
    double details_x = 0;
};

Columns columns_of(const SignOptions& options, bool has_details, double w, double margin) {
    if (options.graphic) return has_details ? Columns{0.5 * w, 0.5 * w + margin} : Columns{w, margin};
    if (options.show_name) return {0.5 * w, 0.5 * w + margin};
    return {0, margin};
}

void put_large_name(std::string& out, std::string_view name, double left, double h, double margin) {
    const double measure = std::max(left - 2 * margin, 1.0);
    double size = measure / std::max(fonts::helvetica_text_width(name, 1), kMinNameMeasure);
    size = std::max(std::min({size, kNameHeightShare * h, kMaxNameSize}), kMinNameSize);
    const std::vector<std::string> lines = fonts::wrap_standard_font_text(name, size, measure);
    double y = (static_cast<double>(lines.size()) * kNameLineStep * size + h) * 0.5 - kNameBaseline * size;
    for (const std::string& line : lines) {
        put_text_line(out, size, margin, y, line);
        y -= kNameLineStep * size;
    }
}

void put_details(std::string& out, const std::vector<std::string>& details, double x, double width, double h,
                 double margin) {
    double size = std::min(h / (static_cast<double>(std::max<std::size_t>(details.size(), 1)) * kDetailLineStep),
                           kMaxDetailSize);
    std::vector<std::string> lines = wrapped(details, size, width);
    while (h - 2 * margin < static_cast<double>(lines.size()) * size * kDetailLineStep && size > kMinDetailSize) {
        size *= kDetailShrink;
        lines = wrapped(details, size, width);
    }
    double y = h - margin - kDetailBaseline * size;
    for (const std::string& line : lines) {
        put_text_line(out, size, x, y, line);
        y -= kDetailLineStep * size;
    }
}

cos::Dictionary helvetica_resources(std::optional<cos::ObjectId> image) {
    cos::Dictionary fonts;
    fonts.set(std::string(kFontResource), fonts::standard_font_dict("Helvetica"));
    cos::Dictionary resources;
    resources.set("Font", cos::Object::from_dictionary(std::move(fonts)));
    if (image) {
        cos::Dictionary xobjects;
        xobjects.set(std::string(kGraphicImageName), cos::Object::reference(*image));
        resources.set("XObject", cos::Object::from_dictionary(std::move(xobjects)));
    }
    return resources;
}

cos::Stream appearance_stream(double w, double h, std::optional<cos::ObjectId> image, std::string_view content) {
    cos::Dictionary dictionary;
    dictionary.set("Type", cos::Object::name("XObject"));
    dictionary.set("Subtype", cos::Object::name("Form"));
    dictionary.set("BBox", cos::Object::array({cos::Object::real(0), cos::Object::real(0), cos::Object::real(w),
                                               cos::Object::real(h)}));
    dictionary.set("Resources", cos::Object::from_dictionary(helvetica_resources(image)));
    return cos::Stream::new_flate(std::move(dictionary), base::as_bytes(content));
}

}  // namespace

std::string signature_line_text(const SignOptions& options, std::string_view label, std::string_view value) {
    if (!options.show_labels) return std::string(value);
    return std::string(label) + std::string(value);
}

SignResult<cos::Stream> build_signature_appearance(cos::Document& document, const geom::Rect& box,
                                                   std::string_view signer_name, const Certificate& certificate,
                                                   const SignOptions& options) {
    const double w = std::max(box.x1 - box.x0, 0.0);
    const double h = std::max(box.y1 - box.y0, 0.0);
    const bool visible = w > 1 && h > 1;
    const std::string subject = certificate.subject.full_text();
    const std::string name(signer_name);
    if (visible) {
        auto checked = check_win_ansi({{options.show_name, &name, "the signer's name"},
                                       {options.show_subject, &subject, "the certificate's subject"},
                                       {options.show_reason, options.reason ? &*options.reason : nullptr, "the reason"},
                                       {options.show_location, options.location ? &*options.location : nullptr,
                                        "the location"}});
        if (!checked) return std::unexpected(checked.error());
    }
    const std::vector<std::string> details = detail_lines(options, signer_name, subject);
    if (!visible) return appearance_stream(w, h, std::nullopt, {});

    const double margin = std::min(std::max(kMarginShare * h, kMinMargin), kMaxMargin);
    const Columns columns = columns_of(options, !details.empty(), w, margin);
    const double detail_width = std::max(w - columns.details_x - margin, 1.0);
    std::string content;
    std::optional<cos::ObjectId> image;
    if (options.graphic) {
        const GraphicBox area{margin, margin, std::max(columns.left - 2 * margin, 0.0), std::max(h - 2 * margin, 0.0)};
        auto graphic = signature_graphic_content(document, *options.graphic, area);
        if (!graphic) return std::unexpected(graphic.error());
        content = std::move(graphic->content);
        image = graphic->image;
    }
    content += "BT\n0 g\n";
    if (!options.graphic && options.show_name) put_large_name(content, signer_name, columns.left, h, margin);
    put_details(content, details, columns.details_x, detail_width, h, margin);
    content += "ET\n";
    return appearance_stream(w, h, image, content);
}

void SignOptions::set_appearance(const AppearanceSwitches& switches) {
    show_name = switches.show_name;
    show_date = switches.show_date;
    show_reason = switches.show_reason;
    show_location = switches.show_location;
    show_subject = switches.show_subject;
    show_labels = switches.show_labels;
}

void SignOptions::set_labels(const AppearanceLabels& labels) {
    name_label = labels.name;
    subject_label = labels.subject;
    reason_label = labels.reason;
    location_label = labels.location;
    date_label = labels.date;
}

}  // namespace zantorel::sign
