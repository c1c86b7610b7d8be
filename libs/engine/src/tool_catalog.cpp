#include "zantorel/engine/tool_catalog.hpp"

namespace zantorel::engine {

namespace {

constexpr ToolItem kExportItems0[] = {
    {ToolStatus::ready(), "Microsoft Word (.docx)", "file-text", "export.docx"},
    {ToolStatus::planned("M10"), "Spreadsheet (.xlsx)", "grid-3x3", "export.xlsx"},
    {ToolStatus::ready(), "Presentation (.pptx)", "presentation", "export.pptx"},
    {ToolStatus::ready(), "Image (PNG)", "image", "export.image"},
    {ToolStatus::ready(), "Export all images", "image", "export.all_images"},
    {ToolStatus::ready(), "HTML web page", "file-symlink", "export.html"},
    {ToolStatus::ready(), "Rich Text Format (.rtf)", "file-text", "export.rtf"},
    {ToolStatus::ready(), "Text (plain)", "type", "export.text"},
    {ToolStatus::planned("M10"), "PostScript / EPS", "file-down", "export.ps"},
};
constexpr ToolSection kExportSections[] = {
    {"Export to", kExportItems0},
};
constexpr ToolItem kFillSignItems0[] = {
    {ToolStatus::ready(), "Add text", "type", "sign.fill.text"},
    {ToolStatus::ready(), "Checkmark", "check", "sign.fill.check"},
    {ToolStatus::ready(), "Cross", "x", "sign.fill.cross"},
    {ToolStatus::ready(), "Dot", "circle-dot", "sign.fill.dot"},
    {ToolStatus::ready(), "Line", "minus", "sign.fill.line"},
    {ToolStatus::ready(), "Date", "clock-3", "sign.fill.date"},
    {ToolStatus::ready(), "Signature", "signature", "sign.fill.signature"},
    {ToolStatus::ready(), "Initials", "signature", "sign.fill.initials"},
    {ToolStatus::ready(), "Change signature", "signature", "sign.fill.signature.change"},
    {ToolStatus::ready(), "Change initials", "signature", "sign.fill.initials.change"},
};
constexpr ToolSection kFillSignSections[] = {
    {"Fill", kFillSignItems0},
};
constexpr ToolItem kEditItems0[] = {
    {ToolStatus::ready(), "Rotate pages", "rotate-cw", "page.rotate"},
    {ToolStatus::ready(), "Insert pages", "file-plus-2", "page.insert"},
    {ToolStatus::ready(), "Delete pages", "trash-2", "page.delete"},
    {ToolStatus::ready(), "Extract pages", "file-output", "page.extract"},
    {ToolStatus::ready(), "Organize pages", "layout-grid", "page.organize"},
};
constexpr ToolItem kEditItems1[] = {
    {ToolStatus::ready(), "Edit text & images", "text-cursor-input", "edit.edit_text"},
    {ToolStatus::ready(), "Text", "type", "edit.text"},
    {ToolStatus::ready(), "Image", "image-plus", "edit.image"},
    {ToolStatus::ready(), "Header and footer", "heading", "edit.header_footer"},
    {ToolStatus::ready(), "Watermark", "stamp", "edit.watermark"},
    {ToolStatus::ready(), "Link", "link-2", "edit.link"},
    {ToolStatus::ready(), "Bates numbering", "hash", "edit.bates"},
    {ToolStatus::ready(), "Background", "palette", "edit.background"},
    {ToolStatus::ready(), "Attach file", "paperclip", "comment.attach"},
};
constexpr ToolSection kEditSections[] = {
    {"Modify page", kEditItems0},
    {"Add content", kEditItems1},
};
constexpr ToolItem kCreateItems0[] = {
    {ToolStatus::ready(), "Single file", "file-input", "create.file"},
    {ToolStatus::ready(), "Multiple files", "files", "create.multiple"},
    {ToolStatus::ready(), "Separate PDFs", "files", "create.multiple_separate"},
    {ToolStatus::ready(), "Images", "image", "create.images"},
    {ToolStatus::ready(), "Clipboard", "copy-plus", "create.clipboard"},
    {ToolStatus::ready(), "Blank page", "file-plus-2", "create.blank"},
};
constexpr ToolSection kCreateSections[] = {
    {"Create from", kCreateItems0},
};
constexpr ToolItem kCombineItems0[] = {
    {ToolStatus::ready(), "Add files to combine", "files", "page.combine"},
};
constexpr ToolSection kCombineSections[] = {
    {"Combine", kCombineItems0},
};
constexpr ToolItem kOrganizeItems0[] = {
    {ToolStatus::ready(), "Page grid", "layout-grid", "page.organize"},
    {ToolStatus::ready(), "Rotate", "rotate-cw", "page.rotate"},
    {ToolStatus::ready(), "Delete", "trash-2", "page.delete"},
    {ToolStatus::ready(), "Extract", "file-output", "page.extract"},
    {ToolStatus::ready(), "Insert", "file-plus-2", "page.insert"},
    {ToolStatus::ready(), "Replace", "replace", "page.replace"},
    {ToolStatus::ready(), "Split", "scissors", "page.split"},
};
constexpr ToolItem kOrganizeItems1[] = {
    {ToolStatus::ready(), "Set page boxes", "square-dashed-mouse-pointer", "page.boxes"},
    {ToolStatus::ready(), "Crop pages", "crop", "page.crop"},
    {ToolStatus::ready(), "Duplicate pages", "copy-plus", "page.duplicate"},
    {ToolStatus::ready(), "Page labels", "tag", "page.number"},
    {ToolStatus::planned("M4"), "Page transitions", "presentation", "page.transitions"},
};
constexpr ToolSection kOrganizeSections[] = {
    {"Page options", kOrganizeItems0},
    {"More", kOrganizeItems1},
};
constexpr ToolItem kCommentItems0[] = {
    {ToolStatus::ready(), "Sticky note", "sticky-note", "comment.note"},
    {ToolStatus::ready(), "Highlight text", "highlighter", "comment.highlight"},
    {ToolStatus::ready(), "Underline", "underline", "comment.underline"},
    {ToolStatus::ready(), "Strikethrough", "strikethrough", "comment.strikeout"},
    {ToolStatus::ready(), "Squiggly underline", "spline", "comment.squiggly"},
    {ToolStatus::ready(), "Text box", "type", "comment.freetext"},
};
constexpr ToolItem kCommentItems1[] = {
    {ToolStatus::ready(), "Draw freehand", "pencil", "comment.ink"},
    {ToolStatus::ready(), "Rectangle", "square", "comment.square"},
    {ToolStatus::ready(), "Oval", "circle", "comment.circle"},
    {ToolStatus::ready(), "Line", "minus", "comment.line"},
    {ToolStatus::ready(), "Arrow", "move-right", "comment.arrow"},
    {ToolStatus::ready(), "Cloud", "cloud", "comment.cloud"},
    {ToolStatus::ready(), "Stamp", "stamp", "comment.stamp"},
};
constexpr ToolItem kCommentItems2[] = {
    {ToolStatus::ready(), "Comment list", "message-square-text", "comment.list"},
    {ToolStatus::ready(), "Flatten comments", "layers", "comment.flatten"},
};
constexpr ToolSection kCommentSections[] = {
    {"Markup", kCommentItems0},
    {"Drawing", kCommentItems1},
    {"Review", kCommentItems2},
};
constexpr ToolItem kScanItems0[] = {
    {ToolStatus::ready(), "In this file", "scan-text", "ocr.recognize"},
    {ToolStatus::ready(), "In multiple files", "files", "ocr.recognize_batch"},
    {ToolStatus::planned("M10"), "Enhance scanned file", "sparkles", "ocr.enhance"},
    {ToolStatus::ready(), "Enhance camera image", "camera", "ocr.enhance_camera"},
    {ToolStatus::planned("M10"), "Correct recognized text", "text-select", "ocr.correct"},
};
constexpr ToolSection kScanSections[] = {
    {"Recognize text", kScanItems0},
};
constexpr ToolItem kProtectItems0[] = {
    {ToolStatus::ready(), "Protect with password", "lock", "protect.password"},
    {ToolStatus::ready(), "Remove hidden information", "eye-off", "protect.remove_hidden"},
};
constexpr ToolItem kProtectItems1[] = {
    {ToolStatus::planned("M8"), "Encrypt with certificate", "file-lock-2", "protect.certificate"},
    {ToolStatus::ready(), "Security properties", "shield-check", "protect.properties"},
    {ToolStatus::ready(), "Remove security", "lock-open", "protect.remove"},
};
constexpr ToolSection kProtectSections[] = {
    {"Protect", kProtectItems0},
    {"Advanced options", kProtectItems1},
};
constexpr ToolItem kRedactItems0[] = {
    {ToolStatus::ready(), "Redact text and images", "rectangle-horizontal", "redact.mark"},
    {ToolStatus::ready(), "Redact pages", "file-x", "redact.pages"},
    {ToolStatus::ready(), "Find text and redact", "file-search", "redact.search"},
    {ToolStatus::ready(), "Set properties", "settings-2", "redact.properties"},
    {ToolStatus::ready(), "Sanitize document", "sparkles", "redact.sanitize"},
};
constexpr ToolSection kRedactSections[] = {
    {"Redact", kRedactItems0},
};
constexpr ToolItem kCompressItems0[] = {
    {ToolStatus::ready(), "Reduce file size", "file-down", "optimize.reduce"},
    {ToolStatus::ready(), "Advanced optimization", "settings-2", "optimize.advanced"},
    {ToolStatus::ready(), "Audit space usage", "gauge", "optimize.audit"},
};
constexpr ToolSection kCompressSections[] = {
    {"Optimize", kCompressItems0},
};
constexpr ToolItem kFormItems0[] = {
    {ToolStatus::ready(), "Field list", "list", "form.fields"},
    {ToolStatus::ready(), "Detect form fields", "scan", "form.detect"},
    {ToolStatus::ready(), "Clear form", "eraser", "form.clear"},
    {ToolStatus::ready(), "Field properties", "settings-2", "form.field.properties"},
    {ToolStatus::ready(), "Tab order by rows", "rows-3", "form.tab_order.row"},
    {ToolStatus::ready(), "Tab order by columns", "columns-3", "form.tab_order.column"},
    {ToolStatus::ready(), "Flatten form fields", "layers", "form.flatten"},
    {ToolStatus::ready(), "Import data", "file-input", "form.import_data"},
    {ToolStatus::ready(), "Export data", "file-output", "form.export_data"},
};
constexpr ToolItem kFormItems1[] = {
    {ToolStatus::ready(), "Text field", "text-cursor-input", "form.add.text"},
    {ToolStatus::ready(), "Checkbox", "check-circle-2", "form.add.checkbox"},
    {ToolStatus::ready(), "Radio button", "circle", "form.add.radio"},
    {ToolStatus::ready(), "Drop-down list", "chevron-down", "form.add.combo"},
    {ToolStatus::ready(), "List box", "list", "form.add.list"},
    {ToolStatus::ready(), "Button", "square", "form.add.button"},
    {ToolStatus::ready(), "Image field", "image", "form.add.image"},
    {ToolStatus::ready(), "Date field", "clock-3", "form.add.date"},
    {ToolStatus::ready(), "Digital signature", "signature", "form.add.signature"},
};
constexpr ToolSection kFormSections[] = {
    {"Fields", kFormItems0},
    {"Add form components", kFormItems1},
};
constexpr ToolItem kStampItems0[] = {
    {ToolStatus::ready(), "Stamp palette", "stamp", "comment.stamp"},
};
constexpr ToolSection kStampSections[] = {
    {"Stamps", kStampItems0},
};
constexpr ToolItem kCertificateItems0[] = {
    {ToolStatus::ready(), "Digitally sign", "signature", "sign.digital"},
    {ToolStatus::planned("M9"), "Timestamp", "clock-3", "sign.timestamp"},
    {ToolStatus::ready(), "Validate all signatures", "badge-check", "sign.validate"},
    {ToolStatus::ready(), "Certify (visible signature)", "badge-check", "sign.certify"},
    {ToolStatus::ready(), "Certify (invisible signature)", "badge-check", "sign.certify_invisible"},
};
constexpr ToolSection kCertificateSections[] = {
    {"Certificates", kCertificateItems0},
};
constexpr ToolItem kPrintProductionItems0[] = {
    {ToolStatus::planned("M11"), "Output preview", "layers", "prepress.output_preview"},
    {ToolStatus::planned("M11"), "Preflight", "file-check", "preflight.run"},
    {ToolStatus::planned("M11"), "Convert colors", "palette", "prepress.convert_colors"},
    {ToolStatus::ready(), "Set page boxes", "square-dashed-mouse-pointer", "page.boxes"},
    {ToolStatus::planned("M11"), "Add printer marks", "ruler", "prepress.marks"},
    {ToolStatus::planned("M11"), "Fix hairlines", "minus", "prepress.hairlines"},
};
constexpr ToolSection kPrintProductionSections[] = {
    {"Print production", kPrintProductionItems0},
};
constexpr ToolItem kMeasureItems0[] = {
    {ToolStatus::ready(), "Distance", "ruler", "measure.distance"},
    {ToolStatus::ready(), "Perimeter", "ruler", "measure.perimeter"},
    {ToolStatus::ready(), "Area", "ruler", "measure.area"},
    {ToolStatus::ready(), "Drawing scale", "ruler", "measure.scale"},
    {ToolStatus::ready(), "Measurement information", "ruler", "measure.info"},
    {ToolStatus::ready(), "Snapping", "ruler", "measure.snap"},
    {ToolStatus::ready(), "Export measurements", "file-output", "measure.export"},
    {ToolStatus::planned("M12"), "Geospatial location", "compass", "measure.geo"},
};
constexpr ToolSection kMeasureSections[] = {
    {"Measure", kMeasureItems0},
};
constexpr ToolItem kCompareItems0[] = {
    {ToolStatus::ready(), "Select files to compare", "git-compare", "doc.compare"},
};
constexpr ToolSection kCompareSections[] = {
    {"Compare", kCompareItems0},
};
constexpr ToolItem kActionsItems0[] = {
    {ToolStatus::ready(), "Action Wizard", "list-checks", "actions.wizard"},
    {ToolStatus::planned("M13"), "Make accessible", "accessibility", "actions.make_accessible"},
    {ToolStatus::ready(), "Prepare for distribution", "send", "actions.distribution"},
    {ToolStatus::ready(), "Optimize scanned documents", "scan-text", "actions.optimize_scans"},
    {ToolStatus::planned("M13"), "Archive documents", "file-check", "actions.archive"},
};
constexpr ToolSection kActionsSections[] = {
    {"Actions list", kActionsItems0},
};
constexpr ToolItem kAccessibilityItems0[] = {
    {ToolStatus::ready(), "Automatically tag PDF", "tag", "a11y.autotag"},
    {ToolStatus::ready(), "Change reading options", "book-open", "a11y.reading_options"},
    {ToolStatus::ready(), "Check for accessibility", "accessibility", "a11y.check"},
    {ToolStatus::ready(), "Open accessibility report", "file-text", "a11y.report"},
    {ToolStatus::ready(), "Add alternate text", "image", "a11y.alt_text"},
    {ToolStatus::ready(), "Tags panel", "tag", "a11y.tags"},
    {ToolStatus::planned("M12"), "Fix reading order", "list-ordered", "a11y.reading_order"},
};
constexpr ToolSection kAccessibilitySections[] = {
    {"Accessibility", kAccessibilityItems0},
};
constexpr ToolItem kStandardsItems0[] = {
    {ToolStatus::ready(), "Save as PDF/A", "file-check", "standards.pdfa"},
    {ToolStatus::planned("M11"), "Save as PDF/X", "file-check", "standards.pdfx"},
    {ToolStatus::planned("M11"), "Save as PDF/UA", "accessibility", "standards.pdfua"},
    {ToolStatus::planned("M11"), "Preflight", "file-check", "preflight.run"},
};
constexpr ToolSection kStandardsSections[] = {
    {"Standards", kStandardsItems0},
};
constexpr ToolItem kSearchIndexItems0[] = {
    {ToolStatus::planned("M12"), "Manage embedded index", "file-search", "search.index"},
};
constexpr ToolSection kSearchIndexSections[] = {
    {"Index", kSearchIndexItems0},
};
constexpr ToolItem kJavascriptItems0[] = {
    {ToolStatus::ready(), "Console", "braces", "tools.js_console"},
    {ToolStatus::ready(), "Document JavaScripts", "file-text", "tools.document_js"},
    {ToolStatus::planned("M6"), "Document actions", "list-checks", "js.actions"},
};
constexpr ToolSection kJavascriptSections[] = {
    {"JavaScript", kJavascriptItems0},
};
constexpr ToolItem kAiItems0[] = {
    {ToolStatus::needs_ai_provider(), "Summarize", "sparkles", "ai.summary"},
    {ToolStatus::needs_ai_provider(), "Ask about this document", "message-circle-reply", "ai.ask"},
    {ToolStatus::needs_ai_provider(), "Translate", "languages", "ai.translate"},
};
constexpr ToolSection kAiSections[] = {
    {"Bring your own model (off by default)", kAiItems0},
};

constexpr ToolPage kToolPages[] = {
    {ToolStatus::ready(), "export", "Export a PDF", "file-output", kExportSections, std::nullopt, {0x3A, 0x6F, 0xE8}},
    {ToolStatus::ready(), "fill_sign", "Fill & Sign", "pen-line", kFillSignSections, std::nullopt, {0x8E, 0x4E, 0xE6}},
    {ToolStatus::ready(), "edit", "Edit a PDF", "file-pen-line", kEditSections, std::nullopt, {0xD6, 0x3B, 0x8F}},
    {ToolStatus::ready(), "create", "Create a PDF", "file-plus-2", kCreateSections, std::nullopt, {0xE0, 0x3E, 0x3E}},
    {ToolStatus::ready(), "combine", "Combine files", "files", kCombineSections, std::nullopt, {0x3A, 0x6F, 0xE8}},
    {ToolStatus::ready(), "organize", "Organize pages", "layout-grid", kOrganizeSections, std::nullopt, {0x2D, 0x9D, 0x5B}},
    {ToolStatus::ready(), "comment", "Add comments", "message-square-text", kCommentSections, std::nullopt, {0xE8, 0x8A, 0x1A}},
    {ToolStatus::ready(), "scan", "Scan & OCR", "scan-text", kScanSections, std::nullopt, {0x2D, 0x9D, 0x5B}},
    {ToolStatus::ready(), "protect", "Protect a PDF", "shield-check", kProtectSections, std::nullopt, {0x3A, 0x6F, 0xE8}},
    {ToolStatus::ready(), "redact", "Redact a PDF", "rectangle-horizontal", kRedactSections, std::nullopt, {0xE0, 0x3E, 0x3E}},
    {ToolStatus::ready(), "compress", "Compress a PDF", "file-down", kCompressSections, std::nullopt, {0xE0, 0x3E, 0x3E}},
    {ToolStatus::ready(), "form", "Prepare a form", "text-cursor-input", kFormSections, std::nullopt, {0x8E, 0x4E, 0xE6}},
    {ToolStatus::ready(), "stamp", "Add a stamp", "stamp", kStampSections, std::nullopt, {0x8E, 0x4E, 0xE6}},
    {ToolStatus::ready(), "certificate", "Use a certificate", "badge-check", kCertificateSections, std::nullopt, {0x14, 0x9C, 0xA8}},
    {ToolStatus::ready(), "print_production", "Use print production", "printer", kPrintProductionSections, std::nullopt, {0x8E, 0x4E, 0xE6}},
    {ToolStatus::ready(), "measure", "Measure objects", "ruler", kMeasureSections, std::nullopt, {0xD6, 0x3B, 0x8F}},
    {ToolStatus::ready(), "compare", "Compare files", "git-compare", kCompareSections, std::nullopt, {0xD6, 0x3B, 0x8F}},
    {ToolStatus::ready(), "actions", "Use guided actions", "list-checks", kActionsSections, std::nullopt, {0x8E, 0x4E, 0xE6}},
    {ToolStatus::ready(), "accessibility", "Prepare for accessibility", "accessibility", kAccessibilitySections, std::nullopt, {0x8E, 0x4E, 0xE6}},
    {ToolStatus::ready(), "standards", "Apply PDF standards", "file-check", kStandardsSections, std::nullopt, {0xE0, 0x3E, 0x3E}},
    {ToolStatus::planned("M12"), "search_index", "Add search index", "file-search", kSearchIndexSections, std::nullopt, {0x2D, 0x9D, 0x5B}},
    {ToolStatus::ready(), "javascript", "Use JavaScript", "braces", kJavascriptSections, std::nullopt, {0x3A, 0x6F, 0xE8}},
    {ToolStatus::needs_ai_provider(), "ai", "AI assistant", "sparkles", kAiSections, "Optional", {0xD6, 0x3B, 0x8F}},
};

static_assert(std::size(kToolPages) == 23);

}  // namespace

std::span<const ToolPage> tool_pages() noexcept { return kToolPages; }

bool all_items_planned(const ToolPage& page) noexcept {
    for (const ToolSection& section : page.sections)
        for (const ToolItem& item : section.items)
            if (item.status.kind != ToolStatus::Kind::Planned) return false;
    return true;
}

const ToolPage* find_tool_page(std::string_view id) noexcept {
    for (const ToolPage& page : kToolPages)
        if (page.id == id) return &page;
    return nullptr;
}

}  // namespace zantorel::engine
