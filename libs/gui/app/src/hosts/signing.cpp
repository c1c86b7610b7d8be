#include "zantorel/gui/app/hosts/signing.hpp"

#include <algorithm>
#include <memory>

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/hosts/tool_dialog_host.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/app/documents/saving.hpp"
#include "zantorel/gui/app/documents/validating.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/hosts/workspace.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/base/regular_file_start.hpp"
#include "zantorel/engine/signature_image.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/pickers/requests.hpp"
#include "zantorel/gui/sign/digital_ids.hpp"
#include "zantorel/sign/store.hpp"

namespace zantorel::gui::app {

namespace {

namespace gs = ::zantorel::gui::sign;
namespace zs = ::zantorel::sign;

canvas::DocumentTab* active_tab_of(App& app) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return nullptr;
    return &app.tabs[*app.active_tab];
}

std::optional<std::filesystem::path> id_folder(const App& app) {
    if (!app.recovery.store) return std::nullopt;
    return gs::digital_id_folder(app.recovery.store->folder());
}

void fail_in_dialog(App& app, std::string message) {
    if (app.signing->dialog) app.signing->dialog->error = std::move(message);
}

// The certificate folder's identities as list entries: the usable ones first, then
// the certificates that have a key which can't sign, with the reason.
IdWorkOutcome list_certificate_folder() {
    ListedStore listed;
    auto found = zs::list_store_identities();
    if (!found) {
        listed.failure = found.error().message();
        return listed;
    }
    for (const zs::SigningIdentity& identity : found->identities)
        listed.entries.push_back(gs::entry_from_certificate(zs::windows_identity_key(identity.certificate),
                                                            identity.certificate));
    for (const zs::UnusableCertificate& u : found->unusable) {
        if (u.no_private_key) continue;  // a certificate without a key is nobody's ID
        settings::DigitalIdEntry entry;
        std::string key;
        for (char c : u.fingerprint)
            if (c != ' ') key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        entry.path = "windows:" + key;
        entry.name = u.name;
        entry.unusable = u.reason;
        listed.entries.push_back(std::move(entry));
    }
    return listed;
}

void take_listing(App& app, ListedStore listed) {
    const bool was_empty = app.digital_ids.empty();
    gs::drop_store_entries(app.digital_ids);
    for (settings::DigitalIdEntry& entry : listed.entries) app.digital_ids.push_back(std::move(entry));
    if (listed.failure)
        app.show_toast_fmt("The certificate folder's digital IDs couldn't be listed: {e}", {{"e", *listed.failure}});
    if (!app.signing->dialog) return;
    gs::SignDialog& d = *app.signing->dialog;
    if (!d.selected) d.selected = gs::first_usable(app.digital_ids);
    // A dialog that opened on an empty list shows the list once the folder filled it.
    if (was_empty && !app.digital_ids.empty() && d.page == gs::SignPage::Configure && d.id_name.empty() &&
        d.file_path.empty())
        gs::go_to_page(d, gs::SignPage::Choose);
}

void take_added_id(App& app, AddedId added) {
    const std::size_t index =
        gs::upsert_entry(app.digital_ids, gs::entry_from_certificate(std::move(added.path), added.certificate));
    if (app.signing->dialog) gs::configure_succeeded(*app.signing->dialog, index);
}

// The picture of the signature the dialog asks for: none for the signer's name.
std::optional<settings::SavedSig> chosen_picture(const App& app, const gs::SignDialog& d) {
    if (std::holds_alternative<settings::FillSignSignature>(d.graphic)) return app.saved_signature;
    if (const auto* image = std::get_if<settings::SignatureImage>(&d.graphic)) return settings::SavedSig(*image);
    return std::nullopt;
}

void validate_document(App& app, engine::DocId id) {
    auto order = app.engine.validation_job(id);
    if (!order) return;
    auto started = start_job(app, std::move(*order), [](App& a, engine::JobResult result) {
        if (auto taken = a.engine.finish_validation(std::move(result)); !taken)
            a.show_toast_fmt("Couldn't check the signatures: {e}", {{"e", taken.error().message()}});
    });
    if (!started) app.show_toast_fmt("Couldn't check the signatures: {e}", {{"e", started.error().message()}});
}

// The signed file is written and read back: the document goes on from it under its id.
void finish_signing(App& app, engine::DocId id, const std::string& path, const settings::SignGraphic& graphic,
                    engine::JobResult result) {
    if (auto applied = app.engine.finish_sign(std::move(result)); !applied) {
        app.show_toast_text(applied.error().message());
        return;
    }
    if (auto state = file_state_of(path)) app.known_file_states[id] = *state;
    app.sign_graphic = graphic;
    for (canvas::DocumentTab& tab : app.tabs)
        if (tab.doc_id == id) tab.reset_page_caches();
    refresh_tab_pages(app, id);
    set_side_panel(app, RightPanel::Signatures);
    validate_document(app, id);
    app.show_toast_fmt("Signed and saved to {path}", {{"path", path}});
}

// What the save dialog's answer goes on with: the identity, held until the job took it.
struct PreparedSigning {
    engine::DocId document;
    std::shared_ptr<zs::SigningIdentity> identity;
    zs::SignOptions options;
    settings::SignGraphic graphic;
};

bool start_signing_job(App& app, PreparedSigning& prepared, const std::string& path) {
    if (!prepared.identity) return false;
    zs::SigningIdentity identity = std::move(*prepared.identity);
    prepared.identity.reset();
    auto order = app.engine.sign_job(prepared.document, std::move(identity), prepared.options, path);
    if (!order) {
        app.show_toast_text(order.error().message());
        return false;
    }
    const engine::DocId id = prepared.document;
    auto started = start_job(app, std::move(*order),
                             [id, path, graphic = prepared.graphic](App& a, engine::JobResult result) {
                                 finish_signing(a, id, path, graphic, std::move(result));
                             });
    if (!started) app.show_toast_text(started.error().message());
    return started.has_value();
}

void signed_copy_chosen(App& app, std::shared_ptr<PreparedSigning> prepared, std::vector<std::filesystem::path> paths) {
    if (paths.empty()) {
        prepared->identity.reset();
        return;
    }
    const std::string path = paths.front().string();
    const bool went_on = finish_pending_edits(app, prepared->document, [prepared, path](App& a) {
        return start_signing_job(a, *prepared, path);
    });
    if (!went_on) prepared->identity.reset();
}

// The identity is unlocked and the picture decoded: the options, then the name of the
// signed copy.
void sign_unlocked(App& app, zs::SigningIdentity identity,
                   std::optional<std::expected<zs::SignatureGraphic, std::string>> made) {
    if (!app.signing->dialog || !app.signing->document) return;
    gs::SignDialog& d = *app.signing->dialog;
    const engine::DocId id = *app.signing->document;
    const engine::OpenDocument* doc = app.engine.document(id);
    if (!doc) return fail_in_dialog(app, "the document is not open");
    std::optional<zs::SignatureGraphic> graphic;
    if (made) {
        if (!*made) return fail_in_dialog(app, made->error());
        graphic = std::move(**made);
    }
    auto prepared = std::make_shared<PreparedSigning>(
        PreparedSigning{id, std::make_shared<zs::SigningIdentity>(std::move(identity)), gs::sign_options_of(d, graphic),
                        d.graphic});
    const bool shown = show_file_dialog(app, pickers::signed_copy_request(doc->name()), id,
        [prepared](App& a, std::vector<std::filesystem::path> paths) { signed_copy_chosen(a, prepared, std::move(paths)); });
    if (!shown) {
        prepared->identity.reset();
        return fail_in_dialog(app, "");
    }
    close_sign_dialog(app);
}

// The unlock of the chosen entry, on the dialog's work.
bool start_unlock(App& app) {
    if (!app.signing->dialog) return false;
    gs::SignDialog& d = *app.signing->dialog;
    const canvas::DocumentTab* tab = active_tab_of(app);
    if (!tab) {
        fail_in_dialog(app, "no document");
        return false;
    }
    if (!d.selected || *d.selected >= app.digital_ids.size() || app.digital_ids[*d.selected].unusable) {
        fail_in_dialog(app, "Choose a digital ID.");
        return false;
    }
    const std::string path = app.digital_ids[*d.selected].path;
    if (path.starts_with("keychain:")) {
        fail_in_dialog(app, path + ": Keychain identities are only available on macOS");
        return false;
    }
    app.signing->document = tab->doc_id;
    // The signature's picture is decoded on the same work, after the unlock.
    std::optional<settings::SavedSig> picture;
    if (gs::signs_visibly(d)) picture = chosen_picture(app, d);
    const bool started = app.signing->work.start(
        [path, password = d.password, picture = std::move(picture)]() -> IdWorkOutcome {
            std::expected<zs::SigningIdentity, std::string> identity = std::unexpected(std::string());
            if (path.starts_with("windows:")) {
                auto opened = zs::open_store_identity(path);
                if (!opened) return std::unexpected(opened.error().message());
                identity = std::move(*opened);
            } else {
                auto unlocked = gs::unlock_id_file(path, password.view());
                if (!unlocked) return std::unexpected(unlocked.error());
                identity = std::move(*unlocked);
            }
            UnlockedId done{std::move(*identity), std::nullopt};
            if (picture) done.graphic = gs::to_signing_graphic(*picture);
            return done;
        },
        app.job_repaint);
    if (!started) return false;
    d.busy = true;
    d.error.reset();
    return true;
}

// Reads and decodes a chosen picture on the dialog's work: a picture file is read only
// as far as the loader's own size check needs.
bool read_signature_picture(App& app, const std::filesystem::path& path, std::uint64_t generation) {
    return app.signing->work.start(
        [path, generation]() -> IdWorkOutcome {
            ChosenPicture chosen{generation, std::unexpected(std::string())};
            auto bytes = base::read_regular_file_start(path, engine::kSignatureFileLimit + 1);
            if (!bytes) {
                chosen.picture = std::unexpected(engine::SignatureImageError::read_failed(bytes.error().message()).message());
                return chosen;
            }
            auto image = engine::load_signature_image(*bytes);
            if (!image)
                chosen.picture = std::unexpected(image.error().message());
            else
                chosen.picture = settings::SignatureImage{image->png()};
            return chosen;
        },
        app.job_repaint);
}

// The chosen picture lands while the dialog of its generation is open: it becomes the
// dialog's picture and graphic.
void take_chosen_picture(App& app, ChosenPicture chosen) {
    if (!app.signing->dialog || app.dialog_generation != chosen.generation) return;
    if (!chosen.picture)
        return app.show_toast_fmt("Couldn't import the signature image: {e}", {{"e", chosen.picture.error()}});
    app.signing->dialog->chosen_image = *chosen.picture;
    app.signing->dialog->graphic = std::move(*chosen.picture);
}

}  // namespace

void SigningStateDeleter::operator()(SigningState* state) const { delete state; }

SigningStatePtr make_signing_state() { return SigningStatePtr(new SigningState); }

void open_sign_dialog(App& app, gs::SignOpening opening) {
    gs::drop_store_entries(app.digital_ids);
    close_sign_dialog(app);
    gs::SignDialog d = gs::new_sign_dialog(opening, app.digital_ids);
    d.graphic = gs::usable_graphic(app.sign_graphic, app.saved_signature.has_value());
    if (const auto* image = std::get_if<settings::SignatureImage>(&d.graphic)) d.chosen_image = *image;
    app.signing->dialog = std::move(d);
    app.dialog = settings::Dialog::Sign;
    app.dialog_state = {};
    if (app.signing->list_store && app.signing->work.start(list_certificate_folder, app.job_repaint))
        app.signing->dialog->busy = true;
}

void close_sign_dialog(App& app) {
    if (app.signing->dialog) gs::wipe_secrets(*app.signing->dialog);
    app.signing->dialog.reset();
    if (app.dialog == settings::Dialog::Sign) {
        app.dialog.reset();
        app.dialog_state = {};
    }
}

void configure_digital_id(App& app) {
    if (!app.signing->dialog) return;
    gs::SignDialog& d = *app.signing->dialog;
    if (d.busy) return;
    std::function<IdWorkOutcome()> work;
    if (d.create_new) {
        if (auto problem = gs::new_id_form_problem(d)) return fail_in_dialog(app, *problem);
        gs::NewIdForm form{d.id_name, d.organizational_unit, d.organization_name, d.email, d.country,
                           d.new_password, d.key_algorithm};
        work = [form = std::move(form), now = app.engine.unix_time(), folder = id_folder(app)]() -> IdWorkOutcome {
            auto made = gs::create_digital_id_file(form, now, folder);
            if (!made) return std::unexpected(made.error());
            return AddedId{made->path.string(), std::move(made->certificate)};
        };
    } else {
        work = [path = d.file_path, password = d.file_password]() -> IdWorkOutcome {
            auto identity = gs::unlock_id_file(path, password.view());
            if (!identity) return std::unexpected(identity.error());
            // Only the certificate is kept; the key is opened again when signing.
            return AddedId{path, std::move(identity->certificate)};
        };
    }
    if (!app.signing->work.start(std::move(work), app.job_repaint)) return;
    d.busy = true;
    d.error.reset();
}

bool remove_digital_id(App& app, std::size_t index) {
    return gs::remove_entry(app.digital_ids, app.signing->dialog ? &*app.signing->dialog : nullptr, index);
}

void sign_with_selected_id(App& app) {
    if (!app.signing->dialog || app.signing->dialog->busy) return;
    // What is typed goes into the document first; a refusal shows its own message.
    const bool went_on = commit_text_edit(app, [](App& a) { return start_unlock(a); });
    if (!went_on && app.signing->dialog && !app.signing->dialog->busy && !app.signing->dialog->error)
        app.signing->dialog->error = "";
}

void browse_digital_id_file(App& app) {
    update_dialog_generation(app);
    const std::uint64_t generation = app.dialog_generation;
    show_file_dialog(app, pickers::digital_id_file_request(), std::nullopt,
                         [generation](App& a, std::vector<std::filesystem::path> paths) {
                             if (paths.empty() || !a.signing->dialog || a.dialog_generation != generation) return;
                             a.signing->dialog->file_path = paths.front().string();
                         });
}

void choose_signature_image(App& app) {
    update_dialog_generation(app);
    const std::uint64_t generation = app.dialog_generation;
    show_file_dialog(app, pickers::signature_image_request(), std::nullopt,
                         [generation](App& a, std::vector<std::filesystem::path> paths) {
                             if (paths.empty() || !a.signing->dialog || a.dialog_generation != generation) return;
                             if (read_signature_picture(a, paths.front(), generation))
                                 a.signing->dialog->busy = true;
                             else
                                 a.show_toast_fmt("Couldn't import the signature image: {e}",
                                                  {{"e", "another digital ID task is still running"}});
                         });
}

void take_signing_work(App& app) {
    std::optional<IdWorkOutcome> done = app.signing->work.take();
    if (!done) return;
    if (app.signing->dialog) app.signing->dialog->busy = false;
    if (!*done) return fail_in_dialog(app, done->error());
    std::visit(
        [&](auto& result) {
            using T = std::decay_t<decltype(result)>;
            if constexpr (std::is_same_v<T, AddedId>) take_added_id(app, std::move(result));
            if constexpr (std::is_same_v<T, ListedStore>) take_listing(app, std::move(result));
            if constexpr (std::is_same_v<T, UnlockedId>)
                sign_unlocked(app, std::move(result.identity), std::move(result.graphic));
            if constexpr (std::is_same_v<T, ChosenPicture>) take_chosen_picture(app, std::move(result));
        },
        **done);
}

void apply_sign_dialog_actions(App& app, const gs::SignDialogActions& a) {
    if (a.close) return close_sign_dialog(app);
    if (a.remove) remove_digital_id(app, *a.remove);
    if (a.configure_ok) configure_digital_id(app);
    if (a.browse_id_file) browse_digital_id_file(app);
    if (a.choose_image) choose_signature_image(app);
    if (a.sign) sign_with_selected_id(app);
}

void trust_certificate(App& app, const zs::Certificate& certificate) {
    const engine::TrustedList& current = app.engine.trusted_certificates();
    std::vector<zs::Certificate> list = current ? *current : std::vector<zs::Certificate>{};
    if (std::ranges::find(list, certificate.der, &zs::Certificate::der) == list.end()) list.push_back(certificate);
    app.engine.set_trusted_certificates(std::move(list));
    revalidate_open_documents(app);
}

void open_signed_version(App& app, std::uint64_t length) {
    const canvas::DocumentTab* tab = active_tab_of(app);
    const engine::OpenDocument* doc = tab ? app.engine.document(tab->doc_id) : nullptr;
    if (!doc) return;
    std::string stem = doc->name();
    while (stem.ends_with(".pdf")) stem.resize(stem.size() - 4);
    // The signed bytes are copied out of the file on a job; the copy opens once it is made.
    engine::JobOrder order{doc->id(), doc->revision(), engine::JobKind::Read,
                           std::string(i18n::tr("View signed version")), false, {}};
    order.work = [bytes = doc->bytes(), length, name = stem + " (signed version).pdf"](
                     engine::JobControl&) -> std::expected<engine::JobOutput, engine::EngineError> {
        const std::uint64_t end = std::min<std::uint64_t>(bytes.size(), length);
        engine::ReadFiles copied;
        copied.files.push_back({name, base::SharedBytes::copy_of(bytes.view().subspan(0, end)), std::nullopt, std::nullopt});
        return copied;
    };
    auto started = start_job(app, std::move(order), [password = doc->password()](App& a, engine::JobResult result) {
        auto* copied = result.outcome ? std::get_if<engine::ReadFiles>(&*result.outcome) : nullptr;
        if (!copied || copied->files.empty()) return;
        engine::ReadFile& file = copied->files.front();
        OpenSource source{std::nullopt, std::move(file.bytes)};
        if (auto queued = queue_open(a, std::move(file.name), std::move(source), password, std::nullopt); !queued)
            a.show_toast_fmt("Couldn't open the signed version: {e}", {{"e", queued.error()}});
    });
    if (!started) app.show_toast_fmt("Couldn't open the signed version: {e}", {{"e", started.error().message()}});
}

void apply_signing_step(App& app) {
    apply_sign_dialog_actions(app, std::exchange(app.signing->actions, {}));
    // Escape or a click beside the card closed the window: the dialog goes with it.
    if (app.signing->dialog && app.dialog != settings::Dialog::Sign) close_sign_dialog(app);
}

void sign_field_clicked(App& app, const std::string& name, bool signed_already) {
    if (signed_already) {
        std::vector<std::string>& expanded = app.panel_memory.expanded_signatures;
        if (std::ranges::find(expanded, name) == expanded.end()) expanded.push_back(name);
        set_side_panel(app, RightPanel::Signatures);
        return;
    }
    const canvas::DocumentTab* tab = active_tab_of(app);
    gs::SignOpening opening;
    opening.page_index = tab ? tab->current_page : 0;
    opening.field_name = name;
    open_sign_dialog(app, std::move(opening));
}

}  // namespace zantorel::gui::app
