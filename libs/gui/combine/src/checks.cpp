#include "zantorel/gui/combine/checks.hpp"

#include "zantorel/engine/input_checks.hpp"
#include "zantorel/gui/combine/password_copy.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/render/layout_load.hpp"

namespace zantorel::gui::combine {

namespace {

std::string translated(std::string_view text) { return std::string(i18n::tr(text)); }

std::string cant_be_read(std::string_view e) {
    return i18n::fill_placeholders(i18n::tr("Can't be read: {e}"), {{"e", std::string(e)}});
}

PageSizes page_sizes(const render::DocumentSummary& layout) {
    auto sizes = std::make_shared<std::vector<PageSize>>();
    sizes->reserve(layout.pages.size());
    for (const render::PageGeometry& page : layout.pages) sizes->push_back({page.size[0], page.size[1]});
    return sizes;
}

}  // namespace

std::expected<InputCheck, CheckFailure> check_combine_input(const base::SharedBytes& bytes, const Password& password) {
    const PasswordCopy copy(password);
    const std::optional<std::string>& typed = copy.text();
    const engine::InputAnswer answer = engine::check_input(bytes, typed);
    using Kind = engine::InputAnswer::Kind;
    if (answer.kind == Kind::WrongPassword) return std::unexpected(CheckFailure{});
    auto layout = render::load_page_layout(bytes, typed);
    if (answer.kind == Kind::Error && !layout) return std::unexpected(CheckFailure{answer.error});

    InputCheck check;
    if (layout) {
        check.page_count = layout->pages.size();
        check.pages = page_sizes(*layout);
    } else if (auto counted = engine::count_pages(bytes, typed)) {
        check.page_count = *counted;
    }
    switch (answer.kind) {
        case Kind::CanCombine: break;
        case Kind::NeedsPassword:
            check.status = translated("Password-protected");
            check.lock = InputLock::NeedsPassword;
            break;
        case Kind::PermissionsForbid:
            check.status = typed ? translated("Opened, but its security settings don't allow combining. Enter the "
                                              "permissions password.")
                                 : translated("Its security settings don't allow copying pages");
            check.lock = InputLock::Restricted;
            break;
        case Kind::Error: check.status = cant_be_read(answer.error); break;
        case Kind::WrongPassword: break;
    }
    if (!check.status && (typed || (layout && layout->encrypted)))
        check.warnings.push_back(typed ? translated("Unlocked: the combined file won't be password-protected")
                                       : translated("Protected: the combined file won't keep its security settings"));
    if (layout)
        for (const std::string& note : layout->warnings) check.warnings.push_back(note);
    return check;
}

InputCheck unreadable_input_check(std::string_view e) {
    InputCheck check;
    check.status = cant_be_read(e);
    return check;
}

void apply_check(CombineFile& row, InputCheck check, Password password) {
    row.range.page_count = check.page_count;
    row.pages = std::move(check.pages);
    row.status = std::move(check.status);
    row.lock = check.lock;
    row.password = std::move(password);
    row.warnings.clear();
    if (row.note) row.warnings.push_back(*row.note);
    for (std::string& w : check.warnings) row.warnings.push_back(std::move(w));
    row.generation = next_generation();
    row.range.page_range_cache.reset();
}

}  // namespace zantorel::gui::combine
