# Shared by ./run, ./test and bench/run: install what is missing, then configure and build
# into build/.
set -euo pipefail
ORV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ORV_BUILD="$ORV_ROOT/build"

# What building and running the program needs (./run): the compiler and build tools, the
# libraries, the player, a font, a virtual X server for machines without a display, and
# xdg-open for what the program opens on the desktop.
ORV_RUN_PACKAGES=(
  cmake ninja-build g++ pkg-config libminizip-dev zlib1g-dev mplayer
  qt6-base-dev libgl-dev libfontconfig-dev libxcb1-dev fonts-dejavu-core qt6-translations-l10n
  xvfb xauth xdg-utils
)
# What the tests, the benchmarks and the checks add (./test, bench/run): GoogleTest, the X
# tools and window manager of the window tests, the text recognition that reads subtitles
# off the player's pictures, the desktop's tools (with a private session bus and playerctl as
# a media panel), the Debian package's checks, the fuzzing compiler, the instruction counts of
# the benchmarks, and the Windows cross build with wine and its installer's tools.
ORV_TEST_PACKAGES=(
  libgtest-dev libgmock-dev
  x11-utils libx11-dev openbox xdotool tesseract-ocr tesseract-ocr-hun ffmpeg
  libglib2.0-bin shared-mime-info desktop-file-utils dbus-bin dbus-daemon playerctl
  valgrind
  dpkg-dev file lintian appstream man-db
  clang libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest
  wine wine64 nsis unzip
)

# Installs those of the given packages that are missing, with one apt-get.
orv_install_missing() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Configures build/ once; ORV_TESTS (ON or OFF) says whether the tests, the benchmarks and
# the tools are in it. A folder configured without them gets them when they are asked for.
orv_configure() {
  local tests=$1
  if [ ! -f "$ORV_BUILD/build.ninja" ]; then
    cmake -S "$ORV_ROOT" -B "$ORV_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DORV_TESTS="$tests" >/dev/null
  elif [ "$tests" = ON ] && grep -q '^ORV_TESTS:BOOL=OFF' "$ORV_BUILD/CMakeCache.txt"; then
    cmake -S "$ORV_ROOT" -B "$ORV_BUILD" -DORV_TESTS=ON >/dev/null
  fi
}

# Everything: the program, the tests, the benchmarks and the tools.
orv_build() {
  orv_configure ON
  cmake --build "$ORV_BUILD"
}

# The program alone, with its language and read-me files.
orv_build_program() {
  orv_configure OFF
  cmake --build "$ORV_BUILD" --target orv language_files read_me_files
}
