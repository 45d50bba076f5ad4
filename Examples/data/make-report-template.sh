#!/bin/sh
# Makes report-template.docx from report-template.fodt with LibreOffice: a
# band comment ("-band", "name: People", "dataset: People") over a paragraph
# holding the merge fields name and city.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
soffice -env:UserInstallation=file://$tmp/profile --headless --convert-to 'docx:MS Word 2007 XML' \
  --outdir "$tmp" report-template.fodt >/dev/null
cp "$tmp/report-template.docx" report-template.docx
