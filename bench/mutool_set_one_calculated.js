// mutool run mutool_set_one_calculated.js IN OUT VALUE: as mutool_set_one.js, with the
// document's scripts on, so that the form's calculations run after the value is set (as
// the editor's commit does), and the document saved as an incremental update.
var doc = new PDFDocument(scriptArgs[0]);
doc.enableJS();
var page = doc.loadPage(0);
var w = page.getWidgets()[0];
w.setTextValue(scriptArgs[2]);
w.update();
page.update();
doc.save(scriptArgs[1], "incremental");
