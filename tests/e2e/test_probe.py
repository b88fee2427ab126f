"""The window probe that the end-to-end tests read windows through: a probe
that has ended between two commands is replaced and reported, and the tests
go on; a probe that ends during a command is an error."""

import contextlib
import io
import os
import signal

import vectrim_e2e as e2e

# The probes here end on purpose: they stay out of the run's list of probes
# that ended (scripts/test.sh prints it), but for the one case that checks it.
os.environ.pop("VECTRIM_E2E_PROBE_LOG", None)


def kill(probe):
    """Ends the probe's Wine process as a crash or a kill from outside would."""
    os.kill(probe._proc.pid, signal.SIGKILL)
    probe._proc.wait()


class ProbeTest(e2e.VectrimTestCase):

    def test_a_probe_that_ended_between_commands_is_replaced_and_reported(self):
        run = self.started()
        shown = self.probe.dialog()
        listed = os.path.join(self.new_folder(), "probe-ends.log")
        os.environ["VECTRIM_E2E_PROBE_LOG"] = listed
        self.addCleanup(os.environ.pop, "VECTRIM_E2E_PROBE_LOG", None)
        for death in range(1, e2e.Probe.RESTARTS + 1):
            with self.subTest(death=death):
                kill(self.probe)
                report = io.StringIO()
                with contextlib.redirect_stderr(report):
                    # The next command goes to a new probe, which sees the
                    # same dialog; the end of the old one is reported.
                    self.assertEqual(self.probe.dialog()["hwnd"], shown["hwnd"])
                self.assertIn("winprobe ended while idle, before 'dialog' (exit status -9)", report.getvalue())
                self.assertIn("a new winprobe takes over (%d of %d)" % (death, e2e.Probe.RESTARTS),
                              report.getvalue())
        with open(listed) as f:
            self.assertEqual(f.read().count("e2e: winprobe ended while idle, before 'dialog' (exit status -9)"),
                             e2e.Probe.RESTARTS, "each end is in the run's list")
        # Past the limit the end is an error, not a further probe.
        kill(self.probe)
        with self.assertRaisesRegex(e2e.HarnessError, r"winprobe ended while idle, before 'list'"):
            self.probe.windows()
        # The class's probe is spent: a fresh one for the checks after the test.
        self.probe.close()
        type(self).probe = e2e.Probe(self.paths.probe)
        run.kill()

    def test_a_probe_that_ends_during_a_command_is_an_error(self):
        probe = e2e.Probe(self.paths.probe)
        self.addCleanup(probe.close)
        send = probe._send

        def send_then_kill(line):
            send(line)
            kill(probe)
        probe._send = send_then_kill
        # A command that keeps the probe busy: it has not answered when it ends.
        with self.assertRaisesRegex(e2e.HarnessError, r"winprobe ended during 'wait\\tno such window\\t20000' "
                                                      r"\(exit status -9\)"):
            probe.wait_window("no such window", timeout_ms=20000)


if __name__ == "__main__":
    e2e.main()
