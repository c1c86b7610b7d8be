// The rows of signing: the digital signature and certification tools, validation, the
// signatures panel, the saved signature and initials, and one row per Fill & Sign tool
// of the catalogue.
#include "rows.hpp"
#include "zantorel/gui/app/documents/validating.hpp"
#include "zantorel/gui/app/hosts/canvas_tools.hpp"
#include "zantorel/gui/app/hosts/signature_creator.hpp"
#include "zantorel/gui/app/hosts/signing.hpp"
#include "zantorel/gui/app/hosts/workspace.hpp"

namespace zantorel::gui::app {

namespace {

using R = const CommandRun&;

void sign_area_tool(App& app, bool certify) {
    CanvasTool tool;
    tool.kind = CanvasTool::Kind::Sign;
    tool.certify = certify;
    app.canvas_tool = tool;
    app.show_toast("Drag to draw the area where the signature should appear.");
}

// Certifying without a visible field: the dialog opens on the current page at once.
void certify_invisibly(App& app) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return;
    sign::SignOpening opening;
    opening.page_index = app.tabs[*app.active_tab].current_page;
    opening.certify = true;
    open_sign_dialog(app, std::move(opening));
}

void revalidate_signatures(App& app) {
    const engine::TrustedList& list = app.engine.trusted_certificates();
    app.engine.set_trusted_certificates(list ? std::vector<engine::Certificate>(*list) : std::vector<engine::Certificate>{});
    revalidate_open_documents(app);
    set_side_panel(app, RightPanel::Signatures);
}

// A Fill & Sign tool: chosen, and the signature dialog asked for when the tool places a
// signature or initials that are not made yet.
void fill_sign_tool(App& app, const CommandRun& run) {
    const std::optional<FillSignTool> kind = fill_sign_tool_from_command(run.command.id);
    if (!kind) return;
    CanvasTool tool;
    tool.kind = CanvasTool::Kind::FillSign;
    tool.fill_sign = *kind;
    app.canvas_tool = tool;
    const bool needs_signature = *kind == FillSignTool::Signature && !app.saved_signature;
    const bool needs_initials = *kind == FillSignTool::Initials && !app.initials;
    if (needs_signature || needs_initials) open_signature_creator(app, run.command.id, needs_initials);
}

}  // namespace

void add_sign_rows(CommandRows& rows) {
    rows.insert(rows.end(), {
        {"sign.digital", [](App& a, R) { sign_area_tool(a, false); }},
        {"sign.certify", [](App& a, R) { sign_area_tool(a, true); }},
        {"sign.certify_invisible", [](App& a, R) { certify_invisibly(a); }},
        {"sign.validate", [](App& a, R) { revalidate_signatures(a); }},
        {"sign.panel", [](App& a, R) { set_side_panel(a, RightPanel::Signatures); }},
        {"sign.fill.signature.remove", [](App& a, R) { a.saved_signature.reset(); }},
        {"sign.fill.initials.remove", [](App& a, R) { a.initials.reset(); }},
        {"sign.fill.signature.change", [](App& a, R r) { open_signature_creator(a, r.command.id, false); }},
        {"sign.fill.initials.change", [](App& a, R r) { open_signature_creator(a, r.command.id, true); }},
    });
    add_family_rows(rows, [](std::string_view id) { return bool(fill_sign_tool_from_command(id)); }, fill_sign_tool);
}

}  // namespace zantorel::gui::app
