#!/usr/bin/env bash
# Fails when a parameterised case of the given test executables lists its
# parameter as raw bytes ("GetParam() = 32-byte object <84-F0 ...>"), which
# is what GoogleTest prints for a case type without PrintTo.
# Usage: tests/support/case_names.sh TEST_EXECUTABLE...
set -uo pipefail
status=0
for t in "$@"; do
  list=$("$t" --gtest_list_tests) || { echo "case_names: $t --gtest_list_tests failed" >&2; status=1; continue; }
  raw=$(grep -E 'GetParam\(\) = [0-9]+-byte object' <<<"$list")
  if [ -n "$raw" ]; then
    echo "$(basename "$t"): cases listed as bytes; give the case type a PrintTo that prints its name:" >&2
    echo "$raw" | head -5 >&2
    status=1
  fi
done
exit $status
