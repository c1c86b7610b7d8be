// The host the program hands XFA script runs until the XFA form model exists: every
// operation answers that the model is not available, so a script that touches the
// form fails with that message while one that only computes still runs.
#include "zantorel/js/xfa/host.hpp"

namespace zantorel::js {

namespace {

class UnavailableXfaHost final : public XfaHost {
public:
    ScriptResult<std::uint64_t> node_count() const override { return unavailable(); }
    ScriptResult<const XfaNodeRecord*> live_node(XfaNodeIndex) const override { return unavailable(); }
    ScriptResult<XfaNodeIndex> current_node() const override { return unavailable(); }
    ScriptResult<XfaDocumentInfo> document_info() const override { return unavailable(); }
    ScriptResult<std::vector<XfaNodeIndex>> resolve_som(XfaNodeIndex, std::string_view) const override {
        return unavailable();
    }
    ScriptResult<std::optional<XfaNodeIndex>> child_named(XfaNodeIndex, std::string_view) const override {
        return unavailable();
    }
    ScriptResult<std::vector<XfaNodeIndex>> siblings_named(XfaNodeIndex, std::string_view) const override {
        return unavailable();
    }
    ScriptResult<std::vector<XfaNodeIndex>> children_named(XfaNodeIndex, std::string_view) const override {
        return unavailable();
    }
    ScriptResult<std::vector<XfaNodeIndex>> find_named_descendants(XfaNodeIndex, std::string_view) const override {
        return unavailable();
    }
    ScriptResult<bool> set_value(XfaNodeIndex, std::string) override { return unavailable(); }
    ScriptResult<void> set_presence(XfaNodeIndex, std::string) override { return unavailable(); }
    ScriptResult<void> set_access(XfaNodeIndex, std::string) override { return unavailable(); }
    ScriptResult<std::optional<XfaNodeIndex>> add_instance(XfaNodeIndex, std::string_view) override {
        return unavailable();
    }
    ScriptResult<void> remove_instance(XfaNodeIndex, std::string_view, std::uint64_t) override { return unavailable(); }
    ScriptResult<void> set_instances(XfaNodeIndex, std::string_view, std::uint64_t) override { return unavailable(); }
    ScriptResult<void> record_effect(XfaEffect) override { return unavailable(); }
    ScriptResult<std::vector<XfaEffect>> take_effects() override { return unavailable(); }
    ScriptResult<std::vector<std::string>> take_console_lines() override { return unavailable(); }
    ScriptResult<std::vector<std::string>> limit_notes() const override { return unavailable(); }

private:
    static std::unexpected<ScriptError> unavailable() { return script_error(std::string(kXfaFormModelUnavailable)); }
};

}  // namespace

std::unique_ptr<XfaHost> make_program_xfa_host(XfaInputNode, std::string_view, XfaDocumentInfo) {
    return std::make_unique<UnavailableXfaHost>();
}

}  // namespace zantorel::js
