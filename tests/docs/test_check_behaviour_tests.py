#!/usr/bin/env python3
"""check_behaviour_tests.py on a document that names tests which do not
exist, or not in the binary or file it names (fixtures/missing.md), against this
project's tests/: it names each one, and only those, and exits 1."""

import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, os.pardir, os.pardir))
CHECK = os.path.join(HERE, "check_behaviour_tests.py")
FIXTURE = os.path.join(HERE, "fixtures", "missing.md")

# What the check prints for the fixture, a line each, after the document's name.
EXPECTED = [
    "move_pass_tests: MovePass.NoSuchCase: no TEST(MovePass, NoSuchCase) under tests/",
    "dialog_tests: MovePass.DecisionTableAndCallSequence: defined in tests/unit/MovePassTest.cpp, "
    "not a source of dialog_tests",
    "sim_dll_tests: MovePass.DecisionTableAndCallSequence: defined in tests/unit/MovePassTest.cpp, "
    "not a source of sim_dll_tests",
    "ResourceTest.VersionResource: defined in tests/win/ResourceTest.cpp, not a source of dialog_tests",
    "no_such_tests: MovePass.DecisionTableAndCallSequence: no test binary no_such_tests under tests/",
    "NoSuchSuite.SomeCase: suite NoSuchSuite is not in the table of suites",
    "e2e_moves: test_no_such_move: no test_no_such_move in tests/e2e/test_moves.py",
    "test_no_such_either: no test_no_such_either in tests/e2e/test_moves.py",
    "e2e_no_such_topic: test_millimetres: no test_millimetres in tests/e2e/test_no_such_topic.py",
    "script_fuzz: test_no_such_option: no test_no_such_option in tests/scripts/test_fuzz_script.py",
    "sim_core_tests: test_anything: no CTest test sim_core_tests runs a Python file of tests/ or fuzz/",
    "no_such_script_test: test_help: no CTest test no_such_script_test runs a Python file of tests/ or fuzz/",
]


class CheckBehaviourTestsTest(unittest.TestCase):
    maxDiff = None

    def test_each_name_not_found_is_named_and_the_check_fails(self):
        done = subprocess.run([sys.executable, CHECK, "--root", ROOT, "--doc", FIXTURE],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60)
        prefix = os.path.relpath(FIXTURE, ROOT) + ": "
        lines = done.stdout.splitlines()
        self.assertTrue(all(line.startswith(prefix) for line in lines), done.stdout)
        self.assertEqual(sorted(line[len(prefix):] for line in lines), sorted(EXPECTED))
        self.assertEqual(done.returncode, 1, "exit status for a document with names not found")
        self.assertEqual(done.stderr, "")


if __name__ == "__main__":
    unittest.main(verbosity=2)
