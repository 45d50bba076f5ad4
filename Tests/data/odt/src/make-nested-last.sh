#!/bin/sh
# Makes ../nested-last.odt with LibreOffice from nested-last.fodt: a table
# whose first cell ends with a nested table (no paragraph after it), which
# ODF allows and LibreOffice keeps.
cd "$(dirname "$0")" || exit 1
soffice "-env:UserInstallation=file://${TMPDIR:-/tmp}/make-nested-last-profile" --headless \
  --convert-to odt --outdir .. nested-last.fodt
