#!/usr/bin/env bash
# The two style zones, each checked with Debian's clang-format against its own .clang-format:
# the platform's (the root file: platform/, tools/, tests/ but their inputs, bench/, fuzz/) and the
# module's (frame/.clang-format, linked from saver/, password/ and arrow/), which keeps the
# era's layout. A file the formatter would change fails the stage with the edits shown.
set -euo pipefail
source tools/deps.sh
zandrel_ensure_packages_list clang-format-14 git
cf=clang-format-14
fail=0
check_zone() {
    local name="$1" style="$2"
    shift 2
    local files
    mapfile -t files < <(git ls-files -- "$@" | grep -E '\.(cpp|h)$' | grep -v '^tests/testdata/')
    local bad=0 f
    for f in "${files[@]}"; do
        if ! "$cf" --style="file:$style" "$f" | diff -u --label "$f" --label "$f (formatted)" "$f" -; then
            bad=$((bad + 1))
        fi
    done
    echo "$name zone: ${#files[@]} files, $bad not formatted ($style)"
    [ "$bad" -eq 0 ] || fail=1
}
check_zone platform .clang-format platform tools tests bench fuzz
check_zone module frame/.clang-format frame saver password arrow
# Each module folder must reach the module's file, not the platform's.
for d in saver password arrow; do
    [ "$(realpath "$d/.clang-format")" = "$(realpath frame/.clang-format)" ] ||
        { echo "$d/.clang-format is not the module zone's file"; fail=1; }
done
exit $fail
