#include <algorithm>
#include <array>
#include <string>

#include <imgui.h>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/optimize/dialogs.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/dialog_controls.hpp"
#include "zantorel/gui/widgets/labels.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"
#include "zantorel/gui/widgets/themed_choices.hpp"

namespace zantorel::gui::optimize {

namespace {

using engine::HiddenInfoCategory;

constexpr double kMinPpi = 9, kMaxPpi = 2400;
// Wide enough for a downsampling row.
constexpr float kDialogWidth = 600;

std::string tr_text(std::string_view english) { return std::string(i18n::tr(english)); }

void heading(Context& ctx, std::string_view text, float size) {
    painted_label(ctx, text, semibold_font(size), colour(palette_or_light(ctx), Swatch::Text));
}

// A check box drawn by the toolkit and described; true when it was toggled.
bool check_box(Context& ctx, std::string_view label, bool& value, bool enabled = true) {
    const std::string shown(label);
    ImGui::BeginDisabled(!enabled);
    const bool changed = themed_checkbox(ctx, shown.c_str(), value);
    ImGui::EndDisabled();
    report_widget(ctx, last_item_response(enabled), WidgetRole::Checkbox, label, value);
    return changed && enabled;
}

// A resolution field, described as "{group}-{field}" ("color-target").
void ppi_field(Context& ctx, std::string_view group, std::string_view field, double& value, bool enabled) {
    const std::string label = std::string(group) + "-" + std::string(field);
    const std::string toolkit_id = "##" + label;
    ImGui::SameLine();
    ImGui::SetNextItemWidth(90);
    ImGui::BeginDisabled(!enabled);
    ImGui::DragScalar(toolkit_id.c_str(), ImGuiDataType_Double, &value, 1.0f, &kMinPpi, &kMaxPpi, "%.0f ppi",
                      ImGuiSliderFlags_AlwaysClamp);
    ImGui::EndDisabled();
    report_last_item(ctx, WidgetRole::Slider, label, enabled, std::nullopt, value);
}

std::string_view compression_label(ImageCompression compression) {
    switch (compression) {
        case ImageCompression::Jpeg: return "JPEG";
        case ImageCompression::Zip: return i18n::tr("ZIP");
        case ImageCompression::RetainExisting: return i18n::tr("Retain existing");
    }
    return "JPEG";
}

void compression_row(Context& ctx, std::string_view id, ImageGroupOptions& group) {
    static constexpr std::array<ImageCompression, 3> kChoices{ImageCompression::Jpeg, ImageCompression::Zip,
                                                              ImageCompression::RetainExisting};
    toolkit_label(ctx, tr_text("Compression"));
    ImGui::SameLine();
    std::vector<std::string> entries;
    std::optional<std::size_t> current;
    for (std::size_t i = 0; i < kChoices.size(); ++i) {
        entries.emplace_back(compression_label(kChoices[i]));
        if (kChoices[i] == group.compression) current = i;
    }
    const std::string combo = std::string(id) + "-compression";
    if (auto picked = text_combo(ctx, combo, compression_label(group.compression), entries, current, 150))
        choose_compression(group, kChoices[*picked]);
    if (group.compression != ImageCompression::Jpeg) return;
    ImGui::SameLine();
    toolkit_label(ctx, tr_text("Quality"));
    ImGui::SameLine();
    std::vector<std::string> names;
    std::optional<std::size_t> exact;
    const auto presets = quality_presets();
    for (std::size_t i = 0; i < presets.size(); ++i) {
        names.push_back(tr_text(presets[i].name));
        if (presets[i].quality == group.quality) exact = i;
    }
    const std::string quality = std::string(id) + "-quality";
    if (auto picked = text_combo(ctx, quality, tr_text(nearest_quality_preset(group.quality).name), names, exact, 120))
        group.quality = presets[*picked].quality;
}

void discard_category_checkbox(Context& ctx, std::string_view label, OptimizeDialogState& state,
                               HiddenInfoCategory category) {
    bool ticked = discards(state.discard, category);
    if (check_box(ctx, tr_text(label), ticked)) set_discard(state.discard, category, ticked);
}

void option_checkbox(Context& ctx, std::string_view label, bool& value) { check_box(ctx, tr_text(label), value); }

void images_tab(Context& ctx, OptimizeDialogState& state) {
    optimize_image_group(ctx, "color", "Color Images", state.options.color_images);
    optimize_image_group(ctx, "gray", "Grayscale Images", state.options.gray_images);
    wrapped_label(i18n::tr("Each image is measured where pages draw it; an image is replaced only if the result is "
                           "smaller."),
                  colour(palette_or_light(ctx), Swatch::TextSecondary));
    report_last_item(ctx, WidgetRole::Label,
                     i18n::tr("Each image is measured where pages draw it; an image is replaced only if the result "
                              "is smaller."));
}

void discard_objects_tab(Context& ctx, OptimizeDialogState& state) {
    OptimizeOptions& o = state.options;
    discard_category_checkbox(ctx, "Discard all links, actions and JavaScript", state,
                              HiddenInfoCategory::LinksActionsScripts);
    option_checkbox(ctx, "Discard alternate images", o.discard_alternates);
    option_checkbox(ctx, "Discard embedded page thumbnails", o.discard_thumbnails);
    option_checkbox(ctx, "Discard document tags", o.discard_tags);
    option_checkbox(ctx, "Discard embedded print settings", o.discard_print_settings);
    discard_category_checkbox(ctx, "Discard bookmarks", state, HiddenInfoCategory::Bookmarks);
    discard_category_checkbox(ctx, "Flatten form fields", state, HiddenInfoCategory::FormFields);
    discard_category_checkbox(ctx, "Discard hidden layer content", state, HiddenInfoCategory::HiddenLayers);
}

void discard_user_data_tab(Context& ctx, OptimizeDialogState& state) {
    discard_category_checkbox(ctx, "Discard all comments, forms and multimedia", state, HiddenInfoCategory::CommentsAndMarkups);
    discard_category_checkbox(ctx, "Discard document information and metadata", state, HiddenInfoCategory::Metadata);
    discard_category_checkbox(ctx, "Discard all object data (file attachments)", state,
                              HiddenInfoCategory::FileAttachments);
    discard_category_checkbox(ctx, "Discard private data of other applications", state,
                              HiddenInfoCategory::PrivateData);
    discard_category_checkbox(ctx, "Discard hidden text", state, HiddenInfoCategory::HiddenText);
}

void clean_up_tab(Context& ctx, OptimizeDialogState& state) {
    OptimizeOptions& o = state.options;
    option_checkbox(ctx, "Use Flate to encode streams that are not encoded", o.encode_unencoded_streams);
    option_checkbox(ctx, "Remove invalid links and bookmarks", o.remove_invalid_links);
    option_checkbox(ctx, "Remove unreferenced named destinations", o.remove_unreferenced_dests);
    // Always done: shown ticked, and they can't be unticked.
    bool always = true;
    check_box(ctx, tr_text("Compress document structure (object streams)"), always, false);
    always = true;
    check_box(ctx, tr_text("Remove unused objects and merge identical ones"), always, false);
}

void tab_row(Context& ctx, OptimizeDialogState& state) {
    static constexpr std::array<std::pair<OptimizeTab, std::string_view>, 4> kTabs{{
        {OptimizeTab::Images, i18n::tr_noop("Images")},
        {OptimizeTab::DiscardObjects, i18n::tr_noop("Discard Objects")},
        {OptimizeTab::DiscardUserData, i18n::tr_noop("Discard User Data")},
        {OptimizeTab::CleanUp, i18n::tr_noop("Clean Up")},
    }};
    for (std::size_t i = 0; i < kTabs.size(); ++i) {
        if (i > 0) ImGui::SameLine(0, 0);
        if (selectable_tab(ctx, tr_text(kTabs[i].second), state.tab == kTabs[i].first).clicked)
            state.tab = kTabs[i].first;
    }
}

// "Audit space usage…" at the left; "Cancel" and "OK" at the right, OK rightmost.
void footer_row(Context& ctx, OptimizeDialogState& state, OptimizerAnswer& answer) {
    if (action_button(ctx, tr_text("Audit space usage\u2026"), false).clicked) state.audit_requested = true;
    const std::string ok = tr_text("OK"), cancel = tr_text("Cancel");
    const float width = action_button_width(ctx, cancel) + ImGui::GetStyle().ItemSpacing.x + action_button_width(ctx, ok);
    ImGui::SameLine();
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - width));
    if (action_button(ctx, cancel, false).clicked) answer.cancel = true;
    ImGui::SameLine();
    if (action_button(ctx, ok, true).clicked) answer.ok = true;
}

}  // namespace

void optimize_image_group(Context& ctx, std::string_view id, std::string_view title, ImageGroupOptions& group) {
    heading(ctx, tr_text(title), 13);
    ImGui::PushID(std::string(id).c_str());
    check_box(ctx, tr_text("Bicubic downsampling to"), group.downsample);
    ppi_field(ctx, id, "target", group.target_ppi, group.downsample);
    ImGui::SameLine();
    toolkit_label(ctx, tr_text("for images above"));
    ppi_field(ctx, id, "threshold", group.threshold_ppi, group.downsample);
    settle_threshold(group);
    compression_row(ctx, id, group);
    ImGui::PopID();
    vertical_space(8);
}

OptimizerAnswer pdf_optimizer_dialog(Context& ctx, OptimizeDialogState& state) {
    ImGui::Dummy(ImVec2(kDialogWidth, 0));
    heading(ctx, tr_text("PDF Optimizer"), 18);
    vertical_space(6);
    tab_row(ctx, state);
    ImGui::Separator();
    vertical_space(6);
    switch (state.tab) {
        case OptimizeTab::Images: images_tab(ctx, state); break;
        case OptimizeTab::DiscardObjects: discard_objects_tab(ctx, state); break;
        case OptimizeTab::DiscardUserData: discard_user_data_tab(ctx, state); break;
        case OptimizeTab::CleanUp: clean_up_tab(ctx, state); break;
    }
    vertical_space(12);
    OptimizerAnswer answer;
    footer_row(ctx, state, answer);
    return answer;
}

}  // namespace zantorel::gui::optimize
