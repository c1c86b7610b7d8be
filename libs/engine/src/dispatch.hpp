// The edit dispatcher: turns one request into calls of the feature libraries on the
// working copy. One arm function per library; the transaction around it is
// Engine::apply_edit.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/engine/error.hpp"

namespace zantorel::engine {

struct FormRuntimeOptions {
    std::uint32_t presence = 0;
    std::uint64_t value = 0;
    bool ran_too_long = false;
};

// Built afresh for every edit; the dispatcher reads and fills it.
struct EditContext {
    ScriptEffects effects;
    std::vector<std::pair<std::string, std::string>> renamed_fields;
    bool text_measurer = false;
    std::optional<std::string> now_text;
    std::shared_ptr<void> form_runtime;
    std::uint64_t page_count = 0;
    Today today;
    std::uint64_t id_seed = 0;
    std::uint64_t id_counter = 0;
    FormRuntimeOptions form_runtime_options;
};

// The identity every comment-creating or comment-changing arm hands the comment layer.
struct CommentIdentity {
    std::string id;
    std::optional<std::string> date;
};
CommentIdentity new_comment_identity(EditContext& context);

// 32 bytes from the system random generator.
std::array<std::uint8_t, 32> random_block();
std::string hex_text(std::span<const std::uint8_t> bytes);

using ArmResult = std::expected<void, EngineError>;

ArmResult dispatch_edit(cos::Document& document, const Edit& edit, EditContext& context);

// Arms by library.
ArmResult organize_arm(cos::Document& document, const Edit& edit, EditContext& context);
ArmResult comment_arm(cos::Document& document, const Edit& edit, EditContext& context);
ArmResult form_arm(cos::Document& document, const Edit& edit, EditContext& context);
ArmResult accessibility_arm(cos::Document& document, const Edit& edit, EditContext& context);
ArmResult page_edit_arm(cos::Document& document, const Edit& edit, EditContext& context);
ArmResult redaction_arm(cos::Document& document, const Edit& edit, EditContext& context);
ArmResult exchange_arm(cos::Document& document, const Edit& edit, EditContext& context);
ArmResult protection_arm(cos::Document& document, const Edit& edit, EditContext& context);

}  // namespace zantorel::engine
