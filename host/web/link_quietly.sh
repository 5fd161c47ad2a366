#!/usr/bin/env bash
# Runs the link command given, without Binaryen's one line for each listed
# function that the optimiser inlined away: the Asyncify list names every
# function of the program's objects, and many of them never reach the wasm.
set -o pipefail
"$@" 2>&1 | grep -v '^warning: Asyncify onlylist contained a non-\(existing function name\|matching pattern\)'
status=${PIPESTATUS[0]}
exit "$status"
