// mutool run mutool_set_one.js IN OUT VALUE: the first widget of the first page set to
// VALUE and the document saved as an incremental update.
var doc = new PDFDocument(scriptArgs[0]);
var w = doc.loadPage(0).getWidgets()[0];
w.setTextValue(scriptArgs[2]);
w.update();
doc.save(scriptArgs[1], "incremental");
