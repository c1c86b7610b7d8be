// The modal prompts that sit over the main window: open password, save before closing,
// link and local-file confirmations, permissions password. Another part of the program
// asks a question by filling a pending record; `draw_prompts`, once per frame, draws
// every prompt whose record is set and carries out an answer in the frame in which it
// is given, by taking the record out and handing it to the answering operation.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/dialogs/secret.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/modal.hpp"
#include "zantorel/gui/theme/response.hpp"

namespace zantorel::gui {

enum class PasswordAnswer : std::uint8_t { Submit, Cancel, None };
enum class SaveAnswer : std::uint8_t { DontSave, Save, Cancel };
enum class LinkAnswer : std::uint8_t { Deny, Allow, None };
enum class FullSaveAnswer : std::uint8_t { SaveAs, SaveInFull, Cancel };
// Why a save over the document's own file asks first: its cross-reference data was rebuilt
// (the changes can't be appended), or the file changed on disk since it was read here.
enum class FullSaveReason : std::uint8_t { DamagedFile, ChangedOnDisk };

enum class LinkSource : std::uint8_t { Link, Button, Script };
// "A link", "A button", "A script" (English; translated when shown).
std::string_view link_source_text(LinkSource source);

struct PendingPassword {
    std::string name;                    // the file's display name
    SecretText password;                 // edited in place by the prompt
    std::optional<std::string> error;    // English
    std::uint64_t request = 0;           // the open request that waits, as its answering side numbers it
};

struct PendingUnlock {
    std::string name;
    SecretText password;
    std::optional<std::string> error;
    engine::DocId document;
    std::optional<std::string> waiting_command;  // the command that waits for the permission
};

// What waits for the save prompt besides one tab: quitting, installing an update, or
// closing every tab; each asks about the first tab with unsaved changes.
enum class AppAction : std::uint8_t { Quit, InstallUpdate, CloseAll };
struct PendingClose {
    std::variant<engine::DocId, AppAction> waiting;
};

// A save over the document's own file that can't be an update, because the file's
// cross-reference data was rebuilt when it was read: the user chooses a new file (the
// default), the whole file written again in its place, or nothing.
struct PendingFullSave {
    engine::DocId document;
    std::string path;  // the file the save was asked for
    std::string name;  // the document's display name
    bool breaks_signatures = false;  // the document is signed
    FullSaveReason reason = FullSaveReason::DamagedFile;
};

struct PendingLink {
    std::string address;
    LinkSource source = LinkSource::Link;
};

struct PendingLocalLink {
    std::filesystem::path path;
    engine::LinkDestination destination;  // the place to show once the file is open
    engine::DocId source;
};

// The pending records of the application.
struct Prompts {
    std::optional<PendingPassword> password;
    std::optional<PendingClose> close;
    std::optional<PendingFullSave> full_save;
    std::optional<PendingLink> link;
    std::optional<PendingLocalLink> local_link;
    std::optional<PendingUnlock> unlock;

    // Stores a link request only while neither link record is set; answers whether it was stored.
    bool ask_link(PendingLink request);
    bool ask_local_link(PendingLocalLink request);
};

// The operations that carry out the answers. Each receives the record taken out of
// `Prompts`; it may set a new record (a wrong password asks again). A failure comes
// back as a message for a toast.
class PromptOperations {
public:
    virtual ~PromptOperations() = default;
    virtual std::optional<std::string> answer_open_password(PendingPassword record, std::optional<SecretText> password) = 0;
    virtual std::optional<std::string> answer_unlock(PendingUnlock record, std::optional<SecretText> password) = 0;
    // The name of the document the save prompt asks about, or none when it is gone (the
    // waiting action then goes on as if "Don't save" was answered).
    virtual std::optional<std::string> save_prompt_document(const PendingClose& record) = 0;
    virtual std::optional<std::string> resume_pending_action(PendingClose record, SaveAnswer answer) = 0;
    virtual std::optional<std::string> answer_full_save(PendingFullSave record, FullSaveAnswer answer) = 0;
    virtual std::optional<std::string> open_url(const std::string& address) = 0;
    virtual std::optional<std::string> answer_local_link(PendingLocalLink record, LinkAnswer answer) = 0;
};

// Hands a web or e-mail address to the desktop (`xdg-open` as one argument, no shell)
// when the engine's address check accepts it; a refusal comes back as a message.
std::optional<std::string> open_checked_address(std::string_view address);

// The part of the frame's prompt order that another window draws: the tool dialog
// window, between the link prompts and the unlock prompt; skipped when empty. The App
// fills it with its tool dialog card (libs/gui/app/src/frame/frame_draw.cpp).
struct PromptHooks {
    std::function<void(Context&)> tool_dialog;
};

// Draws the prompts in their fixed order; answers the messages the answering
// operations gave (for toasts).
std::vector<std::string> draw_prompts(Context& ctx, Prompts& prompts, PromptOperations& operations,
                                      const PromptHooks& hooks = {});

// The body of the save card, 420 points wide: none while no answer was given.
std::optional<SaveAnswer> save_prompt_body(Context& ctx, std::string_view document_name);
// The save prompt as its own modal: dismissal answers Cancel.
std::optional<SaveAnswer> save_prompt(Context& ctx, std::string_view document_name);

// The body of the card that asks how to save a file that can't take an update, 420
// points wide: none while no answer was given. Enter answers "Save as…".
std::optional<FullSaveAnswer> full_save_prompt_body(Context& ctx, const PendingFullSave& record);

// "Yes" or "No", translated.
std::string yes_no_text(bool flag);

// The card rectangle a prompt stored when it was last drawn (its frame).
std::optional<Rect> card_rect(Context& ctx, std::string_view modal_id);

// The common parts of a prompt card.
// Whether `modal_id` is the topmost modal (no pop-up or modal above it).
bool is_topmost_modal(std::string_view modal_id);
// A prompt is dismissed in a frame without an answer by a click on its backdrop or by
// Escape, while it is the topmost modal; a matching Escape is consumed.
bool prompt_dismissed(Context& ctx, const ModalResponse& response, std::string_view modal_id);
// The icon (22 points, accent) and the title in "semibold"; the row's response.
Response prompt_title_row(Context& ctx, std::string_view icon, std::string_view title, float size);
// The save prompt's title names documents of 81 characters or more shortened; its
// tooltip then shows the full name. None when the name is shown whole.
std::optional<std::string> save_title_tooltip(std::string_view document_name);
struct FooterButton {
    std::string_view label;  // already translated
    bool primary = false;
    float gap_before = 0;  // extra space on its right (the row runs right to left)
};
// The footer's buttons from right to left, ending at the content's right edge; answers
// the index of the clicked one.
std::optional<std::size_t> prompt_footer(Context& ctx, float content_width, std::span<const FooterButton> buttons);
// Keeps the card's rectangle (the content widened by the margins) under the modal's id.
void store_card_rect(Context& ctx, const ModalResponse& response);
// Text of a scroll area at most `max_height` high, broken anywhere to fit the width.
void wrapped_text_box(Context& ctx, std::string_view id, std::string_view text, float width, float max_height);

}  // namespace zantorel::gui
