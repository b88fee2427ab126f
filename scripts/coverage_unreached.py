#!/usr/bin/env python3
"""Every function that no run reached, from gcovr's JSON report (--json):
one line each, FILE:LINE NAME, sorted by file and line.

  coverage_unreached.py REPORT.json

A function that several objects hold (an inline function of a header, or one
built both into a test binary and into a program) counts as reached when any
of them ran it. Standard library only.
"""

import json
import sys


def unreached(report):
    reached = {}
    for entry in report["files"]:
        for function in entry.get("functions", []):
            # gcovr 7 and later name it demangled apart from its symbol.
            name = function.get("demangled_name") or function["name"]
            key = (entry["file"], function["lineno"], name)
            reached[key] = reached.get(key, False) or function["execution_count"] > 0
    return sorted(key for key, ran in reached.items() if not ran)


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(sys.argv[1], encoding="utf-8") as f:
        report = json.load(f)
    for path, line, name in unreached(report):
        print(f"{path}:{line} {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
