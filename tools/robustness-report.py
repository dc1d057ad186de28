#!/usr/bin/env python3
"""robustness-report.py — the robustness table from the last fuzz stage's run.

Usage: tools/robustness-report.py [DIR]   (DIR: what .ci/stages/50-fuzz.sh wrote, default
build/robustness). Prints docs/robustness.md: each fuzz target with its time, executions and
findings, each property test with its cases and failures. Exit code 1 when a figure is
missing (a target without a log, a property test without its figures).
"""
import json
import os
import re
import sys


def fuzz_rows(d):
    rows, ok = [], True
    results = os.path.join(d, "fuzz-results.txt")
    if not os.path.exists(results):
        return rows, False
    for line in open(results):
        name, rc, secs = line.split()
        log = open(os.path.join(d, "logs", name + ".log"), errors="replace").read()
        m = re.findall(r"stat::number_of_executed_units: (\d+)", log)
        if m:
            execs = int(m[-1])
        else:  # stopped by a finding before the final figures: the last progress line
            p = re.findall(r"^#(\d+)\s", log, re.M)
            execs = int(p[-1]) if p else 0
        finding = ""
        if rc != "0":
            f = re.search(r"^(finding: .*|.*ERROR: .*|.*runtime error: .*)$", log, re.M)
            finding = (f.group(1) if f else "exit " + rc).strip()
            finding = finding.replace("|", "\\|")[:140]
        rows.append((name, int(secs), execs, 0 if rc == "0" else 1, finding))
    return rows, ok


def property_rows(d):
    path = os.path.join(d, "property.json")
    if not os.path.exists(path):
        return [], False
    data = json.load(open(path))
    rows, ok = [], True
    for suite in data.get("testsuites", []):
        for t in suite.get("testsuite", []):
            name = suite["name"] + "." + t["name"]
            cases = t.get("cases")
            failed = bool(t.get("failures")) if isinstance(t.get("failures"), list) else False
            if cases is None:
                ok = False
            cases = int(cases) if cases is not None else 0
            found = int(t.get("failed_cases", 0))
            rows.append((name, cases, found, "failed" if failed else "passed"))
    return rows, ok


def main():
    d = sys.argv[1] if len(sys.argv) > 1 else "build/robustness"
    fr, ok1 = fuzz_rows(d)
    pr, ok2 = property_rows(d)
    out = []
    out.append("# Robustness: fuzzing and property tests\n")
    out.append("Produced by `tools/robustness-report.py` from the last run of "
               "`.ci/stages/50-fuzz.sh` (fuzz preset: clang, libFuzzer, AddressSanitizer, "
               "UndefinedBehaviorSanitizer). A finding stops a target at once, so a target "
               "has at most one; its first line is quoted. Seed inputs: `fuzz/corpus/<target>/`; "
               "what each target checks: the comment at the top of `fuzz/<target>.cpp`.\n")
    run = os.path.join(d, "run.txt")
    if os.path.exists(run):
        when, commit, secs = (open(run).read().splitlines() + ["", "", ""])[:3]
        out.append(f"Last run: {when}, at commit `{commit}`, {secs} s a target.\n")
    out.append("## Fuzz targets\n")
    out.append("| Target | Time (s) | Executions | Findings | First finding |")
    out.append("|---|---:|---:|---:|---|")
    for name, secs, execs, n, f in fr:
        out.append(f"| `{name}` | {secs} | {execs:,} | {n} | {f} |")
    out.append(f"| **all** | {sum(r[1] for r in fr)} | {sum(r[2] for r in fr):,} | "
               f"{sum(r[3] for r in fr)} | |")
    out.append("\n## Property tests\n")
    out.append("| Test | Cases | Failed cases | Result |")
    out.append("|---|---:|---:|---|")
    for name, cases, found, res in pr:
        out.append(f"| `{name}` | {cases:,} | {found:,} | {res} |")
    print("\n".join(out))
    return 0 if ok1 and ok2 and fr and pr else 1


if __name__ == "__main__":
    sys.exit(main())
