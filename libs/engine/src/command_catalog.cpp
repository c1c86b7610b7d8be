#include <algorithm>

#include "zantorel/engine/command_catalog.hpp"
#include "zantorel/engine/engine.hpp"

namespace zantorel::engine {

namespace {

using enum AvailabilityKind;

constexpr Command kCommands[] = {
    {"File", "file.open", "Open…", "folder-open", Shortcut{"O", true, false, false}, Availability{AvailabilityKind::Always}, true},
    {"File", "file.open_recent", "Open Recent", "clock", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {std::nullopt, "file.clear_recent", "Clear Recent Files", "trash-2", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {"File", "file.pin_folder", "Pin folder to Home…", "folder-plus", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {"File", "create.blank", "New blank PDF", "file-plus-2", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {std::nullopt, "measure.distance", "Measure distance", "ruler", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {std::nullopt, "measure.perimeter", "Measure perimeter", "ruler", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {std::nullopt, "measure.area", "Measure area", "ruler", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {std::nullopt, "measure.scale", "Set measurement scale", "ruler", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {std::nullopt, "measure.info", "Measurement information", "ruler", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {std::nullopt, "measure.snap", "Measurement snapping", "ruler", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {std::nullopt, "measure.export", "Export measurements as CSV", "file-output", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {std::nullopt, "page.copy", "Copy pages", "copy", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {std::nullopt, "page.cut", "Cut pages", "scissors", std::nullopt, Availability{AvailabilityKind::Assemble}, true},
    {std::nullopt, "page.paste", "Paste pages", "clipboard-paste", std::nullopt, Availability{AvailabilityKind::Assemble}, true},
    {"File", "create.file", "Create PDF from file…", "file-input", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {"File", "create.multiple", "Create PDF from multiple files…", "files", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {"File", "create.multiple_separate", "Create separate PDFs…", "files", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {"File", "create.images", "Create PDF from images…", "image", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {"File", "create.clipboard", "Create PDF from clipboard", "copy-plus", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {"File", "page.combine", "Combine files…", "files", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {"File", "file.save", "Save", "save", Shortcut{"S", true, false, false}, Availability{AvailabilityKind::AnyDocument}, true},
    {"File", "file.save_as", "Save as…", "save", Shortcut{"S", true, true, false}, Availability{AvailabilityKind::AnyDocument}, true},
    {"File", "file.close", "Close file", "x", Shortcut{"W", true, false, false}, Availability{AvailabilityKind::AnyDocument}, true},
    {"File", "file.close_all", "Close all", "x", Shortcut{"W", true, true, false}, Availability{AvailabilityKind::AnyDocument}, true},
    {"File", "file.revert", "Revert", "rotate-ccw", std::nullopt, Availability{AvailabilityKind::Undo}, true},
    {"File", "print.dialog", "Print…", "printer", Shortcut{"P", true, false, false}, Availability{AvailabilityKind::AnyDocument}, true},
    {"File", "file.properties", "Document properties…", "info", Shortcut{"D", true, false, false}, Availability{AvailabilityKind::AnyDocument}, true},
    {"Edit", "edit.undo", "Undo", "undo-2", Shortcut{"Z", true, false, false}, Availability{AvailabilityKind::Undo}, false},
    {"Edit", "edit.redo", "Redo", "redo-2", Shortcut{"Z", true, true, false}, Availability{AvailabilityKind::Redo}, false},
    {"Edit", "edit.find", "Find…", "search", Shortcut{"F", true, false, false}, Availability{AvailabilityKind::AnyDocument}, true},
    {"Edit", "edit.advanced_search", "Advanced search…", "search", Shortcut{"F", true, true, false}, Availability{AvailabilityKind::AnyDocument}, true},
    {"View", "view.palette", "Find tools and commands…", "search", Shortcut{"K", true, false, false}, Availability{AvailabilityKind::Always}, true},
    {std::nullopt, "view.layout.single", "Single page", "file-text", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {std::nullopt, "view.layout.two_up", "Two-page view", "columns-2", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {std::nullopt, "view.continuous", "Continuous scrolling", "arrow-up-down", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {std::nullopt, "view.layout.cover", "Show cover page in two-page view", "bookmark", std::nullopt, Availability{AvailabilityKind::CoverPage}, true},
    {std::nullopt, "view.fit_width_scrolling", "Fit to width scrolling", "arrow-left-right", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {std::nullopt, "view.fit_one_page", "Fit one full page", "maximize-2", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {std::nullopt, "view.fit_visible", "Fit visible", "scan", Shortcut{"3", true, false, false}, Availability{AvailabilityKind::AnyDocument}, true},
    {"View", "view.marquee_zoom", "Marquee zoom", "zoom-in", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {"Edit", "edit.column_select", "Column select", "text-select", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {"Edit", "edit.snapshot", "Take a snapshot", "camera", std::nullopt, Availability{AvailabilityKind::Copy}, true},
    {"View", "view.full_screen", "Full screen mode", "maximize", Shortcut{"L", true, false, false}, Availability{AvailabilityKind::AnyDocument}, true},
    {"View", "view.read_mode", "Read mode", "book-open", Shortcut{"H", true, false, true}, Availability{AvailabilityKind::AnyDocument}, true},
    {"View", "view.next_tab", "Next tab", "chevron-right", Shortcut{"Tab", false, false, true}, Availability{AvailabilityKind::Always}, true},
    {"View", "view.previous_tab", "Previous tab", "chevron-left", Shortcut{"Tab", false, true, true}, Availability{AvailabilityKind::Always}, true},
    {"View", "view.focus_page_input", "Go to page…", "text-cursor-input", Shortcut{"N", true, true, false}, Availability{AvailabilityKind::AnyDocument}, true},
    {"View", "ui.dock.reset", "Reset panel layout", "settings", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {std::nullopt, "view.theme", "Switch light / dark theme", "moon", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {std::nullopt, "view.theme.system", "Use system setting", "settings", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {std::nullopt, "view.theme.light", "Light gray", "sun", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {std::nullopt, "view.theme.dark", "Dark gray", "moon", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {"View", "comment.list", "Comments panel", "message-square-text", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {std::nullopt, "comment.note", "Add a sticky note", "sticky-note", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {std::nullopt, "comment.freetext", "Add a text box", "type", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {std::nullopt, "comment.highlight", "Highlight text", "highlighter", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {std::nullopt, "comment.underline", "Underline text", "underline", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {std::nullopt, "comment.strikeout", "Strikethrough text", "strikethrough", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {std::nullopt, "comment.squiggly", "Squiggly underline text", "spline", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {std::nullopt, "comment.ink", "Draw freehand", "pencil", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {std::nullopt, "comment.line", "Draw a line", "minus", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {std::nullopt, "comment.arrow", "Draw an arrow", "move-right", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {std::nullopt, "comment.square", "Draw a rectangle", "square", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {std::nullopt, "comment.circle", "Draw an oval", "circle", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {std::nullopt, "comment.polygon", "Draw a polygon", "pentagon", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {std::nullopt, "comment.polyline", "Draw connected lines", "spline", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {std::nullopt, "comment.cloud", "Draw a cloud", "cloud", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {std::nullopt, "comment.callout", "Add a callout", "message-square-quote", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {std::nullopt, "comment.caret", "Insert text", "text-cursor-input", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {std::nullopt, "comment.replace", "Replace text", "replace", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {std::nullopt, "comment.attach", "Attach a file", "paperclip", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {std::nullopt, "comment.eraser", "Erase drawings", "eraser", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {"View", "form.fields", "Form fields panel", "list", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {"Edit", "form.clear", "Clear form", "eraser", std::nullopt, Availability{AvailabilityKind::FillForm}, true},
    {std::nullopt, "comment.flatten", "Flatten comments", "layers", std::nullopt, Availability{AvailabilityKind::Comments}, true},
    {std::nullopt, "comment.import", "Import comments…", "file-input", std::nullopt, Availability{AvailabilityKind::Modify}, true},
    {std::nullopt, "comment.stamp", "Add a stamp", "stamp", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {std::nullopt, "comment.export", "Export all comments to data file…", "file-output", std::nullopt, Availability{AvailabilityKind::Comments}, true},
    {std::nullopt, "comment.hide_all", "Hide all comments", "eye-off", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {std::nullopt, "comment.summarize", "Summarize comments", "file-text", std::nullopt, Availability{AvailabilityKind::Comments}, true},
    {std::nullopt, "form.import_data", "Import form data…", "file-input", std::nullopt, Availability{AvailabilityKind::FormFields}, true},
    {std::nullopt, "form.export_data", "Export form data…", "file-output", std::nullopt, Availability{AvailabilityKind::FormFields}, true},
    {std::nullopt, "standards.pdfa", "PDF/A…", "file-check", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {std::nullopt, "actions.wizard", "Action Wizard…", "list-checks", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {std::nullopt, "actions.distribution", "Prepare for distribution…", "send", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {std::nullopt, "actions.optimize_scans", "Optimize scanned documents…", "scan-text", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {std::nullopt, "doc.compare", "Compare files…", "git-compare", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {std::nullopt, "form.detect", "Detect form fields", "scan", std::nullopt, Availability{AvailabilityKind::Modify}, true},
    {std::nullopt, "form.merge_data", "Merge data files into spreadsheet…", "file-spreadsheet", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {std::nullopt, "form.flatten", "Flatten form fields", "layers", std::nullopt, Availability{AvailabilityKind::FormFields}, true},
    {std::nullopt, "form.prepare", "Prepare a form", "text-cursor-input", std::nullopt, Availability{AvailabilityKind::Modify}, true},
    {std::nullopt, "form.tab_order.row", "Tab order: by rows", "rows-3", std::nullopt, Availability{AvailabilityKind::FormFields}, true},
    {std::nullopt, "form.tab_order.column", "Tab order: by columns", "columns-3", std::nullopt, Availability{AvailabilityKind::FormFields}, true},
    {std::nullopt, "form.tab_order.structure", "Tab order: by document structure", "list", std::nullopt, Availability{AvailabilityKind::FormFields}, true},
    {std::nullopt, "edit.text", "Add text", "type", std::nullopt, Availability{AvailabilityKind::Modify}, true},
    {std::nullopt, "edit.edit_text", "Edit text & images", "text-cursor-input", std::nullopt, Availability{AvailabilityKind::Modify}, true},
    {std::nullopt, "edit.link", "Add or edit links", "link-2", std::nullopt, Availability{AvailabilityKind::Modify}, true},
    {std::nullopt, "edit.links_from_urls", "Create links from URLs", "link-2", std::nullopt, Availability{AvailabilityKind::Modify}, true},
    {std::nullopt, "edit.remove_links", "Remove all links", "trash-2", std::nullopt, Availability{AvailabilityKind::Modify}, true},
    {std::nullopt, "edit.bates", "Add Bates numbering…", "hash", std::nullopt, Availability{AvailabilityKind::Modify}, true},
    {std::nullopt, "edit.image", "Add image…", "image-plus", std::nullopt, Availability{AvailabilityKind::Modify}, true},
    {std::nullopt, "redact.mark", "Redact text and images", "rectangle-horizontal", std::nullopt, Availability{AvailabilityKind::Modify}, true},
    {std::nullopt, "redact.pages", "Redact pages…", "file-x", std::nullopt, Availability{AvailabilityKind::Modify}, true},
    {std::nullopt, "redact.search", "Find text and redact…", "file-search", std::nullopt, Availability{AvailabilityKind::Modify}, true},
    {std::nullopt, "redact.properties", "Redaction properties…", "settings-2", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {std::nullopt, "redact.apply", "Apply redactions…", "check", std::nullopt, Availability{AvailabilityKind::RedactionMarks}, true},
    {std::nullopt, "redact.clear", "Clear redaction marks", "eraser", std::nullopt, Availability{AvailabilityKind::RedactionMarks}, true},
    {std::nullopt, "protect.remove_hidden", "Remove hidden information…", "eye-off", std::nullopt, Availability{AvailabilityKind::Modify}, true},
    {std::nullopt, "redact.sanitize", "Sanitize document…", "sparkles", std::nullopt, Availability{AvailabilityKind::Modify}, true},
    {std::nullopt, "form.field.properties", "Field properties…", "settings-2", std::nullopt, Availability{AvailabilityKind::FormFields}, true},
    {std::nullopt, "form.add.text", "Add a text field", "text-cursor-input", std::nullopt, Availability{AvailabilityKind::Modify}, true},
    {std::nullopt, "form.add.checkbox", "Add a checkbox", "check-circle-2", std::nullopt, Availability{AvailabilityKind::Modify}, true},
    {std::nullopt, "form.add.radio", "Add a radio button", "circle", std::nullopt, Availability{AvailabilityKind::Modify}, true},
    {std::nullopt, "form.add.combo", "Add a drop-down list", "chevron-down", std::nullopt, Availability{AvailabilityKind::Modify}, true},
    {std::nullopt, "form.add.list", "Add a list box", "list", std::nullopt, Availability{AvailabilityKind::Modify}, true},
    {std::nullopt, "form.add.button", "Add a button", "square", std::nullopt, Availability{AvailabilityKind::Modify}, true},
    {std::nullopt, "form.add.image", "Add an image field", "image", std::nullopt, Availability{AvailabilityKind::Modify}, true},
    {std::nullopt, "form.add.date", "Add a date field", "clock-3", std::nullopt, Availability{AvailabilityKind::Modify}, true},
    {std::nullopt, "form.add.signature", "Add a digital signature field", "signature", std::nullopt, Availability{AvailabilityKind::Modify}, true},
    {std::nullopt, "sign.digital", "Digitally sign", "signature", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {std::nullopt, "sign.certify", "Certify (visible signature)", "badge-check", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {std::nullopt, "sign.certify_invisible", "Certify (invisible signature)", "badge-check", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {std::nullopt, "sign.validate", "Validate all signatures", "badge-check", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {"View", "sign.panel", "Signatures panel", "signature", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {std::nullopt, "sign.fill.text", "Fill & Sign: add text", "type", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {std::nullopt, "sign.fill.check", "Fill & Sign: checkmark", "check", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {std::nullopt, "sign.fill.cross", "Fill & Sign: cross", "x", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {std::nullopt, "sign.fill.dot", "Fill & Sign: dot", "circle-dot", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {std::nullopt, "sign.fill.line", "Fill & Sign: line", "minus", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {std::nullopt, "sign.fill.date", "Fill & Sign: date", "clock-3", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {std::nullopt, "sign.fill.signature", "Fill & Sign: sign", "signature", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {std::nullopt, "sign.fill.initials", "Fill & Sign: initials", "signature", std::nullopt, Availability{AvailabilityKind::Annotate}, true},
    {std::nullopt, "sign.fill.signature.change", "Fill & Sign: change signature", "signature", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {std::nullopt, "sign.fill.signature.remove", "Fill & Sign: remove saved signature", "x", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {std::nullopt, "sign.fill.initials.remove", "Fill & Sign: remove saved initials", "x", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {std::nullopt, "sign.fill.initials.change", "Fill & Sign: change initials", "signature", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {"File", "export.image", "Export to image…", "image", std::nullopt, Availability{AvailabilityKind::Copy}, true},
    {"File", "optimize.reduce", "Reduce file size…", "file-down", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {"File", "optimize.advanced", "Optimize PDF…", "settings-2", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {std::nullopt, "optimize.audit", "Audit space usage…", "gauge", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {"File", "export.text", "Export to text…", "type", std::nullopt, Availability{AvailabilityKind::Copy}, true},
    {"File", "export.docx", "Export to Word…", "file-text", std::nullopt, Availability{AvailabilityKind::Copy}, true},
    {"File", "export.pptx", "Export to PowerPoint…", "presentation", std::nullopt, Availability{AvailabilityKind::Copy}, true},
    {"File", "export.html", "Export to HTML…", "file-symlink", std::nullopt, Availability{AvailabilityKind::Copy}, true},
    {"File", "export.rtf", "Export to RTF…", "file-text", std::nullopt, Availability{AvailabilityKind::Copy}, true},
    {"Edit", "app.preferences", "Preferences…", "settings", Shortcut{",", true, false, false}, Availability{AvailabilityKind::Always}, true},
    {std::nullopt, "tools.js_console", "JavaScript console…", "square-terminal", Shortcut{"J", true, false, false}, Availability{AvailabilityKind::AnyDocument}, true},
    {std::nullopt, "tools.document_js", "Document JavaScripts…", "file-code", std::nullopt, Availability{AvailabilityKind::Modify}, true},
    {std::nullopt, "ocr.recognize", "Recognize text…", "scan-text", std::nullopt, Availability{AvailabilityKind::Modify}, true},
    {std::nullopt, "ocr.enhance_camera", "Enhance camera image", "camera", std::nullopt, Availability{AvailabilityKind::Modify}, true},
    {std::nullopt, "ocr.recognize_batch", "Recognize text in multiple files…", "files", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {std::nullopt, "a11y.check", "Check for accessibility…", "accessibility", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {std::nullopt, "a11y.autotag", "Automatically tag PDF", "tag", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {std::nullopt, "a11y.report", "Open accessibility report", "file-text", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {std::nullopt, "a11y.reading_options", "Change reading options…", "book-open", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {std::nullopt, "a11y.alt_text", "Add alternate text…", "image", std::nullopt, Availability{AvailabilityKind::Modify}, true},
    {std::nullopt, "a11y.tags", "Tags panel", "tag", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {"File", "export.all_images", "Export all images…", "image", std::nullopt, Availability{AvailabilityKind::Copy}, true},
    {std::nullopt, "edit.header_footer", "Add header & footer…", "heading", std::nullopt, Availability{AvailabilityKind::Modify}, true},
    {std::nullopt, "edit.header_footer.update", "Update header & footer…", "heading", std::nullopt, Availability::mark_of(MarkKind::HeaderFooter), true},
    {std::nullopt, "edit.header_footer.remove", "Remove header & footer", "heading", std::nullopt, Availability::mark_of(MarkKind::HeaderFooter), true},
    {std::nullopt, "edit.watermark", "Add watermark…", "stamp", std::nullopt, Availability{AvailabilityKind::Modify}, true},
    {std::nullopt, "edit.watermark.update", "Update watermark…", "stamp", std::nullopt, Availability::mark_of(MarkKind::Watermark), true},
    {std::nullopt, "edit.watermark.remove", "Remove watermark", "stamp", std::nullopt, Availability::mark_of(MarkKind::Watermark), true},
    {std::nullopt, "edit.background", "Add background…", "palette", std::nullopt, Availability{AvailabilityKind::Modify}, true},
    {std::nullopt, "edit.background.update", "Update background…", "palette", std::nullopt, Availability::mark_of(MarkKind::Background), true},
    {std::nullopt, "edit.background.remove", "Remove background", "palette", std::nullopt, Availability::mark_of(MarkKind::Background), true},
    {"File", "protect.password", "Protect using password…", "lock", std::nullopt, Availability{AvailabilityKind::Protect}, true},
    {"File", "protect.remove", "Remove security", "lock-open", std::nullopt, Availability{AvailabilityKind::Encrypted}, true},
    {std::nullopt, "protect.unlock", "Enter permissions password…", "lock-open", std::nullopt, Availability{AvailabilityKind::Restricted}, true},
    {"File", "protect.properties", "Security properties…", "shield-check", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {"Pages", "page.organize", "Organize pages", "layout-grid", std::nullopt, Availability{AvailabilityKind::AnyDocument}, true},
    {"Pages", "bookmark.add", "New bookmark", "bookmark-plus", Shortcut{"B", true, false, false}, Availability{AvailabilityKind::Assemble}, true},
    {"Pages", "bookmark.from_structure", "New bookmarks from structure", "list", std::nullopt, Availability{AvailabilityKind::Assemble}, true},
    {"Pages", "page.rotate", "Rotate pages clockwise", "rotate-cw", std::nullopt, Availability{AvailabilityKind::Assemble}, true},
    {"Pages", "page.rotate_ccw", "Rotate pages counterclockwise", "rotate-ccw", std::nullopt, Availability{AvailabilityKind::Assemble}, true},
    {"Pages", "page.delete", "Delete pages", "trash-2", std::nullopt, Availability{AvailabilityKind::Assemble}, true},
    {"Pages", "page.insert_blank", "Insert blank page", "file-plus", std::nullopt, Availability{AvailabilityKind::Assemble}, true},
    {"Pages", "page.rotate_dialog", "Rotate pages…", "rotate-cw", std::nullopt, Availability{AvailabilityKind::Assemble}, true},
    {"Pages", "page.duplicate", "Duplicate pages", "copy-plus", std::nullopt, Availability{AvailabilityKind::Assemble}, true},
    {"Pages", "page.crop", "Crop pages", "crop", std::nullopt, Availability{AvailabilityKind::Assemble}, true},
    {"Pages", "page.boxes", "Set page boxes…", "square-dashed-mouse-pointer", std::nullopt, Availability{AvailabilityKind::Assemble}, true},
    {"Pages", "page.insert", "Insert pages from file…", "file-input", std::nullopt, Availability{AvailabilityKind::Assemble}, true},
    {"Pages", "page.replace", "Replace pages…", "replace", std::nullopt, Availability{AvailabilityKind::Assemble}, true},
    {"Pages", "page.extract", "Extract pages…", "file-output", std::nullopt, Availability{AvailabilityKind::Assemble}, true},
    {"Pages", "page.split", "Split document…", "scissors", std::nullopt, Availability{AvailabilityKind::Assemble}, true},
    {"Pages", "page.number", "Number pages…", "hash", std::nullopt, Availability{AvailabilityKind::Assemble}, true},
    {"Help", "help.shortcuts", "Keyboard shortcuts", "circle-help", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {"Help", "help.discord", "Varnell Discord support", "messages-square", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {"Help", "help.app_page", "PDF Ostrel website", "globe", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {"Help", "help.github", "Zantorel source on GitHub", "code-xml", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {"Help", "help.website", "Varnell website", "external-link", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {"Help", "help.check_updates", "Check for updates…", "cloud", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {"Help", "help.download_update", "Download update", "cloud", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {"Help", "help.install_update", "Install update and restart", "cloud", std::nullopt, Availability{AvailabilityKind::Always}, true},
    {"Help", "help.about", "About PDF Ostrel", "info", std::nullopt, Availability{AvailabilityKind::Always}, true},
};

static_assert(std::size(kCommands) == 197);

// The parts of an open document the availability tests read.
const Editor* editor_of(const OpenDocument& document) {
    return document.editor() ? &*document.editor() : nullptr;
}
bool is_encrypted(const Editor& editor) { return editor.document.permissions().has_value(); }
bool has_form_fields(const OpenDocument& document) { return !document.form_fields()->empty(); }
bool has_comments(const OpenDocument& document) { return !document.summary().comments.empty(); }
bool has_decoration(const OpenDocument& document, MarkKind kind) {
    const auto& found = document.added_items().decorations;
    return std::any_of(found.begin(), found.end(),
                       [&](DecorationKind d) { return edit::decoration_mark_name(d) == mark_name(kind); });
}

// The content conditions: changes must be allowed (the fill-in permission for the
// form, the modify permission for the rest), then the document must hold the content.
bool content_available(const OpenDocument& document, const Editor& editor, Availability availability) {
    const bool allowed = !is_encrypted(editor) || (availability.kind == FillForm ? document.can_fill_forms()
                                                                                  : document.can_modify());
    if (!allowed) return false;
    switch (availability.kind) {
        case FillForm:
        case FormFields: return has_form_fields(document);
        case Comments: return has_comments(document);
        case RedactionMarks: return document.redaction_mark_count() != 0;
        case Mark: return has_decoration(document, availability.mark);
        default: return false;
    }
}

const OpenDocument* current_document(const Engine& engine, std::optional<DocId> current) {
    return current ? engine.document(*current) : nullptr;
}

// "Undo {}" or "Redo {}" filled with the label of the entry on top of the stack.
std::optional<std::string> history_label(const OpenDocument* document, AvailabilityKind kind) {
    const Editor* editor = document ? editor_of(*document) : nullptr;
    if (!editor) return std::nullopt;
    const auto& stack = kind == Undo ? editor->undo : editor->redo;
    if (stack.empty()) return std::nullopt;
    return fill_placeholder(kind == Undo ? "Undo {}" : "Redo {}", stack.back().label.text);
}

}  // namespace

std::string Shortcut::label(bool mac_style) const {
    std::string out;
    if (mac_style) {
        if (control) out += "⌃";
        if (shift) out += "⇧";
        if (command) out += "⌘";
        out += key;
        return out;
    }
    if (command || control) out += "Ctrl+";
    if (shift) out += "Shift+";
    out += key;
    return out;
}

std::string_view primary_modifier_name(bool mac_style) noexcept { return mac_style ? "⌘" : "Ctrl"; }

std::string_view mark_name(MarkKind kind) noexcept {
    switch (kind) {
        case MarkKind::HeaderFooter: return "HeaderFooter";
        case MarkKind::Watermark: return "Watermark";
        case MarkKind::Background: return "Background";
    }
    return "HeaderFooter";
}

bool is_available(Availability availability, const OpenDocument* document) {
    if (availability.kind == Always) return true;
    if (!document) return false;
    switch (availability.kind) {
        case AnyDocument:
        case CoverPage: return true;
        case Copy: return document->can_copy();
        default: break;
    }
    const Editor* editor = editor_of(*document);
    if (!editor) return false;
    switch (availability.kind) {
        case Assemble: return document->can_assemble();
        case Modify: return document->can_modify();
        case Annotate: return document->can_annotate();
        case FillForm:
        case Comments:
        case FormFields:
        case RedactionMarks:
        case Mark: return content_available(*document, *editor, availability);
        case Protect: return true;
        case Encrypted: return document->security_summary().has_value();
        case Restricted: return document->has_restrictions();
        case Undo: return !editor->undo.empty();
        case Redo: return !editor->redo.empty();
        default: return false;
    }
}

bool Command::is_enabled(const Engine& engine, std::optional<DocId> current) const {
    return is_available(availability, current_document(engine, current));
}

std::string Command::menu_label(const Engine& engine, std::optional<DocId> current) const {
    if (id == "edit.undo" || id == "edit.redo")
        if (auto filled = history_label(current_document(engine, current), id == "edit.undo" ? Undo : Redo))
            return *filled;
    return std::string(label);
}

std::span<const Command> commands() noexcept { return kCommands; }

const Command* find_command(std::string_view id) noexcept {
    for (const Command& c : kCommands)
        if (c.id == id) return &c;
    return nullptr;
}

std::vector<const Command*> commands_in_menu(std::string_view menu) {
    std::vector<const Command*> out;
    for (const Command& c : kCommands)
        if (c.menu == menu) out.push_back(&c);
    return out;
}

}  // namespace zantorel::engine
