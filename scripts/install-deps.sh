#!/usr/bin/env bash
# Installs the Debian packages that a make target needs, by group. Run as
# root it says what it installs and for which groups, then apt-installs what
# is missing; otherwise it prints the one apt-get line that would.
#   scripts/install-deps.sh            run: build and run the program (make, make run)
#   scripts/install-deps.sh test       also what the tests need (make test)
#   scripts/install-deps.sh bench      also what the benchmarks need (make bench)
#   scripts/install-deps.sh video      also ffmpeg (make video)
#   scripts/install-deps.sh deb        also the packaging tools and lintian (make deb)
#   scripts/install-deps.sh web        Emscripten, chromium and libxmp's source (make web)
#   scripts/install-deps.sh fuzz       clang's libFuzzer (make fuzz)
#   scripts/install-deps.sh check      clang, clang-format and shellcheck for CI (make style)
#   scripts/install-deps.sh art        what the sample's art scripts need
set -euo pipefail

# Building vellorum and vlt, and running them (Xlib's and XCB's RENDER and
# shared memory libraries: the X server enlarges the window's picture; Cairo,
# Pango and DejaVu Sans: vlt and the build draw a report's art).
run=(build-essential cmake ninja-build pkg-config
     libsdl2-dev libx11-dev libxext-dev libxrender-dev
     libx11-xcb-dev libxcb1-dev libxcb-shm0-dev libxcb-render0-dev
     libxmp-dev libpng-dev libjpeg-dev libimagequant-dev libvips-dev
     libcairo2-dev libpango1.0-dev libfontconfig-dev fonts-dejavu-core
     console-setup-linux)
pkgs=("${run[@]}")
groups=run
for group in "$@"; do
  case "$group" in
    run)   ;;
    # GoogleTest; the window test under Xvfb with xdotool and ImageMagick;
    # the manual pages, install tree and recorder tests.
    test)  pkgs+=(libgtest-dev xvfb xdotool imagemagick
                  man-db groff-base ffmpeg desktop-file-utils) ;;
    # Google Benchmark; Xvfb and xdotool for the window figures, and DOSBox
    # to hold them to; GNU time and python3 for the memory figures; dpkg-dev
    # and lintian for the package's; and Debian's Plasma wallpapers, 93 MB
    # of photographs, for vlt's quality.
    bench) pkgs+=(libgtest-dev libbenchmark-dev xvfb xdotool imagemagick valgrind dosbox
                  time python3 dpkg-dev lintian man-db plasma-workspace-wallpapers) ;;
    fuzz)  pkgs+=(clang libclang-rt-14-dev) ;;
    check) pkgs+=(clang clang-format shellcheck) ;;
    video) pkgs+=(ffmpeg) ;;
    deb)   pkgs+=(dpkg-dev file desktop-file-utils lintian) ;;
    art)   pkgs+=(python3-pil python3-numpy) ;;
    web)   pkgs+=(emscripten chromium dpkg-dev python3); want_xmp_source=1 ;;
    *) echo "install-deps: unknown group '$group'" >&2; exit 2 ;;
  esac
  [ "$group" = run ] || groups+=" $group"
done

# The web build compiles libxmp from Debian's source package, unpacked here.
xmp_source_dir=/usr/src/vellorum
fetch_xmp_source() {
  [ "${want_xmp_source:-0}" = 1 ] || return 0
  compgen -G "$xmp_source_dir/libxmp-*/configure" >/dev/null && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "The web build needs libxmp's source package. As root, run: $0 web" >&2
    exit 1
  fi
  # apt-get source needs a deb-src line for the suites the system uses.
  if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    cat > /etc/apt/sources.list.d/vellorum-src.sources <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    apt-get update -qq
  fi
  mkdir -p "$xmp_source_dir"
  (cd "$xmp_source_dir" && apt-get source -qq libxmp)
}

missing=()
for p in $(printf '%s\n' "${pkgs[@]}" | sort -u); do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  fetch_xmp_source
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || true
  # What apt will fetch for them, dependencies included, said before it does.
  download=$(apt-get install --print-uris -qq --no-install-recommends "${missing[@]}" 2>/dev/null |
    awk '{ bytes += $3 } END { printf "%.1f MB", bytes / 1e6 }')
  echo "install-deps: for ${groups// /, }: installing ${missing[*]} ($download to download)" >&2
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages for ${groups// /, }. Install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
fetch_xmp_source
