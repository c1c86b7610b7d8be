// The Certificate Viewer over a chain made by openssl: the rows it shows against openssl's
// own reading, the trust sentences, and the drawn chain list, tabs and buttons.
#include <gtest/gtest.h>

#include <imgui.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "zantorel/base/bytes.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/sign/certificate_viewer.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/testing/widget_places.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/testing/run_tool.hpp"

namespace zantorel::gui::sign {
namespace {

namespace fs = std::filesystem;
namespace zs = ::zantorel::sign;

std::string output_of(const std::string& command) { return zantorel::testing::run_tool(command).output; }

// Root, intermediate and signer (in the order a signature carries them: signer first),
// and a certificate without a key-usage extension whose serial is the byte 0x0A.
struct Chain {
    fs::path dir;
    std::vector<zs::Certificate> certificates;
    zs::Certificate plain;

    Chain() {
        char name[] = "/tmp/zt-cert-viewer-XXXXXX";
        dir = ::mkdtemp(name);
        write("ca.ext", "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n");
        write("signer.ext", "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,nonRepudiation\n");
        run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout root.key -out root.pem "
            "-subj '/O=Viewer Tests/CN=Viewer Root' -days 30 -addext basicConstraints=critical,CA:TRUE "
            "-addext keyUsage=critical,keyCertSign,cRLSign");
        issue("inter", "/O=Viewer Tests/CN=Viewer Intermediate", "root", "ca.ext", "02");
        issue("signer", "/O=Viewer Tests/CN=Viewer Signer", "inter", "signer.ext", "03");
        // No extensions at all: signed from a request by its own key.
        run("openssl req -new -newkey rsa:2048 -nodes -keyout plain.key -out plain.csr -subj '/CN=Plain'");
        run("openssl x509 -req -in plain.csr -signkey plain.key -set_serial 10 -days 30 -out plain.pem");
        certificates = {read("signer"), read("inter"), read("root")};
        plain = read("plain");
    }
    ~Chain() { fs::remove_all(dir); }

    void write(const std::string& file, const std::string& text) { std::ofstream(dir / file) << text; }
    std::string run(const std::string& command) { return output_of("cd '" + dir.string() + "' && " + command); }
    void issue(const std::string& name, const std::string& subject, const std::string& by, const std::string& ext,
               const std::string& serial) {
        run("openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " + name + ".key -out " + name +
            ".csr -subj '" + subject + "'");
        run("openssl x509 -req -in " + name + ".csr -CA " + by + ".pem -CAkey " + by + ".key -set_serial 0x" + serial +
            " -days 30 -extfile " + ext + " -out " + name + ".pem");
    }
    zs::Certificate read(const std::string& name) {
        run("openssl x509 -in " + name + ".pem -outform DER -out " + name + ".der");
        std::ifstream in(dir / (name + ".der"), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto c = zs::Certificate::from_der(base::ByteView(reinterpret_cast<const base::Byte*>(bytes.data()), bytes.size()));
        EXPECT_TRUE(c) << name << ": " << (c ? "" : c.error().message());
        return c ? *c : zs::Certificate{};
    }
    // openssl's fingerprint ("SHA1 Fingerprint=AB:CD:...") in the viewer's form.
    std::string fingerprint(const std::string& name, const std::string& digest) {
        std::string line = run("openssl x509 -in " + name + ".pem -noout -fingerprint -" + digest);
        line = line.substr(line.find('=') + 1);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        for (char& c : line)
            if (c == ':') c = ' ';
        return line;
    }
};

std::string value_of(const std::vector<CertificateRow>& rows, std::string_view label) {
    for (const auto& [l, v] : rows)
        if (l == label) return v;
    ADD_FAILURE() << "no row " << label;
    return {};
}

TEST(CertificateViewer, RowsAgreeWithOpenssl) {
    Chain chain;
    ASSERT_EQ(chain.certificates.size(), 3u);
    const zs::Certificate& signer = chain.certificates[0];
    const auto summary = certificate_summary_rows(signer);
    EXPECT_EQ(summary.size(), 5u);
    EXPECT_NE(value_of(summary, "Issued to").find("Viewer Signer"), std::string::npos);
    EXPECT_NE(value_of(summary, "Issued by").find("Viewer Intermediate"), std::string::npos);
    EXPECT_EQ(value_of(summary, "Intended usage"), "Digital Signature, Non-Repudiation");
    EXPECT_TRUE(value_of(summary, "Valid from").ends_with(" UTC"));

    const auto details = certificate_detail_rows(signer);
    EXPECT_EQ(value_of(details, "Version"), "3");
    EXPECT_EQ(value_of(details, "Serial number"), "03");
    EXPECT_EQ(value_of(details, "Public key"), "ECDSA P-256");
    EXPECT_EQ(value_of(details, "Basic constraints"), "End entity");
    EXPECT_EQ(value_of(details, "Self-signed"), "No");
    EXPECT_EQ(value_of(details, "SHA-1 digest"), chain.fingerprint("signer", "sha1"));
    EXPECT_EQ(value_of(details, "SHA-256 digest"), chain.fingerprint("signer", "sha256"));

    const auto root = certificate_detail_rows(chain.certificates[2]);
    EXPECT_EQ(value_of(root, "Basic constraints"), "Certificate authority");
    EXPECT_EQ(value_of(root, "Self-signed"), "Yes");
    EXPECT_EQ(value_of(root, "Key usage"), "Certificate Signing, CRL Signing");

    EXPECT_EQ(value_of(certificate_detail_rows(chain.plain), "Serial number"), "0A");
    EXPECT_EQ(value_of(certificate_detail_rows(chain.plain), "Public key"), "RSA 2048-bit");
    ASSERT_FALSE(chain.plain.key_usage);
    EXPECT_EQ(value_of(certificate_summary_rows(chain.plain), "Intended usage"), "Any");
    EXPECT_EQ(value_of(certificate_detail_rows(chain.plain), "Key usage"), "Not present");
}

TEST(CertificateViewer, KeyUsageNamesFollowTheBits) {
    const std::pair<std::uint16_t, std::string_view> cases[] = {
        {0, "None"},
        {0x0003, "Digital Signature, Non-Repudiation"},
        {0x0100, "Decipher Only"},
        {0x0600, "None"},  // bits past the listed nine
        {0x0030, "Key Agreement, Certificate Signing"},
        {0x0020, "Certificate Signing"},
        {0xFE00, "None"},  // bits 9 to 15 have no names
        {0xFFFF, "Digital Signature, Non-Repudiation, Key Encipherment, Data Encipherment, Key Agreement, "
                 "Certificate Signing, CRL Signing, Encipher Only, Decipher Only"}};
    for (const auto& [bits, names] : cases) EXPECT_EQ(key_usage_names(bits), names) << bits;
    EXPECT_EQ(key_usage_labels(0x0020), std::vector<std::string>{"Certificate Signing"});
    EXPECT_TRUE(key_usage_labels(0xFE00).empty());
    EXPECT_EQ(key_usage_labels(0x0101), (std::vector<std::string>{"Digital Signature", "Decipher Only"}));
}

TEST(CertificateViewer, TrustComesFromTheCertificateOrOneAboveIt) {
    Chain chain;
    const auto& list = chain.certificates;
    const std::vector<zs::Certificate> root_trusted{list[2]};
    EXPECT_EQ(certificate_trust(list, 2, root_trusted), CertificateTrust::InTrustedList);
    EXPECT_EQ(certificate_trust(list, 0, root_trusted), CertificateTrust::ThroughChain);
    EXPECT_EQ(certificate_trust(list, 1, root_trusted), CertificateTrust::ThroughChain);
    // A trusted end entity does not make what is above it trusted.
    const std::vector<zs::Certificate> signer_trusted{list[0]};
    EXPECT_EQ(certificate_trust(list, 0, signer_trusted), CertificateTrust::InTrustedList);
    EXPECT_EQ(certificate_trust(list, 2, signer_trusted), CertificateTrust::NotTrusted);
    EXPECT_EQ(certificate_trust(list, 0, {}), CertificateTrust::NotTrusted);
    EXPECT_EQ(trust_sentence(CertificateTrust::NotTrusted),
              "This certificate is not trusted. Signatures made with it show an unknown identity.");
}

struct Viewer {
    testing::Harness h;
    CertificateViewerState state;
    std::vector<zs::Certificate> trusted;
    CertificateViewerResult last;
    explicit Viewer(std::vector<zs::Certificate> list) : state(certificate_viewer_state(std::move(list))) {
        set_access_output(h.ui(), true);
    }
    void frames(int n = 3) {
        for (int i = 0; i < n; ++i)
            h.frame([&](Context& ui) {
                ImGui::SetNextWindowPos(ImVec2(20, 20));
                ImGui::SetNextWindowSize(ImVec2(760, 600));
                ImGui::Begin("dialog");
                last = certificate_viewer(ui, state, trusted, light_palette());
                if (last.action && last.action->kind == CertificateViewerAction::Kind::AddToTrusted)
                    trusted.push_back(last.action->certificate);
                ImGui::End();
            });
    }
    std::optional<Rect> place(std::string_view label) {
        const auto places = testing::labelled_places(h.ui());
        const auto found = places.find(std::string(label));
        if (found == places.end()) return std::nullopt;
        return found->second;
    }
    bool shows(std::string_view label) { return place(label).has_value(); }
    void click(std::string_view label) {
        const auto at = testing::centre_of_label(h.ui(), label);
        ASSERT_TRUE(at) << "no " << label;
        h.click(*at);
        frames();
    }
};

TEST(CertificateViewer, TheChainListsTheRootFirstAndTheSignerDeepest) {
    Chain chain;
    Viewer v(chain.certificates);
    v.frames();
    EXPECT_EQ(v.state.selected, 0u) << "the signer is selected when the dialog opens";
    const auto root = v.place("Viewer Root"), inter = v.place("Viewer Intermediate"), signer = v.place("Viewer Signer");
    ASSERT_TRUE(root && inter && signer);
    EXPECT_LT(root->min.y, inter->min.y);
    EXPECT_LT(inter->min.y, signer->min.y);
    EXPECT_NEAR(inter->min.x - root->min.x, 12, 0.6);
    EXPECT_NEAR(signer->min.x - root->min.x, 24, 0.6);
    EXPECT_TRUE(v.shows("Issued to"));

    // The root trusted: it says so without the button; the signer under it is trusted through it.
    v.trusted = {chain.certificates[2]};
    v.click("Trust");
    EXPECT_EQ(v.state.tab, CertificateTab::Trust);
    EXPECT_TRUE(v.shows("This certificate is trusted through a certificate above it in the chain."));
    EXPECT_TRUE(v.shows("Add to Trusted Certificates"));
    v.click("Viewer Root");
    EXPECT_EQ(v.state.selected, 2u);
    EXPECT_TRUE(v.shows("This certificate is in your list of trusted certificates."));
    EXPECT_FALSE(v.shows("Add to Trusted Certificates"));

    // Adding the signer twice keeps one entry: the button goes once it is in the list.
    v.click("Viewer Signer");
    v.click("Add to Trusted Certificates");
    EXPECT_EQ(v.trusted.size(), 2u);
    EXPECT_TRUE(v.shows("This certificate is in your list of trusted certificates."));
    EXPECT_FALSE(v.shows("Add to Trusted Certificates"));

    v.click("Details");
    EXPECT_TRUE(v.shows("SHA-256 digest"));
    const auto at = testing::centre_of_label(v.h.ui(), "Export\u2026");
    ASSERT_TRUE(at);
    std::optional<CertificateViewerAction> exported;
    v.h.click(*at);
    for (int i = 0; i < 3 && !exported; ++i) {
        v.frames(1);
        if (v.last.action) exported = v.last.action;
    }
    ASSERT_TRUE(exported);
    EXPECT_EQ(exported->kind, CertificateViewerAction::Kind::Export);
    EXPECT_EQ(exported->certificate, chain.certificates[0]);
}

}  // namespace
}  // namespace zantorel::gui::sign
