#include "zantorel/gui/stamps/stamps.hpp"

#include <algorithm>

#include "zantorel/base/regular_file.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::stamps {

namespace {

std::string too_large(std::string_view file) {
    return i18n::fill_placeholders(i18n::tr("{file} is too large for a stamp (at most {n} MB)"),
                                   {{"file", file}, {"n", std::to_string(kMaxCustomStampBytes / (1024 * 1024))}});
}

}  // namespace

StampFileRead read_stamp_file(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    auto bytes = base::read_regular_file(path, kMaxCustomStampBytes);
    if (bytes) return StampFile{name, base::SharedBytes(std::move(*bytes))};
    if (bytes.error().kind == base::RegularFileError::Kind::TooLarge) return StampFileRefused{too_large(name)};
    return StampFileRefused{i18n::fill_placeholders(i18n::tr("Couldn't read {name}: {e}"),
                                                    {{"name", path.string()}, {"e", bytes.error().message()}})};
}

std::variant<PendingStamp, StampFileRefused> offer_custom_stamp(std::string file, base::SharedBytes data,
                                                                std::span<const CustomStamp> stamps) {
    if (data.size() > kMaxCustomStampBytes) return StampFileRefused{too_large(file)};
    std::uint64_t held = 0;
    for (const CustomStamp& s : stamps) held += s.data.size();
    if (held + data.size() > kMaxCustomStampsTotalBytes)
        return StampFileRefused{i18n::fill_placeholders(
            i18n::tr("Custom stamps may take {n} MB in all; delete a stamp to make room for this one"),
            {{"n", std::to_string(kMaxCustomStampsTotalBytes / (1024 * 1024))}})};
    PendingStamp p;
    const std::size_t dot = file.rfind('.');
    p.name = dot == std::string::npos ? file : file.substr(0, dot);
    p.category = stamps.empty() ? std::string("My stamps") : stamps.back().category;
    p.file = std::move(file);
    p.data = std::move(data);
    return p;
}

bool stamp_dialog_valid(const PendingStamp& pending) {
    return !base::trim_white_space(pending.category).empty() && !base::trim_white_space(pending.name).empty();
}

std::size_t add_custom_stamp(std::vector<CustomStamp>& stamps, PendingStamp pending) {
    stamps.push_back(CustomStamp{std::string(base::trim_white_space(pending.category)), std::string(base::trim_white_space(pending.name)), std::move(pending.file), 0,
                                 std::move(pending.data)});
    return stamps.size() - 1;
}

std::vector<std::string> stamp_categories(std::span<const CustomStamp> stamps) {
    std::vector<std::string> out;
    for (const CustomStamp& s : stamps) out.push_back(s.category);
    std::ranges::sort(out);
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::span<const annot::StampKind> palette_order() {
    using K = annot::StampKind;
    static constexpr std::array<K, annot::kStampKinds> kOrder{
        K::DynApproved, K::DynConfidential, K::DynReceived, K::DynReviewed, K::DynRevised,
        K::Accepted,    K::InitialHere,     K::Rejected,    K::SignHere,    K::Witness,
        K::Approved,    K::Completed,       K::Confidential, K::Draft,      K::Final,
        K::ForComment,  K::ForPublicRelease, K::InformationOnly, K::NotApproved, K::NotForPublicRelease,
        K::PreliminaryResults, K::Void,
    };
    return kOrder;
}

std::string_view group_heading(annot::StampGroup group) {
    switch (group) {
        case annot::StampGroup::Dynamic: return "Dynamic";
        case annot::StampGroup::SignHere: return "Sign Here";
        case annot::StampGroup::Standard: return "Standard Business";
    }
    return "Standard Business";
}

}  // namespace zantorel::gui::stamps
