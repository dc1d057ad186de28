#!/usr/bin/env bash
# web_page_test.sh — cmake/web_page.cmake makes the one-file page: the style sheet and both
# scripts inside it and no reference to them left; with the site's address, the share card's
# picture absolute and the page's own address beside it; an address it cannot use, a script
# that would close its element early, and a page without the lines it replaces are refused
# with a message that names the fault.
#     tests/tools/web_page_test.sh REPO
set -uo pipefail
repo="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf 'var createZandrel = function () {};\n' >"$tmp/glue.js"
fail=0
assemble() {  # assemble OUT GLUE PAGE BASE: runs the script; its messages in OUT.err
    cmake -DPAGE="$3" -DCSS="$repo/web/page.css" -DPAGE_JS="$repo/web/page.js" -DGLUE="$2" \
        -DOUT="$1" -DBASE_URL="$4" -P "$repo/cmake/web_page.cmake" >"$1.err" 2>&1
}
check() {  # check WHAT COMMAND...: the command must succeed
    local what="$1"; shift
    "$@" || { echo "FAIL $what"; fail=1; }
}
refused() {  # refused WHAT TEXT OUT: the run failed, said TEXT (CMake wraps its lines), wrote no page
    if [ "$rc" -eq 0 ] || ! tr -s ' \n' '  ' <"$3.err" | grep -qF "$2" || [ -e "$3" ]; then
        echo "FAIL $1: exit $rc, said:"; cat "$3.err"; fail=1
    fi
}

assemble "$tmp/plain.html" "$tmp/glue.js" "$repo/web/index.html" ""; rc=$?
check "the page without an address is made" test "$rc" -eq 0
check "the style sheet is in the page" grep -q '^#bar' "$tmp/plain.html"
check "the program's script is in the page" grep -q 'var createZandrel = function' "$tmp/plain.html"
check "the page's script is in the page, and starts it" grep -q '^zandrelPageReady();$' "$tmp/plain.html"
check "no file of the page is fetched on its own" \
    bash -c "! grep -Eq 'src=\"(page|zandrel)\\.js\"|href=\"page\\.css\"' '$tmp/plain.html'"
check "without an address the share picture stays relative" \
    grep -q '<meta property="og:image" content="share.png">' "$tmp/plain.html"

assemble "$tmp/based.html" "$tmp/glue.js" "$repo/web/index.html" "https://example.org/zandrel/"; rc=$?
check "the page with an address is made" test "$rc" -eq 0
check "the share picture is absolute" \
    grep -q '<meta property="og:image" content="https://example.org/zandrel/share.png">' "$tmp/based.html"
check "the page's own address is given" \
    grep -q '<meta property="og:url" content="https://example.org/zandrel/">' "$tmp/based.html"

for bad in "https://example.org" "ftp://example.org/" "example.org/zandrel/" 'https://example.org/"x/'; do
    assemble "$tmp/bad.html" "$tmp/glue.js" "$repo/web/index.html" "$bad"; rc=$?
    refused "the address $bad" "must be an http or https address ending in a slash" "$tmp/bad.html"
done

printf 'var s = "</script>";\n' >"$tmp/closing.js"
assemble "$tmp/closing.html" "$tmp/closing.js" "$repo/web/index.html" ""; rc=$?
refused "a script holding </script" "would end the page's script" "$tmp/closing.html"

grep -v 'src="page.js"' "$repo/web/index.html" >"$tmp/no-script.html"
assemble "$tmp/no-script-out.html" "$tmp/glue.js" "$tmp/no-script.html" ""; rc=$?
refused "a page without its script lines" 'must have the line <script src="page.js"></script>' "$tmp/no-script-out.html"

[ "$fail" -eq 0 ] && echo "web_page.cmake makes the one-file page and refuses what it cannot use"
exit "$fail"
