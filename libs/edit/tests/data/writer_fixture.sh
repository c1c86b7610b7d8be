#!/usr/bin/env bash
# Makes the LibreOffice Writer fixtures of the text-editing tests, committed beside
# this script so that the tests need no LibreOffice (run it again only to change them):
# - writer.pdf: a letter page with lines in DejaVu Serif and DejaVu Sans (TrueType
#   subsets, one bold) and a Japanese line in BIZ UDPGothic (a Type0 font);
# - paragraphs.pdf: two pages of paragraphs in DejaVu Serif: left-aligned, centred,
#   right-aligned and justified ones, a word broken by a hyphen at a line end and one
#   paragraph with a bold word on page 1; a ruled table and two columns on page 2;
# - pic-html.pdf: groff's HTML of the sixth chapter of its pic manual as Writer prints it:
#   four pages of left-aligned paragraphs in DejaVu Serif, ragged, with the uneven gaps
#   Writer sets between words, the widest row of several standing alone at the column's
#   right edge.
#   libs/edit/tests/data/writer_fixture.sh
# Needs LibreOffice Writer, fonts-dejavu-core, fonts-morisawa-bizud-gothic and groff.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat > "$tmp/writer.fodt" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
  office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:font-face-decls>
  <style:font-face style:name="DejaVu Serif" svg:font-family="'DejaVu Serif'" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"/>
  <style:font-face style:name="DejaVu Sans" svg:font-family="'DejaVu Sans'" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"/>
  <style:font-face style:name="BIZ UDPGothic" svg:font-family="'BIZ UDPGothic'" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"/>
 </office:font-face-decls>
 <office:automatic-styles>
  <style:page-layout style:name="Letter">
   <style:page-layout-properties fo:page-width="8.5in" fo:page-height="11in" fo:margin-top="1in"
     fo:margin-bottom="1in" fo:margin-left="1in" fo:margin-right="1in"/>
  </style:page-layout>
  <style:style style:name="Serif" style:family="paragraph">
   <style:paragraph-properties fo:margin-bottom="0.2in"/>
   <style:text-properties style:font-name="DejaVu Serif" fo:font-size="12pt"/>
  </style:style>
  <style:style style:name="SansBold" style:family="paragraph">
   <style:paragraph-properties fo:margin-bottom="0.2in"/>
   <style:text-properties style:font-name="DejaVu Sans" fo:font-size="14pt" fo:font-weight="bold"/>
  </style:style>
  <style:style style:name="Japanese" style:family="paragraph">
   <style:paragraph-properties fo:margin-bottom="0.2in"/>
   <style:text-properties style:font-name="BIZ UDPGothic" fo:font-size="12pt"
     style:font-name-asian="BIZ UDPGothic" style:font-size-asian="12pt"/>
  </style:style>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="Letter"/>
 </office:master-styles>
 <office:body>
  <office:text>
   <text:p text:style-name="Serif">The quarterly report is attached to this letter.</text:p>
   <text:p text:style-name="SansBold">Summary of the results</text:p>
   <text:p text:style-name="Serif">Prices rose by 12 percent in the second quarter.</text:p>
   <text:p text:style-name="Japanese">日本語の行です。</text:p>
   <text:p text:style-name="Serif">With kind regards from the reviewing team.</text:p>
  </office:text>
 </office:body>
</office:document>
XML
cat > "$tmp/paragraphs.fodt" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
  xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
  office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:font-face-decls>
  <style:font-face style:name="DejaVu Serif" svg:font-family="'DejaVu Serif'"/>
 </office:font-face-decls>
 <office:styles>
  <style:default-style style:family="paragraph">
   <style:paragraph-properties fo:margin-bottom="0.4in" fo:hyphenation-ladder-count="no-limit"/>
   <style:text-properties style:font-name="DejaVu Serif" fo:font-size="11pt" fo:hyphenate="false"/>
  </style:default-style>
 </office:styles>
 <office:automatic-styles>
  <style:page-layout style:name="Letter">
   <style:page-layout-properties fo:page-width="8.5in" fo:page-height="11in" fo:margin-top="1in"
     fo:margin-bottom="1in" fo:margin-left="1in" fo:margin-right="1in"/>
  </style:page-layout>
  <style:style style:name="Left" style:family="paragraph"><style:paragraph-properties fo:text-align="start"/></style:style>
  <style:style style:name="Centre" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/></style:style>
  <style:style style:name="Right" style:family="paragraph"><style:paragraph-properties fo:text-align="end"/></style:style>
  <style:style style:name="Justified" style:family="paragraph">
   <style:paragraph-properties fo:text-align="justify"/>
  </style:style>
  <style:style style:name="Break" style:family="paragraph">
   <style:paragraph-properties fo:break-before="page"/>
  </style:style>
  <style:style style:name="Cell" style:family="paragraph"><style:paragraph-properties fo:margin-bottom="0in"/></style:style>
  <style:style style:name="Bold" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
  <style:style style:name="Table" style:family="table"><style:table-properties style:width="4in" table:align="left"/></style:style>
  <style:style style:name="Box" style:family="table-cell">
   <style:table-cell-properties fo:padding="0.05in" fo:border="0.5pt solid #000000"/>
  </style:style>
  <style:style style:name="Columns" style:family="section">
   <style:section-properties>
    <style:columns fo:column-count="2" fo:column-gap="0.5in"/>
   </style:section-properties>
  </style:style>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="Letter"/>
 </office:master-styles>
 <office:body>
  <office:text>
   <text:p text:style-name="Left">The committee met on Tuesday to review the plans for the new library. Every
     member read the report in advance and brought written questions about the budget.</text:p>
   <text:p text:style-name="Centre">A centred notice for all readers<text:line-break/>placed in the middle of the page</text:p>
   <text:p text:style-name="Right">Signed by the secretary<text:line-break/>on behalf of the board</text:p>
   <text:p text:style-name="Justified">The justified paragraph spreads its words across the whole width of the
     column so that both of its edges stand straight, which needs wider spaces on every line but the last one of
     the paragraph.</text:p>
   <text:p text:style-name="Left">A word broken across two lines reads as one para-<text:line-break/>graph when
     the lines are joined again.</text:p>
   <text:p text:style-name="Left">Only one word of this line is <text:span text:style-name="Bold">bold</text:span> and
     the rest is regular.</text:p>
   <text:p text:style-name="Break">The table below has ruled cells.</text:p>
   <table:table table:name="Ruled" table:style-name="Table">
    <table:table-column table:number-columns-repeated="2"/>
    <table:table-row>
     <table:table-cell table:style-name="Box" office:value-type="string"><text:p text:style-name="Cell">North</text:p></table:table-cell>
     <table:table-cell table:style-name="Box" office:value-type="string"><text:p text:style-name="Cell">South</text:p></table:table-cell>
    </table:table-row>
    <table:table-row>
     <table:table-cell table:style-name="Box" office:value-type="string"><text:p text:style-name="Cell">East</text:p></table:table-cell>
     <table:table-cell table:style-name="Box" office:value-type="string"><text:p text:style-name="Cell">West</text:p></table:table-cell>
    </table:table-row>
   </table:table>
   <text:section text:style-name="Columns" text:name="Columns">
    <text:p text:style-name="Left">The first column holds this paragraph of several lines, set in the narrow
      width of a column on the left half of the page.</text:p>
    <text:p text:style-name="Left">The second column starts here with another paragraph that continues the
      text on the right half of the page beside the first.</text:p>
   </text:section>
  </office:text>
 </office:body>
</office:document>
XML
for name in writer paragraphs; do
  "$here/../../../../scripts/soffice-run" "$tmp/profile" --expect "$tmp/$name.pdf" -- \
    --convert-to pdf --outdir "$tmp" "$tmp/$name.fodt"
  cp "$tmp/$name.pdf" "$here/$name.pdf"
  echo "wrote $here/$name.pdf"
done
cp /usr/share/doc/groff/html/pic-6.html "$tmp/pic-html.html"
"$here/../../../../scripts/soffice-run" "$tmp/profile" --expect "$tmp/pic-html.pdf" -- \
  --convert-to pdf --outdir "$tmp" "$tmp/pic-html.html"
cp "$tmp/pic-html.pdf" "$here/pic-html.pdf"
echo "wrote $here/pic-html.pdf"
