#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Safe to run again:
# it only calls apt-get when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  ccache                      # faster rebuilds when present
  lld                         # links the test programs in a quarter of the default linker's time
  libgtest-dev libgmock-dev   # unit tests
  libbenchmark-dev            # bench/
  zlib1g-dev                  # xdf data blocks are zlib-compressed
  libdeflate-dev              # FITS gzip tiles inflated whole (libtiff-dev brings it as well)
  libraw-dev                  # camera raw files; the demosaicing benchmarks compare against it
  libcfitsio-dev libtiff-dev libpng-dev libjpeg-dev   # image file formats
  fitsverify libcfitsio-bin imagemagick libimage-exiftool-perl  # independent checks of written files
  poppler-utils librsvg2-bin libxml2-utils  # independent checks of diagram pages and printed texts: PDF pages, text and placement, SVG validity and rendering
  unrtf enscript              # independent checks of the text editor's RTF: another reader, another writer
  octave                      # independent check of the array built-ins (about a minute to install)
  python3                     # independent check: Asyst and curve files built and decoded with struct
  python3-numpy python3-astropy  # independent check: calibration frames written by astropy, masters and calibrated images computed by numpy
  python3-scipy python3-photutils  # independent check of the stacking road: frames resampled by scipy, stars found by photutils
  python3-pil                 # the float road's flats written as float TIFF by another writer (Pillow)
  gnuplot-nox                 # independent check: tables written by gnuplot's "set table"
  qt6-base-dev libgl-dev      # the platform layer (widgets); libgl-dev for Qt6Gui's CMake config
  qt6-translations-l10n       # Qt's German texts: its file dialogs and standard buttons speak German
  libv4l-dev                  # live video capture: V4L2 devices through libv4l2, any frame format to 24 bits by libv4lconvert
  libxcb1-dev                 # the X keyboard map: which key types '+' / '-' (Ctrl+'+' steps number fields)
  xclip xvfb xauth            # independent check: a block pasted into the data-entry grid from another program; pictures under xvfb-run
  xdotool                     # the X check drives the real program with a person's mouse and keys (tests/xcheck/)
  openbox x11-utils           # a window manager for the X check of the main window's saved place (title bar, maximising); xprop and xwininfo read its frame
  libx11-dev                  # the X checks drop files as a file manager does (tests/tools/xdnd_drop.cpp)
  fonts-liberation2           # metric twins of the dialog fonts, so dialog units measure the same everywhere
  python3-uno                 # the spreadsheet exchange drives LibreOffice Calc through its Python bridge
  python3-openpyxl            # independent check: workbooks for the spreadsheet import built by openpyxl
)
# LibreOffice Calc for the spreadsheet exchange. The window-less build serves the program and the
# tests, but its core (libreoffice-core-nogui) conflicts with the full libreoffice-core: where a
# full LibreOffice is installed, its own Calc is added instead of replacing it.
if dpkg-query -W -f='${Status}' libreoffice-core 2>/dev/null | grep -q "install ok installed"; then
  packages+=(libreoffice-calc)
else
  packages+=(libreoffice-calc-nogui)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
