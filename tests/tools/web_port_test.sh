#!/usr/bin/env bash
# web_port_test.sh — tools/web.sh refuses a busy port and a port that is no number, each in
# one line on stderr and before it installs or builds anything.
#     tests/tools/web_port_test.sh REPO
set -uo pipefail
repo="$1"
tmp=$(mktemp -d)
trap 'kill "$server" 2>/dev/null; rm -rf "$tmp"' EXIT
# A listener on a port the system picks; it writes the port once it listens.
python3 -c 'import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(1)
open(sys.argv[1], "w").write(str(s.getsockname()[1])); time.sleep(60)' "$tmp/port" &
server=$!
for _ in $(seq 100); do [ -s "$tmp/port" ] && break; sleep 0.05; done
port=$(cat "$tmp/port")
fail=0
expect() {  # expect CODE PATTERN ARG: web.sh ARG ends with CODE and says PATTERN in one line
    local code=0
    timeout 20 bash "$repo/tools/web.sh" "$3" >"$tmp/out" 2>"$tmp/err" || code=$?
    if [ "$code" -ne "$1" ] || [ "$(wc -l <"$tmp/err")" -ne 1 ] || ! grep -q "$2" "$tmp/err" ||
        [ -s "$tmp/out" ]; then
        echo "FAIL tools/web.sh $3: exit $code, stderr:"; cat "$tmp/err"; cat "$tmp/out"; fail=1
    fi
}
expect 1 "port $port is in use" "$port"
expect 2 "must be a number from 1 to 65535, not '80x'" 80x
expect 2 "not '70000'" 70000
[ "$fail" -eq 0 ] && echo "web.sh refuses a busy port and a bad one"
exit "$fail"
