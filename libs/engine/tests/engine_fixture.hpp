// Shared helpers of the engine tests: small hand-made PDFs, files made with qpdf,
// and running the outside checking tools.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/base/util.hpp"
#include "document_state.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/testing/run_tool.hpp"

namespace zantorel::engine::testing {

// A classic PDF from object bodies numbered 1.. (object 1 must be the catalog).
inline base::SharedBytes make_pdf(const std::vector<std::string>& bodies, const std::string& trailer_extra = {}) {
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t off : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R " + trailer_extra +
           " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return base::SharedBytes::copy_of(std::string_view(out));
}

// Three pages with an Info dictionary.
inline base::SharedBytes simple_pdf() {
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                     "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 792 612] >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Rotate 90 >>",
                     "<< /Title (Old title) /Producer (hand) >>"},
                    "/Info 6 0 R");
}

// One page and a signature field whose value is a signature dictionary.
inline base::SharedBytes signed_pdf() {
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /SigFlags 3 >> >>",
                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
                     "<< /FT /Sig /T (Signature1) /V 5 0 R /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /P 3 0 R >>",
                     "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached "
                     "/ByteRange [0 10 20 30] /Contents <0000> >>"});
}

// The same form with an empty signature field.
inline base::SharedBytes unsigned_field_pdf() {
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
                     "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
                     "<< /FT /Sig /T (Signature1) /Type /Annot /Subtype /Widget /Rect [0 0 0 0] /P 3 0 R >>"});
}

class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/zt-engine-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::filesystem::path file(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, const base::SharedBytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline base::SharedBytes read_bytes(const std::filesystem::path& path) {
    auto bytes = base::read_file(path);
    return bytes ? base::SharedBytes(std::move(*bytes)) : base::SharedBytes();
}

// A shell command's exit status, with its standard output and error together.
using CommandResult = zantorel::testing::RunResult;
inline CommandResult run_command(const std::string& command) { return zantorel::testing::run_tool(command); }
using zantorel::testing::have_tool;

// The bytes of `input` encrypted by qpdf with the given arguments after --encrypt.
inline std::optional<base::SharedBytes> qpdf_encrypt(const TempDir& dir, const base::SharedBytes& input,
                                                     const std::string& encrypt_args) {
    const auto in = dir.file("plain.pdf");
    const auto out = dir.file("encrypted.pdf");
    write_file(in, input);
    auto r = run_command("qpdf --allow-weak-crypto --encrypt " + encrypt_args + " -- '" + in.string() + "' '" +
                         out.string() + "'");
    if (r.status != 0) return std::nullopt;
    return read_bytes(out);
}

// qpdf --check of bytes (with a password when given): status and output.
inline CommandResult qpdf_check(const TempDir& dir, const base::SharedBytes& bytes,
                                const std::string& password = {}) {
    const auto path = dir.file("check.pdf");
    write_file(path, bytes);
    std::string cmd = "qpdf --check ";
    if (!password.empty()) cmd += "--password='" + password + "' ";
    return run_command(cmd + "'" + path.string() + "'");
}

inline CommandResult pdfinfo(const TempDir& dir, const base::SharedBytes& bytes, const std::string& args = {}) {
    const auto path = dir.file("info.pdf");
    write_file(path, bytes);
    return run_command("pdfinfo " + args + " '" + path.string() + "'");
}

// The state of a registered document, for tests that plant a fault the engine
// itself never makes.
inline DocumentState& state_of(Engine& engine, DocId id) {
    return document_state(const_cast<OpenDocument&>(*engine.document(id)));
}

// A save after an edit: in place when the file can take an update; a file whose
// cross-reference data is damaged refuses that and is saved as a new file.
inline std::expected<base::SharedBytes, EngineError> save_after_edit(Engine& engine, DocId id) {
    auto plan = engine.save_plan(id);
    if (plan && plan->reason == FullRewriteReason::DamagedFile) {
        auto in_place = engine.save_bytes(id, SaveMode::Incremental);
        EXPECT_FALSE(in_place);
        if (!in_place) {
            EXPECT_EQ(in_place.error().kind(), EngineError::Kind::UpdateNotPossible);
        }
        return engine.save_bytes(id, SaveMode::FullIfNeeded);
    }
    return engine.save_bytes(id, SaveMode::Incremental);
}

inline std::string pgf_manual() { return "/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf"; }

// An engine with one document opened from bytes as "doc.pdf".
// Runs the job to its end on a runner and gives its one result.
inline JobResult run_job(JobOrder order) {
    JobRunner runner;
    auto started = runner.start(std::move(order));
    EXPECT_TRUE(started) << started.error().message();
    runner.wait_for_all();
    auto results = runner.take_finished();
    EXPECT_EQ(results.size(), 1u);
    return results.empty() ? JobResult{} : std::move(results.front());
}

struct OpenedEngine {
    Engine engine;
    DocId id;
    explicit OpenedEngine(const base::SharedBytes& bytes) {
        auto opened = engine.open(OpenRequest::file_bytes("doc.pdf", std::nullopt, bytes, std::nullopt));
        EXPECT_TRUE(opened) << (opened ? "" : opened.error().message());
        if (opened) id = *opened;
    }
    const OpenDocument& doc() const { return *engine.document(id); }
};

}  // namespace zantorel::engine::testing
