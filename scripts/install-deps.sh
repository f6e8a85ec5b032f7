#!/usr/bin/env bash
# Installs the Debian packages Quorvel needs to build, run and test, skipping what is already there.
# Usage: scripts/install-deps.sh [--runtime | --package]
#   --runtime: only what building and running needs; --package: what building the Debian package
#   and checking it needs; no option: everything, tests and package included.
set -euo pipefail

build_pkgs=(
  g++ cmake ninja-build pkg-config
  libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev libopencv-videoio-dev
  libopencv-calib3d-dev
  qt6-base-dev qt6-svg-dev libgl-dev qt6-charts-dev libqt6opengl6-dev qt6-multimedia-dev
  qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  libv4l-dev
  libsqlite3-dev libsqlitecpp-dev libxlsxwriter-dev
  libpoppler-cpp-dev libjpeg-dev libpng-dev
  libcli11-dev
  fonts-wqy-microhei
)
test_pkgs=(
  googletest libgtest-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick
  clang libclang-rt-14-dev
  locales-all
)
# Making and checking the Debian package (scripts/package.sh).
package_pkgs=(
  dpkg-dev file lintian help2man librsvg2-bin appstream desktop-file-utils man-db strace
  xvfb xauth xdotool
)

pkgs=("${build_pkgs[@]}")
case "${1:-}" in
  --runtime) ;;
  --package) pkgs+=("${package_pkgs[@]}") ;;
  *) pkgs+=("${test_pkgs[@]}" "${package_pkgs[@]}") ;;
esac

missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [[ ${#missing[@]} -eq 0 ]]; then
  echo "install-deps: all ${#pkgs[@]} packages are present"
  exit 0
fi

echo "install-deps: missing packages: ${missing[*]}"
if [[ $(id -u) -ne 0 ]]; then
  if command -v sudo >/dev/null 2>&1; then
    echo "install-deps: not root, using sudo to run apt-get"
    SUDO=sudo
  else
    echo "install-deps: not root and no sudo; install them as root with:" >&2
    echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
else
  SUDO=
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
echo "install-deps: done"
