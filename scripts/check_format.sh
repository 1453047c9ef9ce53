#!/usr/bin/env bash
# Fails when a C++ file of the tree is not formatted as .clang-format says.
#   scripts/check_format.sh          check
#   scripts/check_format.sh --fix    format in place
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -- 'src/*.h' 'src/*.cpp' 'sim/*.h' 'sim/*.cpp' 'app/*.cpp' \
  'cli/*.h' 'cli/*.cpp' 'tests/*.h' 'tests/*.cpp' 'bench/*.h' 'bench/*.cpp')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
else
  clang-format --dry-run -Werror "${files[@]}"
  echo "Formatting holds for ${#files[@]} files"
fi
