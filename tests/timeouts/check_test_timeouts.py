#!/usr/bin/env python3
"""Every CTest test of a build has a TIMEOUT property of more than 0 seconds
(CTest gives a test without one no time limit of its own, so a test that hangs
holds the whole run).

  check_test_timeouts.py --ctest CTEST --build DIR   the build's tests, as
                                                     `ctest --show-only=json-v1` lists them
  check_test_timeouts.py --json FILE                 a listing read from FILE

Prints each test without a timeout and exits 1; exits 0 when every test has
one, and 2 when the listing cannot be had or read. Standard library only.
"""

import argparse
import json
import subprocess
import sys


def listing(args):
    if args.json is not None:
        with open(args.json, encoding="utf-8") as f:
            return f.read()
    run = subprocess.run([args.ctest, "--show-only=json-v1", "--test-dir", args.build],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if run.returncode != 0:
        raise RuntimeError(f"ctest --show-only=json-v1 ended with {run.returncode}: {run.stderr.strip()}")
    return run.stdout


def timeout_of(test):
    for prop in test.get("properties", []):
        if prop.get("name") == "TIMEOUT":
            return prop.get("value")
    return None


def defined_at(test, graph):
    """Where the folder's CMakeLists.txt adds the test, as FILE:LINE (the
    outermost call: a helper's add_test counts where the helper is called)."""
    nodes = graph.get("nodes", [])
    files = graph.get("files", [])
    index = test.get("backtrace")
    if not isinstance(index, int) or not 0 <= index < len(nodes):
        return None
    node = nodes[index]
    # The chain ends at the folder's file itself, which has no line.
    while isinstance(node.get("parent"), int) and 0 <= node["parent"] < len(nodes) \
            and "line" in nodes[node["parent"]]:
        node = nodes[node["parent"]]
    if not isinstance(node.get("file"), int) or not 0 <= node["file"] < len(files):
        return None
    where = files[node["file"]]
    return f"{where}:{node['line']}" if "line" in node else where


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    source = parser.add_mutually_exclusive_group(required=True)
    source.add_argument("--build", help="the build folder whose tests are checked")
    source.add_argument("--json", help="a file holding ctest's json-v1 listing")
    parser.add_argument("--ctest", default="ctest", help="the ctest to list the tests with")
    args = parser.parse_args()
    try:
        document = json.loads(listing(args))
        tests = document["tests"]
        graph = document.get("backtraceGraph", {})
    except (OSError, RuntimeError, ValueError, KeyError, TypeError) as error:
        print(f"check_test_timeouts: cannot list the tests: {error}", file=sys.stderr)
        return 2
    if not tests:
        print("check_test_timeouts: the build lists no test", file=sys.stderr)
        return 2
    missing = []
    for test in tests:
        value = timeout_of(test)
        if not isinstance(value, (int, float)) or value <= 0:
            missing.append(test)
    for test in missing:
        where = defined_at(test, graph)
        print(f"{test['name']}: no TIMEOUT" + (f" (added at {where})" if where else "")
              + ": call vectrim_test_timeouts() in its folder, or give it a TIMEOUT of its own")
    if missing:
        return 1
    print("every test has a TIMEOUT")
    return 0


if __name__ == "__main__":
    sys.exit(main())
