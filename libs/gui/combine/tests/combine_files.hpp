// Input files for the Combine Files tests, made once a test run by qpdf from a TeX Live
// manual: a.pdf (5 pages), b.pdf (3), locked.pdf (open password "u", owner "o"),
// owner.pdf (owner password only), restricted.pdf (no taking pages without the owner
// password "o"), locked-restricted.pdf (open password "u" that doesn't allow taking
// pages) and form.pdf (text fields Name and Town).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine_fixture.hpp"

namespace zantorel::gui::combine::testing {

using engine::testing::read_bytes;
using engine::testing::run_command;

inline const std::string kManual = "/usr/share/doc/texlive-doc/latex/microtype/microtype-code.pdf";

class CombineFiles {
public:
    static const CombineFiles& get() {
        static const CombineFiles files;
        return files;
    }
    std::filesystem::path path(const std::string& name) const { return dir_ / name; }
    base::SharedBytes bytes(const std::string& name) const { return read_bytes(path(name)); }
    const std::filesystem::path& dir() const { return dir_; }

private:
    CombineFiles() {
        char pattern[] = "/tmp/zt-combine-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        const auto q = [](const std::filesystem::path& p) { return "'" + p.string() + "'"; };
        make("qpdf --empty --pages " + kManual + " 1-5 -- " + q(path("a.pdf")));
        make("qpdf --empty --pages " + kManual + " 6-8 -- " + q(path("b.pdf")));
        make("qpdf --encrypt u o 256 -- " + q(path("a.pdf")) + " " + q(path("locked.pdf")));
        make("qpdf --encrypt '' o 256 -- " + q(path("b.pdf")) + " " + q(path("owner.pdf")));
        make("qpdf --encrypt '' o 256 --assemble=n --modify-other=n -- " + q(path("b.pdf")) + " " +
             q(path("restricted.pdf")));
        make("qpdf --encrypt u o 256 --assemble=n --modify-other=n -- " + q(path("b.pdf")) + " " +
             q(path("locked-restricted.pdf")));
        engine::testing::write_file(path("form.pdf"), form_pdf());
    }
    ~CombineFiles() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    static void make(const std::string& command) {
        const auto r = run_command(command);
        if (r.status != 0) ADD_FAILURE() << command << ": " << r.output;
    }
    static base::SharedBytes form_pdf() {
        return engine::testing::make_pdf(
            {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] /DA (/Helv 0 Tf 0 g) >> >>",
             "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R] >>",
             "<< /FT /Tx /T (Name) /V (Ada) /Type /Annot /Subtype /Widget /Rect [72 700 300 720] /P 3 0 R >>",
             "<< /FT /Tx /T (Town) /V (Turin) /Type /Annot /Subtype /Widget /Rect [72 660 300 680] /P 3 0 R >>"});
    }
    std::filesystem::path dir_;
};

}  // namespace zantorel::gui::combine::testing
