// The form as a running script sees it: a tree of nodes (subform instances, areas,
// fields, exclusion groups, draws and page areas with content), each with its SOM path,
// value, presence and access, and every script of the form with the trigger that runs it;
// and the small services a scripting session starts from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/xfa/convert.hpp"
#include "zantorel/xfa/data.hpp"
#include "zantorel/xfa/template.hpp"

namespace zantorel::xfa {

// Nodes of one view, scripts of one view, and instances of one subform.
inline constexpr std::size_t kMaxScriptNodes = 200'000;
inline constexpr std::size_t kMaxScriptRecords = 20'000;
inline constexpr std::uint64_t kMaxScriptInstances = 50;

struct ScriptNode {
    // Kind codes the script host reads.
    static constexpr std::uint8_t kSubform = 0, kField = 1, kExclGroup = 2, kDraw = 3, kArea = 4, kEmpty = 255;

    std::optional<std::uint64_t> occur_max = 1;
    std::string name;
    std::string path;
    std::string value;
    std::string presence;
    std::string access;
    std::vector<ScriptNode> children;
    std::uint64_t occur_min = 1;
    std::uint64_t index = 0;
    bool numeric = false;
    bool repeatable = false;
    std::uint8_t kind = kEmpty;
    friend bool operator==(const ScriptNode&, const ScriptNode&) = default;
};

struct ScriptRecord {
    std::string path;
    std::string trigger;
    std::string script;
    std::optional<std::string> message;
    bool formcalc = false;
    friend bool operator==(const ScriptRecord&, const ScriptRecord&) = default;
};

struct ScriptView {
    ScriptNode root;
    std::vector<ScriptRecord> scripts;
    bool truncated = false;
};

ScriptView build_script_nodes(const XfaTemplate& form_template, const DataNode* data, const XfaOverrides& overrides);
// 1 when the field's value changed, 0 when not (or nothing matched), 2 when the path names
// no field of the template (the view is to be built again).
int refresh_script_value(ScriptNode& root, const XfaTemplate& form_template, const DataNode* data, std::string_view path);
const FieldNode* find_template_field(const XfaTemplate& form_template, std::string_view path);
bool template_has_scripts(const XfaTemplate& form_template);
std::optional<DataNode> load_xfa(const cos::Document& document);
// Full names of the AcroForm fields that carry ZTSom, to that SOM path.
std::unordered_map<std::string, std::string> collect_som_paths(const cos::Document& document);

}  // namespace zantorel::xfa
