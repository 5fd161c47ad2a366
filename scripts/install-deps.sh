#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Vellorum need.
# Run as root it apt-installs what is missing; otherwise it prints the one
# apt-get line that would. Pass extra package groups as arguments:
#   scripts/install-deps.sh            build, run and test
#   scripts/install-deps.sh bench      also what the benchmarks need
#   scripts/install-deps.sh fuzz video deb
#   scripts/install-deps.sh check      clang, clang-format and shellcheck for CI
set -euo pipefail

pkgs=(build-essential cmake ninja-build pkg-config
      libsdl2-dev libxmp-dev libpng-dev libjpeg-dev libimagequant-dev
      libgtest-dev libgmock-dev libbenchmark-dev
      console-setup-linux
      xvfb xdotool x11-apps imagemagick
      man-db groff-base ffmpeg desktop-file-utils)
for group in "$@"; do
  case "$group" in
    bench) pkgs+=(xvfb xdotool imagemagick valgrind) ;;
    fuzz)  pkgs+=(clang libclang-rt-14-dev) ;;
    check) pkgs+=(clang clang-format shellcheck) ;;
    video) pkgs+=(ffmpeg) ;;
    deb)   pkgs+=(dpkg-dev file desktop-file-utils) ;;
    art)   pkgs+=(python3-pil python3-numpy fonts-dejavu-core) ;;
    *) echo "install-deps: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || true
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
