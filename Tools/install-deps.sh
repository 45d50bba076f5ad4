#!/bin/sh
# Installs every Debian package the project builds, tests or benchmarks with.
# Idempotent: packages already present are skipped, so a warm machine does no
# network work at all. Run as root (apt-get) on Debian 12.
#
# Recommended packages are never pulled in: each program the tests call is
# listed here together with whatever it needs at run time, and the oracle
# smoke tests (Tests/Oracles) prove that this list is enough.
set -eu

# Build and library dependencies.
BUILD_PACKAGES="
  build-essential cmake ninja-build pkg-config python3 ca-certificates
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libdeflate-dev libzip-dev libzxing-dev libhunspell-1.7-0 hunspell-en-us
  nettle-dev libgsf-1-dev libfontconfig-dev libfreetype-dev libharfbuzz-dev
  fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea fonts-dejavu-core fonts-wqy-zenhei
  libcairo2-dev libpango1.0-dev libx11-dev libxtst-dev libpng-dev libturbojpeg0-dev libtiff-dev libicu-dev libsqlite3-dev
  fontconfig locales
"

# Outside programs that judge the library's output in the tests. A test that
# needs one of them fails, naming the package, when it is missing.
#  - documents: LibreOffice headless (Writer, Calc and Draw: Draw converts
#    metafiles), pandoc, antiword,
#    odt2txt, unrtf, python-docx, msoffcrypto-tool (Office decryption; gsf
#    packs the OLE file of the encrypted sample)
#    python3-uno (drives LibreOffice to save a password-protected DOCX)
#  - PDF: poppler (pdftotext, pdfinfo, pdffonts, pdftoppm), qpdf, PDFBox with
#    its PDF/A preflight (run with the JRE alone: the preflight classes need
#    the activation and JAXB API jars besides the pdfbox jars)
#  - pictures, barcodes, fonts: ImageMagick, tesseract with English data,
#    zbarimg, fontTools, hb-shape
#  - the rest: xmllint, hunspell with en_US, sqlite3, Free Pascal, the CSS
#    colour keywords (python3-webcolors), lxml (python3-lxml: the XML speed
#    benchmark's yardstick), olefile (python3-olefile: reads formula
#    records of LibreOffice's .xls files), and an X
#    server (Xvfb with xauth for xvfb-run; xdpyinfo, xwd and xdotool as
#    clients)
ORACLE_PACKAGES="
  libxml2-utils imagemagick qpdf poppler-utils
  libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-draw-nogui pandoc
  antiword odt2txt unrtf python3-docx python3-msoffcrypto-tool python3-webcolors python3-lxml python3-olefile python3-uno
  libgsf-bin default-jre-headless libpdfbox2-java libactivation-java libjaxb-api-java
  tesseract-ocr tesseract-ocr-eng zbar-tools python3-fonttools libharfbuzz-bin
  hunspell sqlite3 fp-compiler
  xvfb xauth x11-utils x11-apps xdotool
"

missing=""
for p in $BUILD_PACKAGES $ORACLE_PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ]; then
  echo "install-deps: installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  # shellcheck disable=SC2086
  apt-get install -y --no-install-recommends $missing
else
  echo "install-deps: all packages present"
fi
