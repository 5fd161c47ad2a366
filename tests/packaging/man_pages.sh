#!/usr/bin/env bash
# The manual pages render without a warning, and they document every option
# and command that the programs' --help lists.
#   man_pages.sh SOURCE_DIR VELLORUM VLT       (exit 77: man or groff missing)
set -uo pipefail
src=$1 vellorum=$2 vlt=$3
command -v man >/dev/null && command -v groff >/dev/null || { echo "man-db or groff missing"; exit 77; }
status=0
fail() { echo "FAIL: $*"; status=1; }

for page in "$src/man/vellorum.6" "$src/man/vlt.1"; do
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man --warnings $(basename "$page"): $warnings"
  warnings=$(groff -ww -z -man "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff -ww $(basename "$page"): $warnings"
done

# Rendered in ASCII and wide, so that no option is hyphenated or broken.
rendered() { LC_ALL=C MANWIDTH=1000 man -l "$1" 2>/dev/null; }
mentions() { # PAGE WHAT...: each WHAT appears in the rendered page as a word
  local text; text=$(rendered "$1")
  shift
  for what in "$@"; do
    grep -qE -- "(^|[^a-z-])${what}([^a-z-]|\$)" <<<"$text" || fail "$(basename "$page") does not mention '$what'"
  done
}
documents() { # PAGE ITEM...: each ITEM has an entry of its own (a tagged paragraph)
  local text; text=$(rendered "$1")
  shift
  for what in "$@"; do
    grep -qE -- "^ {7}(-[a-zA-Z], )?${what}([ ,]|\$)" <<<"$text" || fail "$(basename "$page") has no entry for '$what'"
  done
}

page=$src/man/vellorum.6
mapfile -t options < <("$vellorum" --help | grep -oE '^  (-C|--[a-z-]+)|, --[a-z-]+' | sed 's/^[ ,]*//' | sort -u)
[ ${#options[@]} -ge 10 ] || fail "vellorum --help lists only ${#options[@]} options"
documents "$page" "${options[@]}"
# Every key of the key-script syntax and each exit status.
mentions "$page" now:key wait:n shot:name KpMinus KpPlus F12 Alt\\+Enter report.vlt amu-liz.mod

page=$src/man/vlt.1
mapfile -t options < <("$vlt" --help | grep -oE '(^|[ ,|])--?[a-z][a-z-]*' | sed 's/^[ ,|]*//' | sort -u)
mapfile -t commands < <("$vlt" --help | grep -oE '^  vlt [a-z]+' | awk '{ print $2 }')
[ ${#commands[@]} -ge 4 ] || fail "vlt --help lists only ${#commands[@]} commands"
documents "$page" "${options[@]}" "${commands[@]}"

[ $status -eq 0 ] && echo "manual pages: no warnings, every option documented"
exit $status
