#!/usr/bin/env bash
# target_graph.sh — lists the platform libraries' dependencies as the build declares them
# and as their symbols need them, and fails on a cycle or on a need the build does not declare.
# usage: target_graph.sh <configured and built build dir>
# Declared: `cmake --graphviz`, edges between the z* library targets. Needed: for each
# platform library, the other platform libraries that define a symbol it leaves undefined
# (nm). A needed edge must be reachable through the declared ones.
set -euo pipefail
build="$(cd "$1" && pwd)"
nm="${NM:-nm}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
cmake --graphviz="$tmp/g.dot" "$build" >/dev/null
# "nodeA" -> "nodeB" ... // zfrom -> zto
sed -nE 's/^[[:space:]]*"[^"]+" -> "[^"]+".*\/\/ (z[a-z0-9_]+) -> (z[a-z0-9_]+)$/\1 \2/p' "$tmp/g.dot" |
    awk '$1 != $2' | sort -u >"$tmp/declared"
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
[ "$fail" -eq 0 ] && echo "no target cycle; lowest first: $(grep -x 'z[a-z0-9_]*' "$tmp/order" | paste -sd' ' -)"
exit $fail
