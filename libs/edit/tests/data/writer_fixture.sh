#!/usr/bin/env bash
# Makes writer.pdf, the LibreOffice Writer fixture of the text-editing tests: a letter
# page with lines in DejaVu Serif and DejaVu Sans (TrueType subsets, one bold)
# and a Japanese line in BIZ UDPGothic (a Type0 font). The PDF is committed beside
# this script, so the tests need no LibreOffice; run it again only to change it.
#   libs/edit/tests/data/writer_fixture.sh
# Needs LibreOffice Writer, fonts-dejavu-core and fonts-morisawa-bizud-gothic.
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
soffice -env:UserInstallation="file://$tmp/profile" --headless --convert-to pdf --outdir "$tmp" "$tmp/writer.fodt" > /dev/null
cp "$tmp/writer.pdf" "$here/writer.pdf"
echo "wrote $here/writer.pdf"
