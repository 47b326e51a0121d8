#!/usr/bin/env bash
# Checks that the C++ lines changed against a base commit are formatted as .clang-format says.
# Only the changed lines are read (moved and renamed files count by what changed in them, files not
# yet added to git count whole), so the rest of the tree keeps its form.
#
# Usage: scripts/check-format.sh [--fix] [BASE]
#   BASE   the commit to compare the working tree with. Without it: on a branch other than main, the
#          merge base with main (what the branch changes); on main or a detached head (CI), the parent
#          of the last commit (what the last commit, or merge, brings in).
#   --fix  formats those lines in place instead of failing.
# Uses clang-format 14 (Debian package clang-format-14); an include block counts as one line.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

fix=0
base=""
base_arg=""
for arg in "$@"; do
  case "$arg" in
    --fix) fix=1 ;;
    -*) echo "unknown option $arg" >&2; exit 2 ;;
    *) base="$arg"; base_arg="$arg" ;;
  esac
done

CLANG_FORMAT="${CLANG_FORMAT:-$(command -v clang-format-14 || command -v clang-format || true)}"
if [[ -z "$CLANG_FORMAT" ]]; then
  echo "clang-format not found (Debian package clang-format-14)" >&2
  exit 2
fi

if [[ -z "$base" ]]; then
  branch="$(git symbolic-ref --short -q HEAD || true)"
  main=""
  for candidate in main origin/main; do
    if git rev-parse --verify -q "$candidate^{commit}" >/dev/null; then main="$candidate"; break; fi
  done
  if [[ -n "$branch" && "$branch" != main && -n "$main" ]]; then
    base="$(git merge-base HEAD "$main")"
  elif git rev-parse --verify -q 'HEAD~1^{commit}' >/dev/null; then
    base="HEAD~1"
  else
    base="$(git hash-object -t tree /dev/null)" # the first commit: every line is new
  fi
fi
echo "== clang-format of the C++ lines changed since $(git rev-parse --short "$base")"

# file -> the --lines ranges of its changed lines, from a diff without context.
declare -A ranges=()
file=""
while IFS= read -r line; do
  if [[ "$line" == "+++ "* ]]; then
    file="${line#+++ b/}"
    [[ "$line" == "+++ /dev/null" ]] && file=""
  elif [[ -n "$file" && "$line" =~ ^@@\ -[0-9,]+\ \+([0-9]+)(,([0-9]+))?\ @@ ]]; then
    start="${BASH_REMATCH[1]}"
    count="${BASH_REMATCH[3]:-1}"
    if ((count > 0)); then
      ranges["$file"]+=" --lines=$start:$((start + count - 1))"
    fi
  fi
done < <(git diff -U0 -M --no-color --no-ext-diff --diff-filter=ACMR "$base" -- \
           '*.h' '*.hpp' '*.cpp' '*.cc' '*.cxx')

# Files not yet added to git are new in every line.
while IFS= read -r f; do
  ranges["$f"]=" "
done < <(git ls-files --others --exclude-standard -- '*.h' '*.hpp' '*.cpp' '*.cc' '*.cxx')

if ((${#ranges[@]} == 0)); then
  echo "no changed C++ lines"
  exit 0
fi

failed=0
while IFS= read -r f; do
  read -ra lines <<<"${ranges[$f]}"
  if ((fix)); then
    "$CLANG_FORMAT" --style=file -i "${lines[@]}" "$f"
  elif ! "$CLANG_FORMAT" --style=file --dry-run -Werror "${lines[@]}" "$f"; then
    failed=1
  fi
done < <(printf '%s\n' "${!ranges[@]}" | sort)
if ((failed)); then
  echo "The changed lines above are not formatted; scripts/check-format.sh --fix${base_arg:+ $base_arg} formats them." >&2
  exit 1
fi
if ((fix)); then
  echo "${#ranges[@]} file(s): the changed lines formatted"
else
  echo "${#ranges[@]} file(s), every changed line formatted"
fi
