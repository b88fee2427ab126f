#!/usr/bin/env python3
"""Every test that docs/behaviour.md names exists, in the binary or the
end-to-end file it names.

The document names GoogleTest cases as `binary: Suite.Test` or, where the
suite table at its top gives the binary, as `Suite.Test`; end-to-end tests as
`e2e_topic: test_name`, other Python tests as `ctest_name: test_name`, and
further tests of the same file in the same cell as `test_name`. For each one:

- a GoogleTest case must be defined (TEST or TEST_F) in a source file under
  tests/, and its binary must be one that tests/ makes (vectrim_gtest or
  add_executable) with that file among its sources;
- a suite named without its binary must be in the suite table;
- an end-to-end test must be a method of tests/e2e/test_topic.py;
- another Python test must be a method of the file that the CTest test of
  that name runs (an add_test of tests/ or fuzz/ whose command names a .py
  file of its folder; a name made in a loop, NAME prefix_${var}, stands for
  every name it can make).

  check_behaviour_tests.py [--root DIR] [--doc FILE]

Prints every name it cannot find and exits 1; exits 0 when all are found.
Standard library only.
"""

import argparse
import os
import re
import sys

TOKEN = re.compile(r"`([^`]+)`")
GTEST_NAME = re.compile(r"^(?:([a-z0-9_]+): )?([A-Z]\w*)\.([A-Z]\w*)$")
PYTHON_NAME = re.compile(r"^(?:([a-z][a-z0-9_]*): )?(test_\w+)$")
TEST_DEFINITION = re.compile(r"^\s*TEST(?:_F)?\(\s*(\w+)\s*,\s*(\w+)\s*\)", re.MULTILINE)
GTEST_BINARY = re.compile(r"vectrim_gtest\(\s*(\w+)\s+SOURCES\s+([^)]*?)(?:\s+LIBS\b[^)]*)?\)", re.DOTALL)
EXECUTABLE = re.compile(r"add_executable\(\s*(\w+)\s+([^)]*)\)")
SOURCE_FILE = re.compile(r"^[\w./-]+\.(?:cpp|h|rc)$")
ADD_TEST = re.compile(r"add_test\(\s*NAME\s+([\w${}]+)\s+COMMAND\s+([^)]*)\)", re.DOTALL)
PYTHON_FILE = re.compile(r"\$\{CMAKE_CURRENT_SOURCE_DIR\}/([\w./-]+\.py)\b")
SUITE_ROW = re.compile(r"^\|\s*(`[A-Z][^|]*)\|\s*`([a-z0-9_]+)`", re.MULTILINE)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def test_definitions(root):
    """(suite, test) -> the source files under tests/ that define it."""
    found = {}
    for folder, _, files in os.walk(os.path.join(root, "tests")):
        for name in files:
            if name.endswith((".cpp", ".h")):
                path = os.path.join(folder, name)
                for suite, test in TEST_DEFINITION.findall(read(path)):
                    found.setdefault((suite, test), set()).add(os.path.relpath(path, root))
    return found


def gtest_binaries(root):
    """binary -> its source files (relative to root), for every vectrim_gtest
    and add_executable under tests/."""
    binaries = {}
    for folder, _, files in os.walk(os.path.join(root, "tests")):
        if "CMakeLists.txt" in files:
            text = read(os.path.join(folder, "CMakeLists.txt"))
            for binary, sources in GTEST_BINARY.findall(text) + EXECUTABLE.findall(text):
                binaries.setdefault(binary, set()).update(
                    os.path.relpath(os.path.join(folder, s), root) for s in sources.split() if SOURCE_FILE.match(s))
    return binaries


def python_tests(root):
    """[(pattern of CTest names, the Python file it runs, relative to root)],
    for every add_test of tests/ and fuzz/ whose command names one."""
    found = []
    for top in ("tests", "fuzz"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            if "CMakeLists.txt" not in files:
                continue
            for name, command in ADD_TEST.findall(read(os.path.join(folder, "CMakeLists.txt"))):
                script = PYTHON_FILE.search(command)
                if script:
                    pattern = "".join("[a-z0-9_]+" if part.startswith("${") else re.escape(part)
                                      for part in re.split(r"(\$\{\w+\})", name))
                    found.append((re.compile(pattern + "$"),
                                  os.path.relpath(os.path.join(folder, script.group(1)), root)))
    return found


def suite_table(doc):
    """suite -> binary, from the document's table of suites."""
    table = {}
    for suites, binary in SUITE_ROW.findall(doc):
        for suite in TOKEN.findall(suites):
            table[suite] = binary
    return table


def missing_names(root, doc):
    definitions = test_definitions(root)
    binaries = gtest_binaries(root)
    suites = suite_table(doc)
    scripts = python_tests(root)
    missing = []
    for line in doc.splitlines():
        if not line.startswith("|"):
            continue
        for cell in line.split("|"):
            test_file = None
            for token in TOKEN.findall(cell):
                gtest = GTEST_NAME.match(token)
                python = PYTHON_NAME.match(token)
                if gtest:
                    binary, suite, test = gtest.groups()
                    if binary is None:
                        binary = suites.get(suite)
                        if binary is None:
                            missing.append(f"{token}: suite {suite} is not in the table of suites")
                            continue
                    files = definitions.get((suite, test))
                    if not files:
                        missing.append(f"{token}: no TEST({suite}, {test}) under tests/")
                    elif binary not in binaries:
                        missing.append(f"{token}: no test binary {binary} under tests/")
                    elif not files & binaries[binary]:
                        missing.append(f"{token}: defined in {', '.join(sorted(files))}, not a source of {binary}")
                elif python:
                    ctest_name, test = python.groups()
                    if ctest_name and ctest_name.startswith("e2e_"):
                        test_file = os.path.join("tests", "e2e", f"test_{ctest_name[len('e2e_'):]}.py")
                    elif ctest_name:
                        test_file = next((path for pattern, path in scripts if pattern.match(ctest_name)), None)
                        if test_file is None:
                            missing.append(f"{token}: no CTest test {ctest_name} runs a Python file of tests/ "
                                           "or fuzz/")
                            continue
                    if test_file is None:
                        continue  # a name of a function, not of a test
                    path = os.path.join(root, test_file)
                    method = re.compile(rf"^\s+def {re.escape(test)}\(self", re.MULTILINE)
                    if not os.path.exists(path) or not method.search(read(path)):
                        missing.append(f"{token}: no {test} in {test_file}")
    return missing


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.normpath(os.path.join(here, os.pardir, os.pardir)))
    parser.add_argument("--doc", default=None)
    args = parser.parse_args()
    doc_path = args.doc or os.path.join(args.root, "docs", "behaviour.md")
    missing = missing_names(args.root, read(doc_path))
    for name in missing:
        print(f"{os.path.relpath(doc_path, args.root)}: {name}")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
