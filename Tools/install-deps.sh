#!/bin/sh
# Installs the Debian packages the project needs, by group:
#
#   sh Tools/install-deps.sh build         building the library, the demo
#                                          hosts and converting documents
#   sh Tools/install-deps.sh build demo    ... and what Tools/demo.sh shows
#                                          its PDF with
#   sh Tools/install-deps.sh               everything: build, demo and test
#                                          (what Tools/test.sh needs)
#
# Idempotent: packages already present are skipped, so a warm machine does no
# network work at all. Run as root (apt-get) on Debian 12.
#
# Recommended packages are never pulled in: each program the tests call is
# listed here together with whatever it needs at run time, and the oracle
# smoke tests (Tests/Oracles) prove that this list is enough.
set -eu

# build: the compiler and build tools (lld, the linker: it links in about
# half gold's time), the libraries the library compiles against and loads,
# and the fonts and spelling dictionary documents are laid out and checked
# with. Fonts: the metric twins of the Windows core fonts,
# DejaVu, WenQuanYi Zen Hei for Chinese, Japanese and Korean, and for the
# scripts those lack a compact set that text falls back to (all TrueType
# outlines, which is all the project's fonts.conf accepts): GNU FreeFont
# (about 7 MB: Armenian, Georgian, Hebrew, Arabic, Devanagari, Bengali,
# Gurmukhi, Gujarati, Oriya, Tamil, Malayalam, Sinhala, Thai, Ethiopic)
# with Lohit Telugu and Lohit Kannada (under 1 MB together), where Noto's
# core set would take 42 MB.
BUILD_PACKAGES="
  build-essential cmake ninja-build pkg-config ca-certificates lld
  zlib1g-dev libdeflate-dev libzip-dev libzxing-dev libhunspell-1.7-0 hunspell-en-us
  nettle-dev libgsf-1-dev libfontconfig-dev libfreetype-dev libharfbuzz-dev
  fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea fonts-dejavu-core fonts-wqy-zenhei
  fonts-freefont-ttf fonts-lohit-telu fonts-lohit-knda
  libcairo2-dev libpango1.0-dev libx11-dev libxtst-dev libpng-dev libturbojpeg0-dev libtiff-dev libgif-dev libicu-dev
  libsqlite3-dev
  fontconfig locales
"

# demo: the demo prints the PDF's page count and first lines with poppler.
DEMO_PACKAGES="
  poppler-utils
"

# test: the test and benchmark frameworks, Python for the test tools, and
# clang with its sanitizer and libFuzzer run times (the sanitizer build and
# the fuzz targets use clang, the optimised build gcc, so that both
# compilers see every line).
TEST_BUILD_PACKAGES="
  libgtest-dev libgmock-dev libbenchmark-dev python3
  clang libclang-rt-14-dev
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
#  - a browser engine: headless Chromium reads our HTML pages as a browser
#    does (encodings, blanks, line heights)
#  - the rest: xmllint, hunspell with en_US, sqlite3, Free Pascal, the CSS
#    colour keywords (python3-webcolors), lxml (python3-lxml: the XML speed
#    benchmark's yardstick), olefile (python3-olefile: reads formula
#    records of LibreOffice's .xls files), and an X server (Xvfb with
#    xauth, started by Tools/in-xvfb.sh; xdpyinfo, xwd and xdotool as
#    clients)
ORACLE_PACKAGES="
  libxml2-utils imagemagick qpdf poppler-utils
  libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-draw-nogui pandoc
  antiword odt2txt unrtf python3-docx python3-msoffcrypto-tool python3-webcolors python3-lxml python3-olefile python3-uno
  libgsf-bin default-jre-headless libpdfbox2-java libactivation-java libjaxb-api-java
  tesseract-ocr tesseract-ocr-eng zbar-tools python3-fonttools libharfbuzz-bin
  hunspell sqlite3 fp-compiler
  xvfb xauth x11-utils x11-apps xdotool
  chromium
"

groups=${*:-build demo test}
wanted=""
for g in $groups; do
  case "$g" in
    build) wanted="$wanted $BUILD_PACKAGES" ;;
    demo) wanted="$wanted $DEMO_PACKAGES" ;;
    test) wanted="$wanted $TEST_BUILD_PACKAGES $ORACLE_PACKAGES" ;;
    *) echo "install-deps: unknown group '$g' (build, demo or test)" >&2; exit 2 ;;
  esac
done

missing=""
for p in $wanted; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ]; then
  echo "install-deps: installing ($groups):$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  # shellcheck disable=SC2086
  apt-get install -y --no-install-recommends $missing
else
  echo "install-deps: all packages present ($groups)"
fi
