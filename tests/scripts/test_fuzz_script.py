"""Tests of scripts/fuzz.sh as a user runs it: which options it takes, what
it gives every target, and its exit status when a target fails.

The script runs in a copy of the clone whose build is stand-ins: cmake does
nothing, and each target of build/fuzz/fuzz/targets.txt is a shell script
that answers -help=1 with libFuzzer's flag list (as libFuzzer prints it),
notes the arguments of a run and then ends as its name says: "good" as a run
that found nothing, the others as libFuzzer ends when an input faults or
breaks the property (an abort or a sanitizer's report: status 1), when libFuzzer
itself reports (77) or times out (70), and by a signal.
"""

import os
import shutil
import subprocess
import sys
import unittest

from script_cleanup import install, temporary_folder

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Part of what libFuzzer's -help=1 prints: a line per flag, " name<blanks>default<tab>what".
HELP = """Usage:

Flags: (strictly in form -flag=value)
 verbosity                           \t1\tVerbosity level.
 seed                                \t0\tRandom seed. If 0, seed is generated.
 runs                                \t-1\tNumber of individual test runs (-1 for infinite runs).
 max_len                             \t0\tMaximum length of the test input.
 timeout                             \t1200\tTimeout in seconds (if positive).
 max_total_time                      \t0\tIf positive, indicates the maximal total time in seconds.
 dict                                \t0\tUse the dictionary file.
 artifact_prefix                     \t0\tWrite fuzzing artifacts with this prefix.
 print_final_stats                   \t0\tIf 1, print statistics at exit.
 jobs                                \t0\tNumber of jobs to run. If jobs >= 1 we spawn this number of jobs in separate worker processes with stdout/stderr redirected to fuzz-JOB.log.
 workers                             \t0\tNumber of simultaneous worker processes to run the jobs.
"""

TARGET = r'''#!/bin/sh
if [ "$1" = -help=1 ]; then
  cat "$FUZZ_TEST_HELP"
  exit 0
fi
printf '%s\n' "$@" >"$FUZZ_TEST_RUNS/$(basename "$0").args"
echo "#20000	DONE   cov: 12 ft: 34 corp: 5/60b exec/s: 0 rss: 30Mb"
case "$(basename "$0")" in
  fuzz_good) exit 0 ;;
  fuzz_faults) echo "==1==ERROR: AddressSanitizer: SEGV on unknown address"; exit 1 ;;
  fuzz_reports) echo "==1== ERROR: libFuzzer: out-of-memory"; exit 77 ;;
  fuzz_times_out) echo "==1== ERROR: libFuzzer: timeout after 10 seconds"; exit 70 ;;
  fuzz_killed) kill -ABRT $$ ;;
esac
'''

TARGETS = ["good", "faults", "reports", "times_out", "killed"]


class FuzzScriptTest(unittest.TestCase):
    def setUp(self):
        self.clone = temporary_folder(prefix="vectrim-fuzz-test.")
        self.addCleanup(shutil.rmtree, self.clone, True)
        os.mkdir(os.path.join(self.clone, "scripts"))
        for name in ("fuzz.sh", "on-exit.sh"):
            shutil.copy(os.path.join(ROOT, "scripts", name), os.path.join(self.clone, "scripts"))
        bin_dir = os.path.join(self.clone, "bin")
        os.mkdir(bin_dir)
        self.write(os.path.join(bin_dir, "cmake"), "#!/bin/sh\nexit 0\n")
        targets = os.path.join(self.clone, "build", "fuzz", "fuzz")
        os.makedirs(targets)
        with open(os.path.join(targets, "targets.txt"), "w") as f:
            f.write("\n".join(TARGETS) + "\n")
        for name in TARGETS:
            self.write(os.path.join(targets, "fuzz_" + name), TARGET)
        self.runs = os.path.join(self.clone, "runs")
        os.mkdir(self.runs)
        help_file = os.path.join(self.clone, "help.txt")
        with open(help_file, "w") as f:
            f.write(HELP)
        self.tmp = os.path.join(self.clone, "tmp")
        os.mkdir(self.tmp)
        self.env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"], FUZZ_TEST_HELP=help_file,
                        FUZZ_TEST_RUNS=self.runs, TMPDIR=self.tmp, VECTRIM_JOBS="2")

    @staticmethod
    def write(path, text):
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o755)

    def fuzz(self, *args):
        """Runs the script; ran() then gives what this run started."""
        shutil.rmtree(self.runs)
        os.mkdir(self.runs)
        return subprocess.run([os.path.join(self.clone, "scripts", "fuzz.sh")] + list(args), cwd=self.clone,
                              env=self.env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)

    def ran(self):
        """{target: its arguments} of the targets that ran."""
        found = {}
        for name in os.listdir(self.runs):
            with open(os.path.join(self.runs, name)) as f:
                found[name[len("fuzz_"):-len(".args")]] = f.read().split("\n")[:-1]
        return found

    def test_options_it_does_not_know_are_refused_with_the_usage(self):
        for args in (["--runs=10", "good"], ["-runs", "good"], ["-runz=10", "good"], ["--max_len=100"],
                     ["-x"], ["--merge", "-runs=5", "good"], ["--merge", "--seeds-only"], ["-jobs=2", "good"],
                     ["-workers=2"]):
            with self.subTest(args=args):
                done = self.fuzz(*args)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn("usage: scripts/fuzz.sh", done.stderr)
                self.assertEqual(self.ran(), {}, "a target ran")

    def test_help_prints_the_usage(self):
        done = self.fuzz("--help")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("usage: scripts/fuzz.sh", done.stdout)
        self.assertIn("good faults", done.stdout)
        self.assertEqual(self.ran(), {})

    def test_the_default_run_limit_stays_unless_one_is_given(self):
        # (arguments, the flags the target is given that concern the limit)
        cases = [
            ([], ["-runs=20000"]),
            (["-max_len=100"], ["-runs=20000", "-max_len=100"]),
            (["-runs=10"], ["-runs=10"]),
            (["-max_total_time=5"], ["-max_total_time=5"]),
            (["-max_total_time=5", "-runs=7"], ["-max_total_time=5", "-runs=7"]),
            (["--seeds-only", "-verbosity=0"], ["-seed=1", "-runs=20000", "-verbosity=0"]),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                done = self.fuzz(*(args + ["good"]))
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn("fuzz good: #20000", done.stdout)
                ran = self.ran()
                self.assertEqual(list(ran), ["good"])
                given = [a for a in ran["good"] if a.split("=")[0] in
                         ("-runs", "-max_total_time", "-max_len", "-seed", "-verbosity")]
                # The script's own -max_len=4096 comes first; a user's follows it.
                self.assertEqual(given[1:], expected)
        self.assertEqual(os.listdir(self.tmp), [], "--seeds-only left its folder")

    def test_a_target_that_fails_fails_the_run(self):
        for target in TARGETS[1:]:
            with self.subTest(target=target):
                done = self.fuzz("-runs=10", "good", target)
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                self.assertIn("fuzz %s: FAILED (build/fuzz/logs/%s.log)" % (target, target), done.stderr)
                self.assertIn("fuzz good: #20000", done.stdout)
        done = self.fuzz("-runs=10")
        self.assertEqual(done.returncode, 1, done.stderr)
        for target in TARGETS[1:]:
            self.assertIn("fuzz %s: FAILED" % target, done.stderr)
        self.assertEqual(sorted(self.ran()), sorted(TARGETS))


if __name__ == "__main__":
    install()
    result = unittest.TextTestRunner(verbosity=2).run(
        unittest.defaultTestLoader.loadTestsFromTestCase(FuzzScriptTest))
    sys.exit(0 if result.wasSuccessful() else 1)
