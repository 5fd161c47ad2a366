#!/usr/bin/env bash
# The Debian package: built with CPack into a scratch folder, installed with
# apt as root, run from its installed place, then removed again; where
# mmdebstrap is installed, also installed into a fresh Debian 12 (set
# VELLORUM_FRESH_DEBIAN=0 to leave that out). It needs root and changes the
# system's /usr, so it runs here (make bench) and never in CI.
# Usage: bench/packaging.sh BUILD_DIR
set -uo pipefail
build=$(cd "${1:-build}" && pwd)
if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null || ! command -v cpack >/dev/null; then
  echo "packaging: skipped (needs root, apt-get and cpack)"; exit 0
fi
if dpkg-query -W -f='${Status}' vellorum 2>/dev/null | grep -q 'install ok installed'; then
  echo "packaging: skipped (a vellorum package is installed already; leaving it alone)"; exit 0
fi
command -v dpkg-shlibdeps >/dev/null || { echo "packaging: dpkg-shlibdeps missing (scripts/install-deps.sh deb)"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/vellorum-deb.XXXXXX")
installed=0
cleanup() {
  [ $installed -eq 1 ] && DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq vellorum >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
status=0
. "$(dirname "$0")/figures.bash"
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }
fail() { echo "packaging: FAIL: $*"; status=1; }

start=$(date +%s.%N)
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "packaging: FAIL: cpack"; exit 1; }
deb=$(ls "$work"/vellorum_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { echo "packaging: FAIL: no package built"; exit 1; }
built=$(date +%s.%N)
echo "packaging: built $(basename "$deb") ($(du -h "$deb" | cut -f1)) in $(seconds "$start" "$built") s"

depends=$(dpkg-deb -f "$deb" Depends)
echo "packaging: Depends: $depends"
for lib in libsdl2-2.0-0 libxmp4 libpng16-16 libimagequant0 libjpeg62-turbo libc6 libstdc++6; do
  grep -q "\b$lib\b" <<<"$depends" || fail "the package does not depend on $lib"
done
contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for f in ./usr/bin/vellorum ./usr/bin/vlt ./usr/share/vellorum/report.vlt ./usr/share/vellorum/amu-liz.mod \
         ./usr/share/man/man6/vellorum.6.gz ./usr/share/man/man1/vlt.1.gz ./usr/share/applications/vellorum.desktop \
         ./usr/share/icons/hicolor/48x48/apps/vellorum.png ./usr/share/doc/vellorum/copyright \
         ./usr/share/doc/vellorum/changelog.gz; do
  grep -qx -- "$f" <<<"$contents" || fail "the package lacks $f"
done

if command -v lintian >/dev/null; then
  lintian "$deb" >"$work/lintian.txt" 2>/dev/null
  errors=$(grep -c '^E: ' "$work/lintian.txt")
  warnings=$(grep -c '^W: ' "$work/lintian.txt")
  echo "packaging: lintian: $errors errors, $warnings warnings"
  grep -E '^(E|W): ' "$work/lintian.txt"
  figure "Debian package: lintian errors" "$errors" "" "==" 0 || fail "lintian finds errors"
else
  echo "packaging: lintian missing (scripts/install-deps.sh deb)"
fi

# Say what apt brings in besides the package before it does; recommended
# packages are left out, as the build's own groups leave them out.
extra=$(apt-get install -s --no-install-recommends "$deb" 2>/dev/null | awk '/^Inst / && $2 != "vellorum" { print $2 }')
[ -z "$extra" ] || echo "packaging: apt also installs: $(echo $extra)"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; echo "packaging: FAIL: apt-get install"; exit 1; }
installed=1
echo "packaging: installed with apt in $(seconds "$built" "$(date +%s.%N)") s"

for program in vellorum vlt; do
  out=$("/usr/bin/$program" --version 2>&1) || fail "$program --version"
  echo "packaging: $out"
done
mkdir -p "$work/empty"
hint=$(cd "$work/empty" && vellorum --headless --max-frames 1 2>&1 >/dev/null | head -1)
grep -q "vellorum -C /usr/share/vellorum" <<<"$hint" || fail "no hint at /usr/share/vellorum: '$hint'"
(cd "$work/empty" && vellorum --headless -C /usr/share/vellorum --keys "2 wait:60 Enter wait:100 Esc wait:30 Esc" \
  >/dev/null 2>"$work/run.err") || { cat "$work/run.err"; fail "the installed program does not run the installed sample"; }
vlt check /usr/share/vellorum/report.vlt || fail "vlt check of the installed sample"
man -w vellorum >/dev/null 2>&1 || fail "man does not find vellorum(6)"

DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq vellorum >/dev/null 2>&1 || fail "apt-get remove"
installed=0
[ ! -e /usr/bin/vellorum ] && [ ! -e /usr/share/vellorum ] || fail "files left after removal"

# Where mmdebstrap is installed: the same package into a fresh, minimal
# Debian 12 made for the purpose, where apt has to bring every dependency.
if command -v mmdebstrap >/dev/null && [ "${VELLORUM_FRESH_DEBIAN:-1}" != 0 ]; then
  start=$(date +%s.%N)
  cp "$deb" "$work/vellorum.deb"
  if mmdebstrap --variant=apt bookworm "$work/fresh" \
       "deb http://deb.debian.org/debian bookworm main" \
       "deb http://deb.debian.org/debian-security bookworm-security main" \
       --customize-hook="copy-in $work/vellorum.deb /tmp" \
       --customize-hook='chroot "$1" sh -ec "
         apt-get update -qq
         DEBIAN_FRONTEND=noninteractive apt-get install -y -qq /tmp/vellorum.deb >/dev/null
         vellorum --version; vlt --version
         cd /tmp && vellorum --headless -C /usr/share/vellorum \
           --keys \"2 wait:60 Enter wait:100 Esc wait:30 Esc\" >/dev/null"' \
       >"$work/fresh.log" 2>&1; then
    echo "packaging: installed and ran in a fresh Debian 12 in $(seconds "$start" "$(date +%s.%N)") s"
  else
    grep -v '^I: ' "$work/fresh.log" | tail -20
    fail "the package in a fresh Debian 12"
  fi
  rm -rf "$work/fresh"
fi

[ $status -eq 0 ] && echo "packaging: the package installs, runs and is removed cleanly"
exit $status
