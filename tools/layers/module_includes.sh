#!/usr/bin/env bash
# module_includes.sh — fails when a module source reaches into the platform.
# usage: module_includes.sh <platform dir> <module folder>...
# The module may include win16.h and nothing else of the platform: an #include that names
# (directly, through "platform/...", or by a relative path) any other file under the platform
# folder is reported with its file and line, and the exit code is 1.
set -euo pipefail
platform="$(cd "$1" && pwd)"
shift
bad=0
checked=0
while IFS= read -r -d '' file; do
    checked=$((checked + 1))
    dir="$(dirname "$file")"
    while IFS=: read -r line text; do
        inc="$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"].*/\1/' <<<"$text")"
        [ "$inc" = "win16.h" ] && continue
        hit=""
        for candidate in "$platform/$inc" "$platform/../$inc" "$dir/$inc"; do
            [ -e "$candidate" ] || continue
            real="$(realpath -m "$candidate")"
            case "$real" in
                "$platform/win16.h") ;;
                "$platform"/*) hit="$real" ;;
            esac
        done
        if [ -n "$hit" ]; then
            echo "$file:$line: includes $inc: the module reaches the platform through win16.h only"
            bad=1
        fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find "$@" -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
if [ "$checked" -eq 0 ]; then
    echo "no module sources found in: $*" >&2
    exit 2
fi
[ "$bad" -eq 0 ] && echo "module includes: $checked files reach the platform through win16.h only"
exit $bad
