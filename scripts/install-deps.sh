#!/usr/bin/env bash
# Installs every Debian package the game, its tools and its tests need. This is the only place that
# lists system packages. Does nothing when all are present; runs `apt-get update` once when it must
# install; works as root or through sudo.
#   scripts/install-deps.sh          build, run and test
#   scripts/install-deps.sh --fuzz   also the clang toolchain for `make fuzz`
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config python3
  # libraries
  zlib1g-dev libprotobuf-dev protobuf-compiler nlohmann-json3-dev libpugixml-dev
  libssl-dev openssl libcurl4-openssl-dev libcpp-httplib-dev nettle-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev libvorbis-dev libogg-dev
  libsqlite3-dev libspdlog-dev libfmt-dev libcli11-dev libunibreak-dev libfontconfig-dev
  # build-time art, fonts
  librsvg2-bin fontconfig fonts-dejavu-core fonts-droid-fallback fonttools
  # build-time picture optimisation: palette where it looks the same, then lossless recompression
  pngquant optipng
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # screenshots of a real window; the desktop entry's check
  xvfb xauth desktop-file-utils
)
if [[ "${1:-}" == "--fuzz" ]]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$p")
  fi
done
if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo_cmd=(sudo)
  else
    echo "install-deps: missing packages (${missing[*]}) and not root, and sudo is not available" >&2
    exit 1
  fi
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
