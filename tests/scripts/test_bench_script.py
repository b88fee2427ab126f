"""Tests of scripts/bench-sim-journal.sh and the benchmark it runs
(build/win/bench/sim_journal_bench.exe) as a user runs them: what they take,
what they refuse with their usage, and a short run through the simulated
host under Wine.

  test_bench_script.py BUILD_WIN
"""

import os
import subprocess
import sys
import unittest

from script_cleanup import install

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "bench-sim-journal.sh")
BUILD = None

# Arguments neither takes: not a whole number, none of them, more than the
# board holds or the bench runs, one too many.
REFUSED = [["abc"], ["0"], ["1000", "0"], ["-5"], ["1e3"], [""], ["10", "abc"], ["10", "1", "1"],
           ["99999999999"], ["10000001"], ["10", "101"], ["0x10"], [" 10"]]


def run(command, timeout=300):
    # A bound on a hang only (a count taken for another runs a long bench).
    return subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=timeout)


class BenchScriptTest(unittest.TestCase):
    def test_what_is_not_a_count_is_refused_with_the_usage(self):
        bench = os.path.join(BUILD, "bench", "sim_journal_bench.exe")
        dll = os.path.join(BUILD, "sim", "Dbx32.dll")
        for args in REFUSED:
            with self.subTest(args=args):
                done = run([SCRIPT] + args, timeout=60)
                self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
                self.assertIn("usage: scripts/bench-sim-journal.sh [ITEMS] [ROUNDS]", done.stderr)
                self.assertEqual(done.stdout, "", "the benchmark ran")
        # The benchmark itself, in one Wine session: each case, then its status.
        cases = "".join('wine "$1" "$2" %s; echo "status $?"\n' % " ".join("'%s'" % a for a in args)
                        for args in REFUSED[:4])
        done = run([os.path.join(ROOT, "scripts", "wine-session.sh"), "sh", "-c", cases, "sh", bench, dll], 60)
        statuses = [line for line in done.stdout.splitlines() if line.startswith("status ")]
        self.assertEqual(statuses, ["status 2"] * 4, done.stdout + done.stderr)

    def test_a_pass_whose_moves_the_host_cannot_save_fails_the_run(self):
        # The benchmark's folder is in Wine's TEMP: a small tmpfs there takes
        # the board (1,000 items, about 40 kB) but not the host's save of it.
        bench = os.path.join(BUILD, "bench", "sim_journal_bench.exe")
        dll = os.path.join(BUILD, "sim", "Dbx32.dll")
        script = r"""
            temp="$(winepath -u "$(wine cmd /c echo %TEMP% | tr -d '\r')")" || exit 77
            mount -t tmpfs -o size=64k tmpfs "$temp" 2>/dev/null || exit 77
            wine "$1" "$2" 1000 2
        """
        done = run([os.path.join(ROOT, "scripts", "wine-session.sh"), "sh", "-c", script, "sh", bench, dll])
        if done.returncode == 77:
            self.skipTest("no tmpfs can be mounted in the session: " + done.stderr.strip())
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertIn("sim_journal_bench: the pass FAILED: the saved board has V0 at x=1000000, not 1002540",
                      done.stderr)
        self.assertNotIn("best:", done.stdout)

    def test_a_short_run_times_each_round(self):
        done = run([SCRIPT, "20", "2"])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        lines = done.stdout.splitlines()
        self.assertEqual([line.split(",")[0] for line in lines[:2]], ["round 1: 20 items", "round 2: 20 items"],
                         done.stdout)
        self.assertRegex(lines[2], r"^best: journal off [0-9.]+ s, on [0-9.]+ s, on/off ", done.stdout)
        self.assertEqual(len(lines), 3, done.stdout)
        self.assertNotIn("FAILED", done.stderr)


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1))
    install()
    result = unittest.TextTestRunner(verbosity=2).run(
        unittest.defaultTestLoader.loadTestsFromTestCase(BenchScriptTest))
    sys.exit(0 if result.wasSuccessful() else 1)
