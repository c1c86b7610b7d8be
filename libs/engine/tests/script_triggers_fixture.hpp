// A form with a script on every trigger a document may carry one on, each leaving its
// own mark: the text field "m_<mark>" gets the mark as its value and the console the
// line "mark <mark>". Shared by the engine's and the window's tests of the JavaScript
// switch.
//
// - The document: its OpenAction (Open), a document-level script (Named), and its
//   actions before closing, saving and printing and after saving and printing (WC, WS,
//   DS, WP, DP).
// - The first page: its open and close actions (PO, PC) and a link whose action is a
//   script (Link).
// - The text field Typed: its keystroke, format, validate and calculate scripts (K, F,
//   V, C), and on its widget the scripts of every mouse, focus and page trigger (D, U,
//   E, X, Fo, Bl, WPO, WPC, WPV, WPI).
// - Push buttons: BtnA with a script under A, BtnD with one only under its widget's
//   AA D (which the button's action is read from), and two whose AA D scripts the
//   program carries out itself: BtnReset, "this.resetForm(['r'])" of the field r
//   (its value "kept"), and BtnAlert, "app.alert('mark Alert')".
#pragma once

#include <string>
#include <vector>

#include "engine_fixture.hpp"

namespace zantorel::engine::testing {

// Every mark a script of the document leaves, in the order of the list above.
inline const std::vector<std::string>& trigger_marks() {
    static const std::vector<std::string> marks = {"Open", "Named", "WC",  "WS",  "DS",   "WP",  "DP",  "PO",
                                                   "PC",   "Link",  "K",   "F",   "V",    "C",   "D",   "U",
                                                   "E",    "X",     "Fo",  "Bl",  "WPO",  "WPC", "WPV", "WPI",
                                                   "BtnA", "BtnD"};
    return marks;
}

// The script that leaves a mark, as a PDF literal string.
inline std::string mark_script(const std::string& mark) {
    return "(getField\\('m_" + mark + "'\\).value = '" + mark + "'; console.println\\('mark " + mark + "'\\);)";
}

inline std::string mark_action(const std::string& mark) { return "<< /S /JavaScript /JS " + mark_script(mark) + " >>"; }

inline base::SharedBytes script_triggers_form() {
    const std::string widget = "/Type /Annot /Subtype /Widget /F 4 /P 3 0 R";
    const std::string button = "/FT /Btn /Ff 65536 " + widget;
    // Objects 1 to 9 below; the mark fields follow from 10 on.
    std::vector<std::string> bodies;
    std::string fields = "[5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R";
    std::string annots = "[5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R";
    const std::vector<std::string>& marks = trigger_marks();
    for (std::size_t i = 0; i < marks.size(); ++i) {
        fields += " " + std::to_string(12 + i) + " 0 R";
        annots += " " + std::to_string(12 + i) + " 0 R";
    }
    fields += "]";
    annots += "]";
    bodies.push_back("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields " + fields +
                     " /CO [5 0 R] /DA (/Helv 10 Tf 0 g) >> /OpenAction " + mark_action("Open") + " /AA << /WC " +
                     mark_action("WC") + " /WS " + mark_action("WS") + " /DS " + mark_action("DS") + " /WP " +
                     mark_action("WP") + " /DP " + mark_action("DP") + " >> /Names << /JavaScript << /Names [(marks) " +
                     mark_action("Named") + "] >> >> >>");
    bodies.push_back("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots " + annots + " /AA << /O " +
                     mark_action("PO") + " /C " + mark_action("PC") + " >> >>");
    bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    // 5: Typed
    bodies.push_back("<< /FT /Tx /T (Typed) " + widget + " /Rect [50 700 250 720] /AA << /K " + mark_action("K") +
                     " /F " + mark_action("F") + " /V " + mark_action("V") + " /C " + mark_action("C") + " /D " +
                     mark_action("D") + " /U " + mark_action("U") + " /E " + mark_action("E") + " /X " +
                     mark_action("X") + " /Fo " + mark_action("Fo") + " /Bl " + mark_action("Bl") + " /PO " +
                     mark_action("WPO") + " /PC " + mark_action("WPC") + " /PV " + mark_action("WPV") + " /PI " +
                     mark_action("WPI") + " >> >>");
    // 6 to 9: the buttons
    bodies.push_back("<< " + button + " /T (BtnA) /Rect [300 700 400 720] /A " + mark_action("BtnA") + " >>");
    bodies.push_back("<< " + button + " /T (BtnD) /Rect [300 670 400 690] /AA << /D " + mark_action("BtnD") + " >> >>");
    bodies.push_back("<< " + button +
                     " /T (BtnReset) /Rect [300 640 400 660] /AA << /D << /S /JavaScript /JS "
                     "(this.resetForm\\(['r']\\);) >> >> >>");
    bodies.push_back("<< " + button +
                     " /T (BtnAlert) /Rect [300 610 400 630] /AA << /D << /S /JavaScript /JS "
                     "(app.alert\\('mark Alert'\\);) >> >> >>");
    // 10: r; 11: the link
    bodies.push_back("<< /FT /Tx /T (r) /V (kept) " + widget + " /Rect [50 670 250 690] >>");
    bodies.push_back("<< /Type /Annot /Subtype /Link /Rect [50 640 250 660] /Border [0 0 1] /A " + mark_action("Link") +
                     " >>");
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const double top = 600 - 20.0 * static_cast<double>(i);
        bodies.push_back("<< /FT /Tx /T (m_" + marks[i] + ") " + widget + " /Rect [50 " + std::to_string(top - 16) +
                         " 250 " + std::to_string(top) + "] >>");
    }
    return make_pdf(bodies);
}

}  // namespace zantorel::engine::testing
