#!/usr/bin/env bash
# Builds the Debian package and checks it from the installed files: lintian, the desktop entry,
# the AppStream metainfo, icons and man pages, then the programs run from the package's files
# (the command-line tools on the demo, the window in demo mode under Xvfb).
# Usage: scripts/package.sh [--system] [--check-only] [--build-dir DIR]
#   --system      install the package on this machine (apt-get, as root) and check /usr;
#                 without it the package is unpacked into a scratch root under the build folder
#   --check-only  check the package made before, without building
# Exits non-zero when any check fails; the package is left in DIR/package/.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

system=0
build=1
build_dir=build-package
while [[ $# -gt 0 ]]; do
  case "$1" in
    --system) system=1; shift ;;
    --check-only) build=0; shift ;;
    --build-dir) build_dir="$2"; shift 2 ;;
    *) echo "usage: scripts/package.sh [--system] [--check-only] [--build-dir DIR]" >&2; exit 2 ;;
  esac
done

started=$SECONDS
scripts/install-deps.sh --package

# ---- Build -----------------------------------------------------------------------------------
build_package() {
  # Debian's hardening flags (what a package built by dpkg-buildpackage gets), without -g: the
  # package is stripped anyway and debug information only slows the build.
  export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
  export DEB_CXXFLAGS_MAINT_STRIP="-g"
  cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
  ldflags="$(dpkg-buildflags --get LDFLAGS)"
  # Dates in the change log, metainfo and man pages come from the last commit, so that the same
  # sources give the same package.
  if git rev-parse --git-dir >/dev/null 2>&1; then
    SOURCE_DATE_EPOCH="$(git log -1 --format=%ct)"
    export SOURCE_DATE_EPOCH
  fi
  launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi

  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCH=OFF -DQUORVEL_BUILD_FUZZERS=OFF \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" "${launcher[@]}" >/dev/null
  cmake --build "$build_dir" -j "$(nproc)" --target quorvel_install_files
  rm -rf "$build_dir/package"
  (cd "$build_dir" && cpack -G DEB >cpack.log 2>&1) || { cat "$build_dir/cpack.log"; exit 1; }
}
if [[ $build -eq 1 ]]; then build_package; fi
debs=("$build_dir"/package/quorvel_*.deb)
deb=${debs[0]}
[[ -f "$deb" ]] || { echo "package: cpack made no .deb" >&2; exit 1; }
echo "package: $deb ($(du -k "$deb" | cut -f1) KiB)"

# ---- Checks ----------------------------------------------------------------------------------
passed=0
failed=0
# check NAME COMMAND...: runs the command quietly and prints its output only when it fails.
check() {
  local name=$1 out
  shift
  if out=$("$@" 2>&1); then
    echo "  ok    $name"
    passed=$((passed + 1))
  else
    echo "  FAIL  $name"
    printf '%s\n' "$out" | sed 's/^/        /'
    failed=$((failed + 1))
  fi
}
has_all_dependencies() {
  local lib
  for lib in libqt6widgets6 libopencv-core libopencv-imgcodecs libv4l-0 libc6 qt6-qpa-plugins; do
    [[ "$depends" == *"$lib"* ]] || { echo "no $lib in Depends"; return 1; }
  done
}
no_search_paths() {
  local p
  for p in "${programs[@]}"; do
    ! readelf -d "$usr/bin/$p" | grep -E "RPATH|RUNPATH" || { echo "in $p"; return 1; }
  done
}
no_developer_tools() {
  ! ls "$usr/bin" | grep -E "^quorvel-(accuracy|camera-measure|answers-preview)$"
}
man_pages_render() {
  local p page out
  for p in "${programs[@]}"; do
    page="$usr/share/man/man1/$p.1.gz"
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [[ -z "$out" ]] || { echo "$page: $out"; return 1; }
    zcat "$page" | grep -q "^\.SH SYNOPSIS" || { echo "$page: no synopsis"; return 1; }
  done
}
demo_is_complete() {
  [[ -f "$demo/sheet.jpg" && -f "$demo/sheet.jpg.dat" && -f "$demo/key.txt" ]] &&
    [[ $(ls "$demo"/frames/*.jpg | wc -l) -eq 16 ]]
}
icon_has_size() {  # SIZE
  file "$usr/share/icons/hicolor/$1x$1/apps/$app_id.png" | grep "PNG image data, $1 x $1,"
}
template_check_lists_20_questions() {
  "$usr/bin/quorvel-template" check "$demo/sheet.jpg.dat" >"$work/check.txt" &&
    grep -q "^20: name" "$work/check.txt" && ! grep -q "^21: name" "$work/check.txt"
}
# The demo's frames: an empty desk (no sheet found: exit 1), then the two sheets, 92.0 and 77.0.
grade_demo_frames() {
  "$usr/bin/quorvel-grade" --no-progress --as-camera --template "$demo/sheet.jpg.dat" \
    --key "$demo/key.txt" "$demo"/frames/*.jpg >"$work/grade.txt" || [[ $? -eq 1 ]]
  grep -qP "\t>ok\t92\.0\t" "$work/grade.txt" && grep -qP "\t>ok\t77\.0\t" "$work/grade.txt"
}
# A picture neither JPEG nor PNG (a 2 x 2 white BMP): read through the installed OpenCV module, so
# graded (no sheet in it: exit 1), not "unreadable".
other_format_is_read() {
  printf 'BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x02\0\0\0\x02\0\0\0\x01\0\x18\0\0\0\0\0\x10\0\0\0\x13\x0b\0\0\x13\x0b\0\0\0\0\0\0\0\0\0\0' >"$work/blank.bmp"
  head -c 16 /dev/zero | tr '\0' '\377' >>"$work/blank.bmp"
  "$usr/bin/quorvel-grade" --no-progress --template "$demo/sheet.jpg.dat" --key "$demo/key.txt" \
    "$work/blank.bmp" >"$work/bmp.txt" 2>&1 || [[ $? -eq 1 ]]
  cat "$work/bmp.txt"
  grep -qP "^\Q$work/blank.bmp\E\t" "$work/bmp.txt" && ! grep -q "unreadable" "$work/bmp.txt"
}
sheet_writes_files() {
  (cd "$work" && "$usr/bin/quorvel-sheet" -n 10 -o s --dpi 50) &&
    [[ -s "$work/s.pdf" && -s "$work/s.png" && -s "$work/s.jpg" && -s "$work/s.jpg.dat" ]]
}

echo "== the package =="
lintian_rc=0
lintian_out=$(lintian --fail-on error --display-level ">=warning" "$deb" 2>&1) || lintian_rc=$?
[[ -n "$lintian_out" ]] && printf '%s\n' "$lintian_out" | sed 's/^/        lintian: /'
check "lintian: no errors" test "$lintian_rc" -eq 0

depends=$(dpkg-deb --field "$deb" Depends)
echo "        Depends: $depends"
check "dependencies computed from the programs (Qt, OpenCV, libv4l)" has_all_dependencies
check "dependencies satisfied on this machine" dpkg-checkbuilddeps -d "$depends" /dev/null

if [[ $system -eq 1 ]]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --reinstall "$(realpath "$deb")" >/dev/null
  root=""
else
  root="$PWD/$build_dir/root"
  rm -rf "$root"
  dpkg-deb --extract "$deb" "$root"
fi
usr="$root/usr"
demo="$usr/share/quorvel/demo"
app_id=$(sed -n 's/^QUORVEL_APP_ID:STRING=//p' "$build_dir/CMakeCache.txt")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== installed files under ${root:-/} =="
programs=(quorvel quorvel-grade quorvel-sheet quorvel-template)
if [[ -x "$build_dir/tools/results/quorvel-results" ]]; then programs+=(quorvel-results); fi
for p in "${programs[@]}"; do
  check "program $p, with its man page" \
    test -x "$usr/bin/$p" -a -f "$usr/share/man/man1/$p.1.gz"
done
check "no library search path (RUNPATH) in the programs" no_search_paths
check "no developer tools installed" no_developer_tools
check "the OpenCV module for other picture formats" \
  bash -c 'ls "$1"/lib/*/quorvel/quorvel-opencv-codecs.so' _ "$usr"
check "man pages render without warnings, with a synopsis" man_pages_render
check "demo: template, key and 16 frames" demo_is_complete
check "desktop entry valid" desktop-file-validate "$usr/share/applications/$app_id.desktop"
check "AppStream metainfo valid" appstreamcli validate --no-net --explain \
  "$usr/share/metainfo/$app_id.metainfo.xml"
for size in 16 24 32 48 64 128 256; do
  check "icon ${size}x${size}" icon_has_size "$size"
done
check "icon scalable" test -s "$usr/share/icons/hicolor/scalable/apps/$app_id.svg"
check "copyright and changelog" test -f "$usr/share/doc/quorvel/copyright" \
  -a -f "$usr/share/doc/quorvel/changelog.Debian.gz"
check "the documents the README links" test -f "$usr/share/doc/quorvel/docs/accuracy.md" \
  -a -f "$usr/share/doc/quorvel/docs/formats.md" -a -f "$usr/share/doc/quorvel/docs/main-window.png"

echo "== the installed programs =="
check "quorvel --list-cameras exits 0" "$usr/bin/quorvel" --list-cameras
check "quorvel-grade --help" bash -c '"$1" --help | grep "^usage: quorvel-grade"' \
  _ "$usr/bin/quorvel-grade"
check "quorvel-template check on the installed demo template" template_check_lists_20_questions
check "quorvel-grade grades the installed demo frames (92.0 and 77.0)" grade_demo_frames
check "quorvel-grade reads a BMP through the installed OpenCV module" other_format_is_read
check "quorvel-sheet writes a sheet (PDF, PNG, template)" sheet_writes_files

# The window: start the demo under Xvfb, wait for its window, and see in the system calls that
# the demo came from the installed files, not from the source tree the program was built in.
# Runs inside xvfb-run; a picture of the screen is left in the build folder.
demo_check() {
  strace -f -qq -e trace=openat -o "$work/demo.strace" "$usr/bin/quorvel" --demo \
    >"$work/demo.out" 2>&1 &
  local tracer=$! shown=0 alive=0 app
  for _ in $(seq 1 60); do
    if xdotool search --name "^Quorvel" >/dev/null 2>&1; then shown=1; break; fi
    kill -0 "$tracer" 2>/dev/null || break
    sleep 0.5
  done
  sleep 2
  app=$(pgrep -P "$tracer" || true)
  if [[ -n "$app" ]]; then
    alive=1
    if command -v import >/dev/null 2>&1; then import -window root "$screenshot" || true; fi
    kill "$app"
  fi
  wait "$tracer" || true
  [[ $shown -eq 1 ]] || { echo "no window named Quorvel"; cat "$work/demo.out"; return 1; }
  [[ $alive -eq 1 ]] || { echo "quorvel --demo ended early"; cat "$work/demo.out"; return 1; }
  local file
  for file in sheet.jpg.dat key.txt; do
    grep -q "\"$demo/$file\"" "$work/demo.strace" || { echo "installed $file not read"; return 1; }
  done
  if grep "$source_dir/demo" "$work/demo.strace" | grep -v ENOENT; then
    echo "files read from the source tree"; return 1
  fi
}
# Xvfb's output goes to a file: a stray server holding the output pipe would stall the check.
window_check() {
  screenshot="$PWD/$build_dir/demo-window.png"
  export usr demo work source_dir screenshot
  timeout -k 10 180 xvfb-run -a -s "-screen 0 1280x800x24" \
    bash -c "$(declare -f demo_check); demo_check" >"$work/xvfb.log" 2>&1 || {
    cat "$work/xvfb.log"; return 1; }
}
check "quorvel --demo shows its window from the installed files (Xvfb)" window_check

echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB, $((SECONDS - started)) s"
echo "package: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
