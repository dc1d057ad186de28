#!/usr/bin/env bash
# target_graph.sh — lists the platform libraries' dependencies as the build declares them
# and as their symbols need them, and fails on a cycle, on a need the build does not declare,
# or on a declared link that nothing needs.
# usage: target_graph.sh <configured and built build dir>
# Declared: `cmake --graphviz`, edges between the z* library targets. Needed: for each
# platform library, the other platform libraries that define a symbol it leaves undefined
# (nm). A needed edge must be reachable through the declared ones. A link a platform library
# declares must be needed: the other library defines a symbol it uses, or its sources include
# that library's headers (a folder's, win16.h for zwin16, core/bytes.h for zbytes), or, for a
# library from outside, it uses one of that library's symbols (kOutside below).
set -euo pipefail
build="$(cd "$1" && pwd)"
nm="${NM:-nm}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
cmake --graphviz="$tmp/g.dot" "$build" >/dev/null
# "nodeA" -> "nodeB" ... // zfrom -> zto
sed -nE 's/^[[:space:]]*"[^"]+" -> "[^"]+".*\/\/ (z[a-z0-9_]+) -> (z[a-z0-9_]+)$/\1 \2/p' "$tmp/g.dot" |
    awk '$1 != $2' | sort -u >"$tmp/declared"
# The same with the outside libraries (PNG::PNG ...) as well, for the check of unneeded links.
sed -nE 's/^[[:space:]]*"[^"]+" -> "[^"]+".*\/\/ (z[a-z0-9_]+) -> ([A-Za-z0-9_:]+)$/\1 \2/p' "$tmp/g.dot" |
    awk '$1 != $2' | sort -u >"$tmp/declared_all"
fail=0
echo "declared dependencies of the libraries:"
awk '$1 !~ /^zandrel/ {print "  " $1 " -> " $2}' "$tmp/declared"
if ! awk '{print $2, $1}' "$tmp/declared" | tsort >"$tmp/order" 2>"$tmp/tsort"; then
    echo "cycle among the declared targets:"; sed -n 's/^tsort: //p' "$tmp/tsort"
    fail=1
fi
reaches() {  # reaches FROM TO: TO is reachable from FROM through declared edges
    local seen=" $1 " frontier="$1" next n
    while [ -n "$frontier" ]; do
        next=""
        for n in $frontier; do
            for m in $(awk -v n="$n" '$1 == n {print $2}' "$tmp/declared"); do
                [ "$m" = "$2" ] && return 0
                case "$seen" in *" $m "*) ;; *) seen+="$m "; next+=" $m" ;; esac
            done
        done
        frontier="$next"
    done
    return 1
}
mapfile -t libs < <(find "$build/platform" -maxdepth 1 -name 'libz*.a' -printf '%f\n' | sed 's/^lib//; s/\.a$//' | sort)
[ ${#libs[@]} -gt 0 ] || { echo "no platform libraries in $build/platform (build first)"; exit 2; }
for l in "${libs[@]}"; do
    "$nm" -g --defined-only "$build/platform/lib$l.a" 2>/dev/null | awk 'NF == 3 {print $3}' | sort -u >"$tmp/def.$l"
    "$nm" -u "$build/platform/lib$l.a" 2>/dev/null | awk '{print $NF}' | sort -u >"$tmp/und.$l"
done
echo "needed by symbols:"
for l in "${libs[@]}"; do
    for m in "${libs[@]}"; do
        [ "$l" = "$m" ] && continue
        n=$(comm -12 "$tmp/und.$l" "$tmp/def.$m" | wc -l)
        [ "$n" -eq 0 ] && continue
        echo "  $l -> $m ($n symbols)"
        if ! reaches "$l" "$m"; then
            echo "  ^ not declared: $l uses $(comm -12 "$tmp/und.$l" "$tmp/def.$m" | head -3 | c++filt | paste -sd, -)"
            fail=1
        fi
    done
done
# Outside libraries: the symbols that show a use of them.
declare -A kOutside=([PNG::PNG]='^png_' [GIF::GIF]='^[ED]Gif' [Threads::Threads]='pthread_|_M_start_thread')
src="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")/platform"
includes() {  # includes FOLDER PATTERN: a source of platform/FOLDER includes a matching name
    grep -rqE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($2)" "$src/$1" --include='*.cpp' --include='*.h'
}
echo "declared links and what needs them:"
while read -r l t; do
    [ -f "$tmp/und.$l" ] || continue  # only the platform's own libraries
    folder="${l#z}"
    why=""
    if [ -f "$tmp/def.$t" ] && [ "$(comm -12 "$tmp/und.$l" "$tmp/def.$t" | wc -l)" -gt 0 ]; then
        why="symbols"
    elif [ -d "$src/${t#z}" ] && [ "${t#z}" != "$folder" ] && includes "$folder" "${t#z}/"; then
        why="headers"
    elif [ "$t" = zwin16 ] && includes "$folder" 'win16\.h'; then
        why="headers"
    elif [ "$t" = zbytes ] && includes "$folder" 'core/bytes\.h'; then
        why="headers"
    elif [ -n "${kOutside[$t]:-}" ] && grep -qE "${kOutside[$t]}" "$tmp/und.$l"; then
        why="symbols"
    elif [ -z "${kOutside[$t]:-}" ] && [ "${t#z}" = "$t" ]; then
        why="(an outside library the check does not know; not checked)"
    elif [ ! -f "$tmp/def.$t" ] && [ "${t#z}" != "$t" ] && [ ! -d "$src/${t#z}" ] &&
         [ "$t" != zwin16 ] && [ "$t" != zbytes ]; then
        # A library outside platform/ (the baked fonts): its archive is found in the build.
        a="$(find "$build" -name "lib$t.a" -print -quit)"
        if [ -n "$a" ] && [ "$(comm -12 "$tmp/und.$l" <("$nm" -g --defined-only "$a" 2>/dev/null |
                awk 'NF == 3 {print $3}' | sort -u) | wc -l)" -gt 0 ]; then
            why="symbols"
        fi
    fi
    if [ -n "$why" ]; then
        echo "  $l -> $t: $why"
    else
        echo "  $l -> $t: ^ declared, but $l needs nothing of it"
        fail=1
    fi
done <"$tmp/declared_all"
[ "$fail" -eq 0 ] && echo "no target cycle; lowest first: $(grep -x 'z[a-z0-9_]*' "$tmp/order" | paste -sd' ' -)"
exit $fail
