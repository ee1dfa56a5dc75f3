#!/usr/bin/env bash
# The format check: every C and C++ file of the tree is as clang-format lays it out by the
# .clang-format at the root. Prints the files that differ and fails when there is one.
#
#   bash tests/format/format_check.sh SOURCE_DIR
#
# `clang-format -i FILE` lays a file out.
set -euo pipefail
source_dir=$(cd "${1:?usage: format_check.sh SOURCE_DIR}" && pwd)
cd "$source_dir"
command -v clang-format >/dev/null || { echo "format: clang-format is not installed" >&2; exit 1; }

if [ -d .git ] && command -v git >/dev/null; then
  mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path './build*' -prune -o -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print)
fi
# The files in batches on every core (KONSIVO_JOBS of them when set): each batch prints the
# files clang-format would change.
jobs=${KONSIVO_JOBS:-$(nproc)}
mapfile -t unformatted < <(printf '%s\0' "${files[@]}" | xargs -0 -r -n 16 -P "$jobs" sh -c '
  for f; do
    [ -f "$f" ] || continue
    clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"
  done' format-batch | sort)
if [ ${#unformatted[@]} -gt 0 ]; then
  printf 'format: not as .clang-format lays it out: %s\n' "${unformatted[@]}" >&2
  echo "format: with $(clang-format --version)" >&2
  exit 1
fi
echo "format: ${#files[@]} files as .clang-format lays them out ($(clang-format --version | sed 's/.*version //'))"
