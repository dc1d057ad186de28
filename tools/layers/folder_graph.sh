#!/usr/bin/env bash
# folder_graph.sh — lists which folder includes which, and fails on a cycle.
# usage: folder_graph.sh <root>
# Every immediate sub-folder of root is a node; an #include "other/..." in a file of folder
# f (where other is another sub-folder) is an edge f -> other. The edges are printed, then
# put in dependency order with tsort; a cycle prints the folders in it and exits 1.
set -euo pipefail
root="$(cd "$1" && pwd)"
mapfile -t folders < <(find "$root" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort)
edges=""
for f in "${folders[@]}"; do
    edges+="$f $f"$'\n'   # every folder is a node, even with no edges
    for other in $(grep -rhoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' "$root/$f" \
                       --include='*.cpp' --include='*.h' 2>/dev/null |
                   sed -E 's/.*"([^/"]+)\/$/\1/' | sort -u); do
        [ "$other" = "$f" ] && continue
        [ -d "$root/$other" ] || continue
        echo "$f -> $other"
        edges+="$other $f"$'\n'
    done
done
if ! order="$(printf '%s' "$edges" | tsort 2>/tmp/folder_graph.$$)"; then
    echo "folder cycle in $root:" >&2
    sed -n 's/^tsort: //p' /tmp/folder_graph.$$ >&2
    rm -f /tmp/folder_graph.$$
    exit 1
fi
rm -f /tmp/folder_graph.$$
echo "no folder cycle; lowest first: $(echo $order)"
