#include "zantorel/gui/app/hosts/prompt_cards.hpp"

#include <algorithm>

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/documents/closing.hpp"
#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/app/documents/saving.hpp"
#include "zantorel/gui/app/hosts/inspector_host.hpp"

namespace zantorel::gui::app {

namespace {

// The save prompt's record for what the App waits to do.
PendingClose pending_close_of(const App& app, PendingAction action) {
    switch (action) {
        case PendingAction::CloseTab: {
            if (app.close_tab_document) return PendingClose{*app.close_tab_document};
            if (app.active_tab && *app.active_tab < app.tabs.size()) return PendingClose{app.tabs[*app.active_tab].doc_id};
            return PendingClose{engine::DocId{}};
        }
        case PendingAction::Quit: return PendingClose{AppAction::Quit};
        case PendingAction::InstallUpdate: return PendingClose{AppAction::InstallUpdate};
        case PendingAction::CloseAll: return PendingClose{AppAction::CloseAll};
    }
    return PendingClose{AppAction::Quit};
}

bool same_waiting(const PendingClose& a, const PendingClose& b) { return a.waiting == b.waiting; }

// The tab the save prompt asks about: the named document's, or for an action of the
// whole program the first tab with unsaved changes.
std::optional<std::size_t> save_prompt_tab(const App& app, const PendingClose& record) {
    if (const auto* id = std::get_if<engine::DocId>(&record.waiting)) {
        for (std::size_t i = 0; i < app.tabs.size(); ++i)
            if (app.tabs[i].doc_id == *id) return i;
        return std::nullopt;
    }
    for (std::size_t i = 0; i < app.tabs.size(); ++i)
        if (tab_has_unsaved_changes(app, i)) return i;
    return std::nullopt;
}

SavePromptAnswer save_prompt_answer(SaveAnswer answer) {
    switch (answer) {
        case SaveAnswer::DontSave: return SavePromptAnswer::DontSave;
        case SaveAnswer::Save: return SavePromptAnswer::Save;
        case SaveAnswer::Cancel: break;
    }
    return SavePromptAnswer::Cancel;
}

std::optional<std::string> revealed(std::optional<SecretText> secret) {
    if (!secret) return std::nullopt;
    return std::string(secret->view());
}

// What the cards' answers would do, kept for the step after the drawing; the name of the
// document the save prompt asks about is read at once.
class KeptAnswers final : public PromptOperations {
public:
    KeptAnswers(const App& app, std::vector<PromptAnswer>& answers) : app_(app), answers_(answers) {}
    std::optional<std::string> answer_open_password(PendingPassword, std::optional<SecretText> password) override {
        answers_.push_back(PasswordAnswer{revealed(std::move(password))});
        return std::nullopt;
    }
    std::optional<std::string> answer_unlock(PendingUnlock record, std::optional<SecretText> password) override {
        answers_.push_back(UnlockAnswer{std::move(record), revealed(std::move(password))});
        return std::nullopt;
    }
    std::optional<std::string> save_prompt_document(const PendingClose& record) override {
        const std::optional<std::size_t> tab = save_prompt_tab(app_, record);
        if (!tab) return std::nullopt;
        const engine::OpenDocument* doc = app_.engine.document(app_.tabs[*tab].doc_id);
        if (!doc) return std::nullopt;
        return doc->name();
    }
    std::optional<std::string> resume_pending_action(PendingClose, SaveAnswer answer) override {
        answers_.push_back(SavePromptReply{answer});
        return std::nullopt;
    }
    std::optional<std::string> answer_full_save(PendingFullSave record, FullSaveAnswer answer) override {
        answers_.push_back(FullSaveReply{std::move(record), answer});
        return std::nullopt;
    }
    std::optional<std::string> open_url(const std::string& address) override {
        answers_.push_back(OpenAddress{address});
        return std::nullopt;
    }
    std::optional<std::string> answer_local_link(PendingLocalLink record, LinkAnswer answer) override {
        answers_.push_back(LocalLinkAnswer{std::move(record), answer == LinkAnswer::Allow});
        return std::nullopt;
    }

private:
    const App& app_;
    std::vector<PromptAnswer>& answers_;
};

}  // namespace

void PromptCards::draw(App& app, Context& ctx, const PromptHooks& hooks) {
    sync(app);
    KeptAnswers operations(app, answers);
    for (std::string& message : draw_prompts(ctx, prompts, operations, hooks)) app.show_toast_text(std::move(message));
}

void PromptCards::apply_answers(App& app, Context& ctx) {
    std::vector<PromptAnswer> taken = std::exchange(answers, {});
    struct Apply {
        App& app;
        Context& ctx;
        PromptCards& cards;
        void operator()(PasswordAnswer& a) const {
            if (app.password_prompt && app.password_prompt->attachment)
                answer_attachment_password(app, std::move(a.password));
            else
                submit_password(app, std::move(a.password));
        }
        void operator()(UnlockAnswer& a) const {
            const PendingUnlock& r = a.record;
            if (submit_unlock(app, r.document, r.name, std::move(a.password), r.waiting_command))
                cards.prompts.unlock =
                    PendingUnlock{r.name, SecretText(), std::string(kWrongPassword), r.document, r.waiting_command};
        }
        void operator()(SavePromptReply& a) const { resume_pending_action(app, ctx, save_prompt_answer(a.answer)); }
        void operator()(FullSaveReply& a) const {
            answer_full_save_prompt(app, a.record, a.answer, std::exchange(cards.after_full_save, {}));
        }
        void operator()(OpenAddress& a) const {
            if (std::optional<std::string> message = open_checked_address(a.address)) app.show_toast_text(*message);
        }
        void operator()(LocalLinkAnswer& a) const { answer_remote_link_prompt(app, std::move(a.record), a.allowed); }
    };
    for (PromptAnswer& answer : taken) std::visit(Apply{app, ctx, *this}, answer);
    sync(app);
}

void PromptCards::sync(const App& app) {
    // The save card stands for the App's waiting action: it shows while one waits and
    // asks about the document that action names.
    if (!app.awaiting_save_prompt) {
        prompts.close.reset();
    } else {
        PendingClose wanted = pending_close_of(app, *app.awaiting_save_prompt);
        if (!prompts.close || !same_waiting(*prompts.close, wanted)) prompts.close = std::move(wanted);
    }
    if (!app.password_prompt) {
        prompts.password.reset();
        return;
    }
    const PasswordPrompt& p = *app.password_prompt;
    // A new prompt (or the same one asked again) starts with an empty field.
    const void* bytes = p.source.bytes.view().data();
    if (!prompts.password || prompts.password->name != p.name || prompts.password->error != p.message ||
        shown_bytes != bytes) {
        prompts.password = PendingPassword{p.name, SecretText(), p.message, ++raised};
        shown_bytes = bytes;
    }
}

}  // namespace zantorel::gui::app
