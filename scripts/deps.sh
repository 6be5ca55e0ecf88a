#!/usr/bin/env bash
# Installs the Debian packages and npm modules the build, the companion and the tests need.
set -euo pipefail
cd "$(dirname "$0")/.."

build_pkgs="cmake g++ make pkg-config libwebkit2gtk-4.1-dev libgtk-3-dev libayatana-appindicator3-dev
 libx11-dev libxtst-dev libxfixes-dev nlohmann-json3-dev libicu-dev libasio-dev libatspi2.0-dev
 libgtest-dev nodejs curl xdg-utils"
run_pkgs="libglib2.0-bin xvfb openbox xcompmgr dbus dbus-x11 at-spi2-core x11-utils xauth xdotool imagemagick fonts-dejavu-core
 fonts-noto-color-emoji"
test_pkgs="chromium xclip python3-gi gir1.2-gtk-3.0 gir1.2-atspi-2.0 desktop-file-utils python3-openpyxl libreoffice-calc ccache
 libreoffice-writer libreoffice-impress python3-docx poppler-utils qpdf tesseract-ocr tesseract-ocr-rus libfaketime"
fuzz_pkgs="clang libclang-rt-dev"

want="$build_pkgs $run_pkgs"
[ "${1:-}" = test ] && want="$want $test_pkgs"
# The fuzz targets need only the host logic's libraries, and clang with libFuzzer.
[ "${1:-}" = fuzz ] && want="cmake make pkg-config nlohmann-json3-dev libicu-dev libglib2.0-dev $fuzz_pkgs"

missing=()
for p in $want; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# npm ships with some Node.js builds and is its own Debian package with others.
[ "${1:-}" = fuzz ] || command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "Missing Debian packages. Run:"
    echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}"
    exit 1
  fi
fi

[ "${1:-}" = fuzz ] && exit 0

# npm ci only when the lock file changed since the last install
if [ ! -f node_modules/.irta-stamp ] || [ package-lock.json -nt node_modules/.irta-stamp ]; then
  npm ci --no-audit --no-fund --loglevel=error
  touch node_modules/.irta-stamp
fi
