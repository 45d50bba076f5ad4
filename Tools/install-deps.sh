#!/bin/sh
# Installs every Debian package the project builds, tests or benchmarks with.
# Idempotent: packages already present are skipped, so a warm machine does no
# network work at all. Run as root (apt-get) on Debian 12.
set -eu

PACKAGES="
  build-essential cmake pkg-config python3 ca-certificates
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libzip-dev libzxing-dev libhunspell-1.7-0 hunspell-en-us
  nettle-dev libgsf-1-dev libfontconfig-dev libfreetype-dev libharfbuzz-dev
  fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea fonts-dejavu-core
  libcairo2-dev libpng-dev libturbojpeg0-dev libtiff-dev libicu-dev libsqlite3-dev
  fontconfig libxml2-utils imagemagick qpdf poppler-utils
"

missing=""
for p in $PACKAGES; do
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
