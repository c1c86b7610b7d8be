// The dialog drawn headless: its three pages, what their buttons ask for, the list's
// rows, and the password's Enter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>

#include <imgui.h>

#include "zantorel/engine/export.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/sign/dialog_view.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/testing/widget_places.hpp"

namespace zantorel::gui::sign {
namespace {

using testing::Harness;

DigitalIdEntry entry(std::string path, std::string name, std::optional<std::string> unusable = std::nullopt) {
    DigitalIdEntry e;
    e.path = std::move(path);
    e.name = std::move(name);
    e.issuer = "Issuer";
    e.expires = "2031.01.01";
    e.unusable = std::move(unusable);
    return e;
}

struct Dialog {
    Harness h;
    std::vector<DigitalIdEntry> entries;
    SignDialog state;
    SignDialogActions actions;
    std::optional<settings::SavedSig> saved_signature;
    explicit Dialog(std::vector<DigitalIdEntry> list, SignOpening opening = {})
        : entries(std::move(list)), state(new_sign_dialog(opening, entries)) {
        set_access_output(h.ui(), true);
    }
    void draw(Context& ui) {
        ImGui::SetNextWindowPos(ImVec2(20, 20));
        ImGui::SetNextWindowSize(ImVec2(760, 860));
        ImGui::Begin("dialog");
        const SignDialogActions a = sign_dialog_view(ui, state, {entries, saved_signature ? &*saved_signature : nullptr, false});
        actions.configure_ok |= a.configure_ok;
        actions.browse_id_file |= a.browse_id_file;
        actions.choose_image |= a.choose_image;
        actions.sign |= a.sign;
        actions.close |= a.close;
        if (a.remove) actions.remove = a.remove;
        ImGui::End();
    }
    void frames(int n = 3) {
        for (int i = 0; i < n; ++i) h.frame([&](Context& ui) { draw(ui); });
    }
    const WidgetDescription* node(std::string_view label) {
        frames();
        return testing::node_labelled(h.ui(), label);
    }
    // The text fields from the top of the dialog down.
    std::vector<Vec2> text_fields() {
        frames();
        std::vector<Vec2> out;
        const AccessTree* tree = access_tree(h.ui());
        for (const auto& [id, n] : tree->nodes) {
            if (n.role != WidgetRole::TextField) continue;
            const auto place = tree->places.find(id);
            if (place != tree->places.end() && place->second.bounds)
                out.push_back((place->second.bounds->min + place->second.bounds->max) * 0.5f);
        }
        std::ranges::sort(out, {}, &Vec2::y);
        return out;
    }
    bool click(std::string_view label) {
        frames();
        const std::optional<Vec2> at = testing::centre_of_label(h.ui(), label);
        if (!at) return false;
        h.click(*at);
        h.frames_until_idle([&](Context& ui) { draw(ui); });
        frames();
        return true;
    }
};

TEST(SignDialogView, AnEmptyListOpensOnTheConfigurePageWithoutBack) {
    Dialog d({});
    EXPECT_TRUE(d.node("Configure a Digital ID for Signing"));
    EXPECT_FALSE(d.node("Back"));
    for (std::string_view label : {"Name", "Organizational Unit", "Organization Name", "Email Address", "Country/Region",
                                   "Key Algorithm", "Password", "Confirm Password", "Save", "Cancel"})
        EXPECT_TRUE(d.node(label)) << label;
    ASSERT_TRUE(d.click("Save"));
    EXPECT_TRUE(d.actions.configure_ok);
    ASSERT_TRUE(d.click("Use a Digital ID from a file"));
    EXPECT_FALSE(d.state.create_new);
    EXPECT_TRUE(d.node("File (.p12, .pfx)"));
    EXPECT_TRUE(d.node("Continue"));
    ASSERT_TRUE(d.click("Browse\u2026"));
    EXPECT_TRUE(d.actions.browse_id_file);
    d.state.error = "The password is incorrect.";
    EXPECT_TRUE(d.node("The password is incorrect."));
    ASSERT_TRUE(d.click("Cancel"));
    EXPECT_TRUE(d.actions.close);
}

TEST(SignDialogView, TheChoosePageSelectsConfirmsRemovalAndContinues) {
    Dialog only_unusable({entry("windows:aa", "Old ID", "the key can't sign")});
    ASSERT_TRUE(only_unusable.node("Continue"));
    EXPECT_FALSE(only_unusable.node("Continue")->enabled) << "nothing usable is chosen";
    ASSERT_TRUE(only_unusable.click("Old ID"));
    EXPECT_FALSE(only_unusable.state.selected);

    Dialog d({entry("windows:bb", "Store ID"), entry("/a.p12", "File ID")});
    EXPECT_EQ(d.state.selected, 0u);
    ASSERT_TRUE(d.node("Remove"));
    EXPECT_FALSE(d.node("Remove")->enabled) << "a store entry can't be removed";
    ASSERT_TRUE(d.click("File ID"));
    EXPECT_EQ(d.state.selected, 1u);
    EXPECT_TRUE(d.node("Remove")->enabled);
    ASSERT_TRUE(d.click("Remove"));
    EXPECT_EQ(d.state.pending_removal, 1u);
    EXPECT_TRUE(d.node("Remove \"File ID\" from this list? The file itself is not deleted."));
    ASSERT_TRUE(d.click("Store ID"));
    EXPECT_FALSE(d.state.pending_removal) << "choosing another row cancels the question";
    ASSERT_TRUE(d.click("File ID"));
    ASSERT_TRUE(d.click("Remove"));
    ASSERT_TRUE(d.click("Remove"));
    EXPECT_EQ(d.actions.remove, 1u) << "the question's Remove confirms";
    ASSERT_TRUE(d.click("Continue"));
    EXPECT_EQ(d.state.page, SignPage::Sign);
}

TEST(SignDialogView, TheSignPageShowsWhatTheSignatureWillBe) {
    Dialog invisible({entry("/a.p12", "Ann")});
    invisible.state.page = SignPage::Sign;
    EXPECT_TRUE(invisible.node("Sign as \"Ann\""));
    EXPECT_TRUE(invisible.node("The signature will be invisible."));
    EXPECT_FALSE(invisible.node("Appearance"));
    EXPECT_FALSE(invisible.node("certify-p"));
    EXPECT_TRUE(invisible.node("Digital ID password"));

    SignOpening certify;
    certify.certify = true;
    certify.placement = PdfRect{0, 0, 200, 60};
    Dialog d({entry("/a.p12", "Ann")}, certify);
    d.state.page = SignPage::Sign;
    EXPECT_TRUE(d.node("Certify as \"Ann\""));
    EXPECT_TRUE(d.node("Sign")) << "the button reads Sign when certifying too";
    EXPECT_TRUE(d.node("certify-p"));
    EXPECT_TRUE(d.node("Appearance"));
    EXPECT_TRUE(d.node("Digitally signed by Ann\nDate: (the signing time)"));
    ASSERT_TRUE(d.node("Fill & Sign signature"));
    EXPECT_FALSE(d.node("Fill & Sign signature")->enabled) << "no saved signature";
    EXPECT_FALSE(d.node("Image")->enabled) << "no chosen picture";
    ASSERT_TRUE(d.click("Labels"));
    EXPECT_FALSE(d.state.appearance.show_labels);
    EXPECT_TRUE(d.node("Ann\n(the signing time)"));
    ASSERT_TRUE(d.click("Choose image\u2026"));
    EXPECT_TRUE(d.actions.choose_image);

    // Enter in the password signs.
    const std::vector<Vec2> fields = d.text_fields();
    ASSERT_EQ(fields.size(), 3u) << "reason, location, password";
    d.h.click(fields.back());
    d.frames();
    d.h.type("pw");
    d.frames();
    EXPECT_FALSE(d.actions.sign);
    EXPECT_TRUE(std::ranges::none_of(access_tree(d.h.ui())->nodes, [](const auto& n) { return n.second.text == "pw"; }))
        << "a typed password is never described";
    d.h.key_down(Key::Enter);
    d.frames(1);
    d.h.key_up(Key::Enter);
    d.frames();
    EXPECT_TRUE(d.actions.sign);
    EXPECT_EQ(d.state.password.view(), "pw");

    Dialog store({entry("windows:cc", "Store ID")});
    store.state.page = SignPage::Sign;
    EXPECT_TRUE(store.node("The key is in the certificate folder, which may ask to allow Zantorel to use it."));
    EXPECT_FALSE(store.node("Digital ID password"));
}

// A picture twice as wide as high, opaque black.
settings::SignatureImage wide_picture() {
    const std::vector<std::uint8_t> rgba(40 * 20 * 4, 0);
    std::vector<std::uint8_t> opaque = rgba;
    for (std::size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    auto png = engine::encode_png(40, 20, opaque);
    EXPECT_TRUE(png.has_value());
    return settings::SignatureImage{base::SharedBytes::copy_of(base::ByteView(png->data(), png->size()))};
}

std::optional<Rect> bounds_of_label(Context& ui, std::string_view label) {
    const AccessTree* tree = access_tree(ui);
    for (const auto& [id, node] : tree->nodes) {
        const auto place = tree->places.find(id);
        if (node.label == label && place != tree->places.end() && place->second.bounds) return place->second.bounds;
    }
    return std::nullopt;
}

// The bounds of the vertices drawn with textures other than the font atlas.
std::vector<Rect> pictures_drawn(const ImDrawData* data) {
    std::vector<Rect> out;
    const ImTextureID atlas = ImGui::GetIO().Fonts->TexID;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback || cmd.TextureId == atlas || cmd.ElemCount == 0) continue;
            Rect box{{FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX}};
            for (unsigned i = 0; i < cmd.ElemCount; ++i) {
                const ImVec2 p = list->VtxBuffer[list->IdxBuffer[cmd.IdxOffset + i] + cmd.VtxOffset].pos;
                box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y)};
                box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y)};
            }
            out.push_back(box);
        }
    }
    return out;
}

TEST(SignDialogView, ThePreviewDrawsTheChosenPicture) {
    SignOpening opening;
    opening.placement = PdfRect{0, 0, 200, 60};
    Dialog d({entry("/a.p12", "Ann")}, opening);
    d.state.page = SignPage::Sign;
    d.frames();
    EXPECT_TRUE(pictures_drawn(d.h.draw_data()).empty()) << "the signer's name is text";

    d.state.chosen_image = wide_picture();
    ASSERT_TRUE(d.click("Image"));
    ASSERT_TRUE(std::holds_alternative<settings::SignatureImage>(d.state.graphic));
    const std::string lines = "Digitally signed by Ann\nDate: (the signing time)";
    ASSERT_TRUE(d.node(lines));
    const Rect preview = *bounds_of_label(d.h.ui(), lines);
    std::vector<Rect> drawn = pictures_drawn(d.h.draw_data());
    ASSERT_EQ(drawn.size(), 1u);
    const float inner_left = preview.min.x + 10, mid = (preview.min.x + preview.max.x) / 2;
    // Fitted into the left half of the inner area, centred, keeping its proportions.
    EXPECT_GE(drawn[0].min.x, inner_left - 0.5f);
    EXPECT_LE(drawn[0].max.x, mid - 6 + 0.5f);
    EXPECT_NEAR(drawn[0].width() / drawn[0].height(), 2.0f, 0.05f);
    EXPECT_NEAR((drawn[0].min.y + drawn[0].max.y) / 2, (preview.min.y + preview.max.y) / 2, 0.5f);
    EXPECT_EQ(d.h.textures().created(), 1);

    // Without text lines the picture takes the whole inner area's width.
    for (std::string_view box : {"Name", "Date"}) ASSERT_TRUE(d.click(box));
    d.frames();
    drawn = pictures_drawn(d.h.draw_data());
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_GT(drawn[0].max.x, mid + 6);
    EXPECT_EQ(d.h.textures().created(), 1) << "the picture's texture is kept from frame to frame";

    // A saved Fill & Sign signature drawn as strokes is painted as lines.
    d.saved_signature = settings::Drawn{{{{0, 0}, {10, 10}}}};
    ASSERT_TRUE(d.click("Fill & Sign signature"));
    EXPECT_TRUE(std::holds_alternative<settings::FillSignSignature>(d.state.graphic));
    EXPECT_TRUE(pictures_drawn(d.h.draw_data()).empty());
}

TEST(SignDialogView, TheConfigureFooterFollowsTheFormAndTheWork) {
    Dialog d({});
    ASSERT_EQ(d.state.page, SignPage::Configure);
    ASSERT_TRUE(d.node("Save")) << "a new ID is saved";
    EXPECT_FALSE(d.node("Continue"));
    ASSERT_TRUE(d.click("Use a Digital ID from a file"));
    ASSERT_TRUE(d.node("Continue"));
    EXPECT_FALSE(d.node("Save"));
    d.state.busy = true;
    EXPECT_FALSE(d.node("Continue")->enabled);
    ASSERT_TRUE(d.click("Continue"));
    EXPECT_FALSE(d.actions.configure_ok) << "no second run while one goes on";
    d.state.busy = false;
    ASSERT_TRUE(d.click("Continue"));
    EXPECT_TRUE(d.actions.configure_ok);
    ASSERT_TRUE(d.click("Cancel"));
    EXPECT_TRUE(d.actions.close);
}

}  // namespace
}  // namespace zantorel::gui::sign
