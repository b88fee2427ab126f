"""Tests of scripts/run.sh on a desktop: with a DISPLAY it opens Vectrim
there and, once the program has ended, lists what moved; it exits 0 only when
the dialog was closed, and says that Vectrim ended abnormally, with its
status, when it was killed, faulted or lost its X server.

The desktop is an Xvfb display the test starts. run.sh runs in a copy of the
clone's scripts whose setup and build are stand-ins; the build, tests and
sim folders are the clone's own (linked).

  test_run_script.py BUILD_WIN
"""

import os
import shutil
import signal
import subprocess
import sys
import unittest

from script_cleanup import install, on_interrupt, temporary_folder
from script_waits import wait_until

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = None
ABNORMAL = "Vectrim.exe ended abnormally"

_displays = []


def _end_displays():
    for server in _displays:
        if server.poll() is None:
            server.kill()
            server.wait()


class RunScriptTest(unittest.TestCase):
    def setUp(self):
        self.clone = temporary_folder(prefix="vectrim-run-test.")
        self.addCleanup(shutil.rmtree, self.clone, True)
        shutil.copytree(os.path.join(ROOT, "scripts"), os.path.join(self.clone, "scripts"))
        for name in ("setup.sh", "build.sh"):
            with open(os.path.join(self.clone, "scripts", name), "w") as f:
                f.write("#!/bin/sh\nexit 0\n")
        os.mkdir(os.path.join(self.clone, "build"))
        os.symlink(BUILD, os.path.join(self.clone, "build", "win"))
        for name in ("tests", "sim"):
            os.symlink(os.path.join(ROOT, name), os.path.join(self.clone, name))
        self.out = os.path.join(self.clone, "out")

    def start_display(self):
        read, write = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                                   "-nolisten", "tcp"], pass_fds=(write,), stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _displays.append(server)
        os.close(write)
        self.addCleanup(self.end_display, server)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        self.assertTrue(number, "Xvfb gave no display")
        self.server = server
        return ":" + number

    @staticmethod
    def end_display(server):
        # TERM: Xvfb removes its socket and lock file in /tmp.
        if server.poll() is None:
            server.terminate()
            server.wait(timeout=30)

    def start_run(self):
        self.display = self.start_display()
        env = dict(os.environ, DISPLAY=self.display)
        env.pop("WINEPREFIX", None)
        self.log = os.path.join(self.clone, "run.log")
        with open(self.log, "w") as log:
            run = subprocess.Popen([os.path.join(self.clone, "scripts", "run.sh")], cwd=self.clone, env=env,
                                   stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                   start_new_session=True)
        self.addCleanup(lambda: run.poll() is not None or (os.killpg(run.pid, signal.SIGKILL), run.wait()))
        self.window = None

        def dialog_shown():
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Vectrim$"], env=env,
                                   capture_output=True, text=True)
            self.window = found.stdout.split()[0] if found.returncode == 0 and found.stdout.split() else None
            return self.window is not None or run.poll() is not None

        self.assertTrue(wait_until(dialog_shown, 120, 0.2) and self.window, "the dialog did not open: " +
                        self.output())
        self.env = env
        return run

    def output(self):
        with open(self.log, errors="replace") as f:
            return f.read()

    def find_vectrim(self):
        """Vectrim.exe's process: the one Wine names so, whose working folder
        is out/, or None. The session's /tmp is a mount of its own, which the
        kernel may show from here without what lies above it: the folder's
        end is compared."""
        tail = os.sep + os.path.join(os.path.basename(self.clone), "out")
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open("/proc/%s/comm" % entry) as f:
                        name = f.read().strip()
                    if name == "Vectrim.exe" and os.readlink("/proc/%s/cwd" % entry).endswith(tail):
                        return int(entry)
                except OSError:
                    continue
        return None

    def vectrim_pid(self):
        found = []
        self.assertTrue(wait_until(lambda: found.append(self.find_vectrim()) or found[-1] is not None, 90),
                        "no Vectrim.exe process in " + self.out)
        return found[-1]

    def finish(self, run):
        status = run.wait(timeout=240)
        return status, self.output()

    def test_closing_the_dialog_ends_the_run_with_success(self):
        run = self.start_run()
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window], env=self.env, check=True)
        subprocess.run(["xdotool", "key", "Escape"], env=self.env, check=True)
        status, output = self.finish(run)
        self.assertEqual(status, 0, output)
        self.assertIn("What moved (design tool: diff board-before.design board.design):", output)
        self.assertNotIn(ABNORMAL, output)
        self.assertTrue(os.path.exists(os.path.join(self.out, "vectrim-output.txt")))

    def test_a_program_that_ends_otherwise_fails_the_run(self):
        # (how it ends, what run.sh says of it). A SIGSEGV is left out: Wine
        # makes it a fault of what the program runs at that moment, whose end
        # depends on the moment (see test_a_fault_wine_reports_is_an_abnormal_end).
        cases = [(signal.SIGKILL, "killed by signal SIGKILL"), (signal.SIGTERM, "killed by signal SIGTERM")]
        for number, said in cases:
            with self.subTest(signal=number.name):
                run = self.start_run()
                os.kill(self.vectrim_pid(), number)
                status, output = self.finish(run)
                self.assertEqual(status, 1, output)
                self.assertIn("%s (%s" % (ABNORMAL, said), output)
                # The listing still comes, before the word of the end.
                self.assertLess(output.index("What moved"), output.index(ABNORMAL), output)

    def test_ctrl_c_ends_the_run_with_130_and_no_traceback(self):
        run = self.start_run()
        os.killpg(run.pid, signal.SIGINT)
        status, output = self.finish(run)
        self.assertEqual(status, 130, output)
        self.assertNotIn("Traceback", output)
        self.assertIsNone(self.find_vectrim(), "Vectrim.exe outlived the run")

    def test_without_a_display_the_walkthrough_runs_and_succeeds(self):
        env = dict(os.environ)
        for name in ("DISPLAY", "WINEPREFIX"):
            env.pop(name, None)
        done = subprocess.run([os.path.join(self.clone, "scripts", "run.sh")], cwd=self.clone, env=env,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=240)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("== Vectrim (walkthrough)", done.stdout)
        self.assertIn("10 moved, 2 unchanged", done.stdout)
        self.assertNotIn(ABNORMAL, done.stdout)

    def test_a_fault_wine_reports_is_an_abnormal_end(self):
        # What Wine 8 writes when a SIGSEGV reaches the program as it waits for
        # a message (the program then ends with status 0), and other output.
        sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
        import walkthrough
        output = os.path.join(self.clone, "output.txt")
        cases = [
            (0, "", None),
            (0, "some output of the program\n", None),
            (0, "0024:err:seh:segv_handler Got unexpected trap 0\n",
             "exit status 0 after a fault: 0024:err:seh:segv_handler Got unexpected trap 0"),
            (1, "X connection to :5 broken (explicit kill or server shutdown).\n", "exit status 1"),
            (-signal.SIGKILL, "", "killed by signal SIGKILL"),
        ]
        for status, text, why in cases:
            with self.subTest(status=status, text=text):
                with open(output, "w") as f:
                    f.write(text)
                self.assertEqual(walkthrough.abnormal_end(status, output), why)

    def test_a_display_that_goes_fails_the_run(self):
        run = self.start_run()
        self.server.terminate()
        self.server.wait(timeout=30)
        status, output = self.finish(run)
        self.assertEqual(status, 1, output)
        self.assertIn(ABNORMAL + " (exit status 1)", output)
        self.assertIn("X connection to %s broken" % self.display, output)


if __name__ == "__main__":
    BUILD = os.path.abspath(sys.argv.pop(1))
    on_interrupt(_end_displays)
    install()
    unittest.main(verbosity=2)
