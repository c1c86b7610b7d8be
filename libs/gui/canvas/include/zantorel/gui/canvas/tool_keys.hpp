// The keys of the page tools: Delete and Escape on the link tool's selected link and on
// the selected form fields of form preparation.
#pragma once

#include <optional>

#include "zantorel/engine/edit.hpp"
#include "zantorel/gui/canvas/tab.hpp"
#include "zantorel/gui/input/events.hpp"

namespace zantorel::gui::canvas {

// With the link tool: Delete or Backspace deletes the selected link (its edit goes into
// the one-edit slot `edit`), Escape drops the selection; nothing while a widget has the
// keyboard focus.
void link_tool_keys(const FrameInput& in, bool widget_has_focus, PageToolRecord& tools,
                    std::optional<engine::Edit>& edit);

// In form preparation: Escape ends a field gesture (restoring the selection it started
// from) or clears the selection; Delete or Backspace puts the deletion of the selected
// fields into the one-edit slot `edit`.
void form_field_keys(FrameInput& in, bool text_field_has_focus, PageToolRecord& tools,
                     std::optional<engine::Edit>& edit);
// Takes the field selection out of the tools' state and returns the edit that deletes its fields,
// each once; none without a focused field.
std::optional<engine::Edit> delete_selected_fields_edit(PageToolRecord& tools);
// Ends a field gesture and restores the selection saved when it began.
void cancel_field_gesture(PageToolRecord& tools);

}  // namespace zantorel::gui::canvas
