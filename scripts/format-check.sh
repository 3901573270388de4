#!/usr/bin/env bash
# Checks that every C and C++ source of the repository is laid out as
# .clang-format says (clang-format --dry-run --Werror): prints the lines that
# would change and fails when there are any. `clang-format -i FILE` mends a
# file. The repository holds no third-party or generated sources; a folder
# that comes to hold some is left out here.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files '*.h' '*.hpp' '*.c' '*.cc' '*.cpp' '*.inc')
if [[ ${#sources[@]} -eq 0 ]]; then
  echo "format check: no sources"
  exit 0
fi
if printf '%s\0' "${sources[@]}" | xargs -0 -n 50 clang-format --dry-run --Werror; then
  echo "format check: ${#sources[@]} files as .clang-format says"
else
  echo "format check FAILED: run clang-format -i on the files above"
  exit 1
fi
