#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Idempotent: packages already present are skipped, so a second run does nothing.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang-format
  # the fuzz targets (make fuzz): clang with its libFuzzer and sanitizer runtimes
  clang libclang-rt-dev
  # Qt 6 and the SQLite driver; libqt6svg6 holds the SVG image and icon plugins that draw the
  # logo and the symbols at run time
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-charts-dev libqt6svg6
  # the SQLite that Qt's driver loads, for the store's bulk readers
  libsqlite3-dev
  # libraries
  nlohmann-json3-dev libicu-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
  libx11-dev libxcb1-dev libxss-dev libxext-dev libgl-dev libxkbcommon-dev libqt6opengl6-dev libvulkan-dev
  # what the tests drive for real: a display, a window manager, input, a private bus
  xvfb xauth openbox xdotool x11-utils dbus dbus-bin dbus-x11
  # a tiling window manager, under which a real-program test opens the app's floating windows
  i3-wm
  # the desktop's accessibility bus, through which a real-program test finds the app's controls
  at-spi2-core
  # checks the app's desktop entry
  desktop-file-utils
  # fonts so that offscreen rendering has glyphs
  fonts-dejavu-core
  # the symbolic icons (SVG) that the build copies into the app as its symbols
  adwaita-icon-theme
  # pdfinfo and pdftoppm, which read back the receipt PDFs in the tests
  poppler-utils
  # the clipboard's TIFF copy of a receipt (Qt's TIFF image plugin) and xclip, which reads the
  # clipboard back in the tests
  qt6-image-formats-plugins xclip
  # time zone rules, so that calendar tests can pin a zone such as Europe/Berlin
  tzdata
  # an independent CSV reader (Python's csv module) that reads the exported tables back
  python3
  # the threads of a hung app in make fuzz-ui
  gdb
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
