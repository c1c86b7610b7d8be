// Form data going out of an open document, and the field values of data files merged
// into one spreadsheet. Neither changes an open document.
#include "zantorel/base/bytes.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/forms/model.hpp"
#include "zantorel/xfa/data_store.hpp"
#include "zantorel/xfdf/readers.hpp"

namespace zantorel::engine {

namespace {

// The tree to export from: a copy of the object tree (cheap: the objects are shared),
// or the stored bytes, opened with the stored password when the export runs, for a
// document without one.
struct ExportSource {
    std::optional<cos::Document> tree;
    base::SharedBytes bytes;
    std::optional<std::string> password;

    std::expected<cos::Document, EngineError> open() const {
        if (tree) return *tree;
        auto opened = cos::Document::open(bytes, password);
        if (!opened) return std::unexpected(EngineError::write_failed(opened.error().message()));
        return std::move(*opened);
    }
};

bool has_xfa_form(const cos::Document& tree) {
    const auto acroform = forms::acroform_dictionary(tree);
    return acroform && acroform->contains_key("XFA");
}

}  // namespace

std::expected<FormDataExport, EngineError> Engine::form_data_export(DocId id, xfdf::FormDataFormat format,
                                                                   xfdf::ExportSwitches switches) const {
    const OpenDocument* doc = document(id);
    if (!doc) return std::unexpected(EngineError::no_such_document());
    ExportSource source{std::nullopt, doc->bytes(), doc->password()};
    if (const auto& editor = doc->editor()) source.tree = editor->document;
    return [source = std::move(source), format, switches,
            name = doc->name()]() -> std::expected<base::SharedBytes, EngineError> {
        auto tree = source.open();
        if (!tree) return std::unexpected(tree.error());
        const bool xfa = has_xfa_form(*tree);
        if (format == xfdf::FormDataFormat::Xdp && !xfa)
            return std::unexpected(EngineError::failed(std::string(xfdf::kXdpRefusal)));
        if (xfa && (format == xfdf::FormDataFormat::Xml || format == xfdf::FormDataFormat::Xdp)) {
            // The form's own data, copied out of its datasets packet.
            auto exported = run_guarded([&] { return xfa::export_xfa_data(*tree, format == xfdf::FormDataFormat::Xdp, name); });
            if (exported.crashed())
                return std::unexpected(EngineError::write_failed("the form data export failed unexpectedly (" +
                                                                 exported.crash_message() + ")"));
            if (!exported.result()) return std::unexpected(EngineError::failed(exported.result().error().message()));
            return base::SharedBytes(base::to_vec(*exported.result()));
        }
        auto exported = run_guarded([&] { return xfdf::export_form_data(*tree, format, switches, name); });
        if (exported.crashed())
            return std::unexpected(EngineError::write_failed("the form data export failed unexpectedly (" +
                                                             exported.crash_message() + ")"));
        return base::SharedBytes(std::move(exported.result()));
    };
}

std::expected<base::SharedBytes, EngineError> Engine::export_form_data(DocId id, xfdf::FormDataFormat format,
                                                                       xfdf::ExportSwitches switches) const {
    auto prepared = form_data_export(id, format, switches);
    if (!prepared) return std::unexpected(prepared.error());
    return (*prepared)();
}

std::expected<std::string, EngineError> Engine::merge_form_data(const std::vector<FormDataFile>& files) {
    std::vector<std::vector<xfdf::FieldRecord>> records;
    for (const FormDataFile& file : files) {
        auto read = run_guarded([&] { return xfdf::data_file_records(base::as_chars(file.bytes.view())); });
        if (read.crashed()) return std::unexpected(EngineError::message_text(file.name + ": " + read.crash_message()));
        if (!read.result()) return std::unexpected(EngineError::message_text(file.name + ": " + read.result().error().message()));
        records.push_back(std::move(*read.result()));
    }
    return xfdf::merge_spreadsheet(records);
}

}  // namespace zantorel::engine
