#!/usr/bin/env bash
# Fails when a tracked C or C++ source drifts from .clang-format, or when a
# tracked shell script draws a warning from shellcheck. Says how to mend it.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
mapfile -t sources < <(git ls-files '*.c' '*.cpp' '*.h')
if ! clang-format --dry-run -Werror "${sources[@]}"; then
    echo "check-style: run 'clang-format -i' on the files above" >&2
    status=1
fi
mapfile -t scripts < <(git ls-files '*.sh' '*.bash' .ci/run)
if ! shellcheck -x -S warning "${scripts[@]}"; then
    echo "check-style: shellcheck warns about the scripts above" >&2
    status=1
fi
exit $status
