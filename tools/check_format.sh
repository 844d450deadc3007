#!/bin/sh
# Checks that the tracked C++ files are formatted as .clang-format says (clang-format 14,
# Debian's clang-format package), third-party code aside; lists each file that is not, and exits 1
# when there is one. With --fix, formats them in place instead.
set -e
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null 2>&1 || { echo "check_format: clang-format is missing (tools/setup.sh installs it)" >&2; exit 2; }
case "$(clang-format --version)" in
  *" version 14."*) ;;
  *) echo "check_format: note: the style is checked with clang-format 14; $(clang-format --version) may differ" >&2 ;;
esac
# Third-party code, were any kept in the tree, stays as its authors wrote it.
files="$(git ls-files '*.cpp' '*.h' '*.hpp' '*.cc' | grep -v -E '(^|/)(third_party|vendor)/' || true)"
if [ "$1" = "--fix" ]; then
  printf '%s\n' "$files" | xargs clang-format -i
  exit 0
fi
bad=""
for f in $files; do
  clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad="$bad $f"
done
if [ -n "$bad" ]; then
  n=$(printf '%s\n' $bad | wc -l)
  printf '%s\n' $bad | sed 's/$/: not formatted (tools\/check_format.sh --fix formats it)/'
  echo "check_format: $n of $(printf '%s\n' "$files" | wc -l) files differ from .clang-format" >&2
  exit 1
fi
