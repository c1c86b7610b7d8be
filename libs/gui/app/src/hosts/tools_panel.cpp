#include "zantorel/gui/app/hosts/tools_panel.hpp"

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/hosts/comment_panels.hpp"
#include "zantorel/gui/app/hosts/content_editing.hpp"
#include "zantorel/gui/app/hosts/page_tools.hpp"
#include "zantorel/gui/fill_sign/section.hpp"
#include "zantorel/gui/app/hosts/workspace.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui::app {

namespace {

panels::PageTool page_tool(const CanvasTool& tool) {
    switch (tool.kind) {
        case CanvasTool::Kind::EditText: return panels::PageTool::EditObjects;
        case CanvasTool::Kind::AddText: return panels::PageTool::AddText;
        case CanvasTool::Kind::Field: return panels::PageTool::FormField;
        default: return panels::PageTool::Other;
    }
}

// What the other areas draw inside the tool pages.
class AppToolPageBodies final : public panels::ToolPageBodies {
public:
    explicit AppToolPageBodies(App& app) : app_(app) {}

    void measure_page(Context& ctx) override { draw_measure_tool_page(app_, ctx); }

    void stamp_palette(Context& ctx) override { draw_stamp_palette(app_, ctx); }

    // The saved signature and initials, or the buttons that add them.
    std::optional<std::string> sign_yourself(Context& ctx) override {
        return fill_sign::fill_sign_section(ctx, app_.saved_signature, app_.initials, palette_or_light(ctx));
    }

    void added_item_editors(Context& ctx) override { draw_added_item_editors(app_, ctx); }

private:
    App& app_;
};

}  // namespace

panels::ToolsPanelView tools_panel_view(const App& app) {
    panels::ToolsPanelView view;
    if (app.tool_page) view.open_page = *app.tool_page;
    view.show_all = app.tools_show_all;
    view.tool = page_tool(app.canvas_tool);
    view.form_preview = app.form_preview;
    if (const std::optional<engine::DocId> doc = app.active_document()) {
        if (const auto tools = app.page_tools.find(*doc); tools != app.page_tools.end())
            view.selection = &tools->second.objects;
        if (const engine::OpenDocument* open = app.engine.document(*doc)) view.redaction_marks = open->redaction_mark_count();
    }
    return view;
}

void apply_tools_panel_actions(App& app, const panels::ToolsPanelActions& actions) {
    if (actions.drop_unknown_page) app.tool_page.reset();
    if (actions.close_panel) app.dock.settings.docking_left_open = false;
    if (actions.back_to_catalogue) {
        app.tool_page.reset();
        set_mode(app, Mode::All, false);
    }
    if (actions.open_page) choose_tool_page(app, *actions.open_page);
    if (actions.toggle_show_all) app.tools_show_all = !app.tools_show_all;
    if (actions.toggle_form_preview) {
        app.form_preview = !app.form_preview;
        if (app.form_preview) app.canvas_tool = CanvasTool{};
    }
    if (actions.picked) run_tool(app, *actions.picked);
}

panels::ToolsPanelActions draw_tools_panel(App& app, Context& ctx) {
    AppToolPageBodies bodies(app);
    return panels::tools_panel_contents(ctx, tools_panel_view(app), bodies);
}

}  // namespace zantorel::gui::app
