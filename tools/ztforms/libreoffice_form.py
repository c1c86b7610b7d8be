"""The LibreOffice form of the form checks: one document with every kind of control,
written here as flat ODF and converted to PDF by LibreOffice once per run."""
import os
import sys

from checks import libreoffice

FODT = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
  xmlns:form="urn:oasis:names:tc:opendocument:xmlns:form:1.0"
  xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
  xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
  xmlns:ooo="http://openoffice.org/2004/office"
  office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles>
  <style:style style:name="gr1" style:family="graphic">
   <style:graphic-properties style:vertical-pos="top" style:horizontal-pos="left"/>
   <style:text-properties fo:font-size="10pt"/>
  </style:style>
 </office:automatic-styles>
 <office:body>
  <office:text>
   <office:forms form:automatic-focus="false" form:apply-design-mode="false">
    <form:form form:name="Form" form:control-implementation="ooo:com.sun.star.form.component.Form">
     <form:text form:name="Name" form:control-implementation="ooo:com.sun.star.form.component.TextField" form:id="c1" form:max-length="20"/>
     <form:checkbox form:name="Agree" form:control-implementation="ooo:com.sun.star.form.component.CheckBox" form:id="c2" form:value="yes"/>
     <form:radio form:name="Colour" form:control-implementation="ooo:com.sun.star.form.component.RadioButton" form:id="c3" form:value="red" form:label="Red"/>
     <form:radio form:name="Colour" form:control-implementation="ooo:com.sun.star.form.component.RadioButton" form:id="c4" form:value="blue" form:label="Blue"/>
     <form:listbox form:name="Size" form:control-implementation="ooo:com.sun.star.form.component.ListBox" form:id="c5" form:dropdown="false" form:size="3">
      <form:option form:label="Small"/><form:option form:label="Medium"/><form:option form:label="Large"/>
     </form:listbox>
     <form:combobox form:name="Town" form:control-implementation="ooo:com.sun.star.form.component.ComboBox" form:id="c6" form:dropdown="true">
      <form:item form:label="Paris"/><form:item form:label="Rome"/>
     </form:combobox>
     <form:button form:name="Reset" form:control-implementation="ooo:com.sun.star.form.component.CommandButton" form:id="c7" form:button-type="reset" form:label="Reset"/>
     <form:date form:name="Born" form:control-implementation="ooo:com.sun.star.form.component.DateField" form:id="c8"/>
     <form:number form:name="Qty" form:control-implementation="ooo:com.sun.star.form.component.NumericField" form:id="c9"/>
     <form:time form:name="When" form:control-implementation="ooo:com.sun.star.form.component.TimeField" form:id="c10"/>
    </form:form>
   </office:forms>
%s
  </office:text>
 </office:body>
</office:document>
"""

CONTROL_SIZES = [("5cm", "0.8cm"), ("0.6cm", "0.6cm"), ("3cm", "0.6cm"), ("3cm", "0.6cm"), ("4cm", "2cm"),
                 ("4cm", "0.8cm"), ("3cm", "0.8cm"), ("4cm", "0.8cm"), ("4cm", "0.8cm"), ("4cm", "0.8cm")]


def writer_pdf(source, folder):
    """SOURCE converted to PDF by LibreOffice into FOLDER, with its profile in FOLDER/lo: the
    PDF's path. When LibreOffice makes none, what it said is printed and the check ends."""
    pdf = os.path.join(folder, os.path.splitext(os.path.basename(source))[0] + ".pdf")
    made = libreoffice(os.path.join(folder, "lo"), ["--convert-to", "pdf", "--outdir", folder, source], expect=[pdf])
    if made.returncode != 0:
        print("FAILED: %s: LibreOffice made no PDF of %s\n%s" % (os.path.basename(sys.argv[0]), source, made.stdout))
        sys.exit(1)
    return pdf


def libreoffice_form(folder):
    """Every control kind in one document, converted once."""
    paragraphs = "\n".join(
        '   <text:p><draw:control text:anchor-type="as-char" draw:style-name="gr1" svg:width="%s" '
        'svg:height="%s" draw:control="c%d"/></text:p>' % (w, h, i + 1) for i, (w, h) in enumerate(CONTROL_SIZES))
    source = os.path.join(folder, "controls.fodt")
    with open(source, "w", encoding="utf-8") as f:
        f.write(FODT % paragraphs)
    return writer_pdf(source, folder)
