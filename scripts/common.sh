# Shared by ./run and ./test: install what is missing, then configure and build into build/.
set -euo pipefail
ORV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ORV_BUILD="$ORV_ROOT/build"

ORV_PACKAGES=(
  cmake ninja-build g++ pkg-config libminizip-dev zlib1g-dev mplayer
  qt6-base-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils libx11-dev openbox xdotool
  libfontconfig-dev fonts-dejavu-core tesseract-ocr tesseract-ocr-hun
  xdg-utils libglib2.0-bin shared-mime-info desktop-file-utils qt6-translations-l10n
  dpkg-dev file lintian appstream man-db
  clang libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest
  wine wine64
)

orv_install_missing() {
  local missing=()
  local pkg
  for pkg in "${ORV_PACKAGES[@]}"; do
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

orv_build() {
  if [ ! -f "$ORV_BUILD/build.ninja" ]; then
    cmake -S "$ORV_ROOT" -B "$ORV_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build "$ORV_BUILD"
}
