#!/usr/bin/env bash
# Fuzzing and property tests: builds the fuzz preset (clang with libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer), runs every target for a bounded time on a copy of its seed
# corpus (as many targets at once as there are cores), runs the kill, concurrency and storm property tests, and writes their figures and
# the robustness table to build/robustness/. Any finding or failure fails the stage.
#
#   ZANDREL_FUZZ_SECONDS   seconds per target (default 60)
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
source tools/deps.sh
zandrel_ensure_packages || exit 1
zandrel_ensure_packages_list clang libclang-rt-14-dev python3 || exit 1

seconds=${ZANDREL_FUZZ_SECONDS:-60}
out=build/robustness
rm -rf "$out" && mkdir -p "$out/work" "$out/logs" "$out/crashes"

{
    date -u '+%Y-%m-%d %H:%M UTC'
    git log -1 --format='%h %s' 2>/dev/null || echo "(not a git checkout)"
    echo "$seconds"
} >"$out/run.txt"
cmake --workflow --preset fuzz >"$out/logs/build.log" 2>&1 || { tail -50 "$out/logs/build.log"; exit 1; }

# The targets run side by side, as many at once as there are cores; each writes its own
# result line, gathered in the corpus order once all are done.
cores=$(nproc 2>/dev/null || echo 1)
echo "fuzz: ${seconds} s a target, $cores at a time"
fuzz_one() {
    local name=$1 bin=build/fuzz/fuzz/$1 work="$out/work/$1" start=$SECONDS rc
    mkdir -p "$work"
    cp "fuzz/corpus/$name/"* "$work/"
    "$bin" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$out/crashes/$name-" "$work" >"$out/logs/$name.log" 2>&1
    rc=$?
    echo "$name $rc $((SECONDS - start))" >"$out/work/$name.result"
}
failed=0
names=()
for target in fuzz/corpus/*/; do
    name=$(basename "$target")
    [ -x "build/fuzz/fuzz/$name" ] || { echo "fuzz: no program for corpus $name" >&2; failed=1; continue; }
    names+=("$name")
    while [ "$(jobs -rp | wc -l)" -ge "$cores" ]; do wait -n || true; done
    echo "fuzz: $name"
    fuzz_one "$name" &
done
wait
for name in "${names[@]}"; do
    read -r _ rc _ <"$out/work/$name.result" || rc=1
    cat "$out/work/$name.result" >>"$out/fuzz-results.txt"
    if [ "$rc" -ne 0 ]; then
        failed=1
        echo "fuzz: $name found something (exit $rc):" >&2
        grep -E "^finding:|ERROR:|SUMMARY:|runtime error" "$out/logs/$name.log" | head -5 >&2
    fi
done

# The property tests, from the release build (made by the suite before this stage in CI).
{ [ -f build/release/CMakeCache.txt ] || cmake --preset release; } >"$out/logs/tests-build.log" 2>&1
cmake --build --preset release --target zandrel_tests >>"$out/logs/tests-build.log" 2>&1 ||
    { tail -30 "$out/logs/tests-build.log"; exit 1; }
build/release/tests/zandrel_tests --gtest_filter='Property*' \
    --gtest_output="json:$out/property.json" >"$out/logs/property.log" 2>&1 || {
    failed=1
    grep -E "^\[  FAILED|Failure|Expected|Which is" "$out/logs/property.log" | head -20 >&2
}

python3 tools/robustness-report.py "$out" >"$out/robustness.md" || failed=1
cat "$out/robustness.md"
exit $failed
