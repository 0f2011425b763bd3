#!/usr/bin/env python3
"""Runs a build tree's tests once: ctest BUILD_DIR [CTEST_ARGS...].

A failing test fails the run. The one exception is a test that declares, in its own
CMake lines, that it may need a second run: it carries the label `retry`, and the
variable VELDRUNE_RETRY_REASON in its ENVIRONMENT property says why. When every failure is such a test, those tests run
once more, and each one that passes only then is named on the last lines of the
output, with its reason, so a retry is never silent. Any other failure ends the run
at once with ctest's status.
"""
import json
import os
import subprocess
import sys


def failed_tests(build):
    path = os.path.join(build, "Testing", "Temporary", "LastTestsFailed.log")
    try:
        with open(path) as log:
            return [line.strip().split(":", 1)[1] for line in log if ":" in line]
    except OSError:
        return []


def test_properties(build):
    shown = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, capture_output=True, text=True, check=True)
    tests = {}
    for test in json.loads(shown.stdout).get("tests", []):
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        tests[test["name"]] = props
    return tests


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: ctest-once.py BUILD_DIR [CTEST_ARGS...]")
    build, args = sys.argv[1], sys.argv[2:]
    first = subprocess.run(["ctest", "--output-on-failure", *args], cwd=build)
    if first.returncode == 0:
        return 0
    failed = failed_tests(build)
    props = test_properties(build)
    may_retry = [t for t in failed if "retry" in props.get(t, {}).get("LABELS", [])]
    if not failed or len(may_retry) != len(failed):
        return first.returncode
    print(f"\nctest-once: running again the tests that ask for a second run: {', '.join(may_retry)}", flush=True)
    second = subprocess.run(["ctest", "--output-on-failure", "--rerun-failed", *args], cwd=build)
    if second.returncode != 0:
        return second.returncode
    for test in may_retry:
        env = dict(e.split("=", 1) for e in props.get(test, {}).get("ENVIRONMENT", []) if "=" in e)
        reason = env.get("VELDRUNE_RETRY_REASON", "(no reason given)")
        print(f"PASSED ONLY ON RETRY: {test}: {reason}")
    return 0


sys.exit(main())
