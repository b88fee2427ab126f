"""Vectrim.exe in a folder whose full path is longer than 260 characters:
the program starts, shows its dialog and takes its title from its file name.

The process's working directory is a shorter folder: Wine cannot start a
process whose working directory is that long (Windows needs long-path support
for it), but it starts a program whose own path is."""

import os
import shutil
import subprocess

import vectrim_e2e as e2e
from vectrim_e2e import IDC_FROM_X

MAX_PATH = 260


def long_folder(root):
    """A folder under root whose full Windows path (Z:\\...) has more than
    MAX_PATH characters, made of several ordinary folder names."""
    path = root
    part = 0
    while len(e2e.to_windows_path(path)) <= MAX_PATH + 20:
        part += 1
        path = os.path.join(path, "deep project folder %02d of the board library" % part)
    os.makedirs(path)
    return path


class LongPathVectrim(e2e.Vectrim):
    """A run of the program copied into a deep folder (with the simulated
    host's library beside it), started by its full path from a shorter
    working directory, which holds the design and the journal."""

    def __init__(self, paths, probe, deep, workdir):
        super().__init__(paths, probe, folder=deep)
        self.workdir = workdir
        self.design = os.path.join(workdir, "board.design")
        shutil.copyfile(paths.sample, self.design)
        self.journal = os.path.join(workdir, "journal.txt")

    def start(self):
        env = dict(os.environ)
        env["VECTRIM_SIM_DESIGN"] = e2e.to_windows_path(self.design)
        env["VECTRIM_SIM_JOURNAL"] = e2e.to_windows_path(self.journal)
        self.proc = subprocess.Popen(
            e2e.wine_command() + [e2e.to_windows_path(self.exe)], cwd=self.workdir, env=env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return self


class LongPathTest(e2e.VectrimTestCase):

    def test_program_in_a_deep_folder_starts_with_its_title(self):
        workdir = self.new_folder()
        deep = long_folder(self.new_folder())
        run = LongPathVectrim(self.paths, self.probe, deep, workdir)
        self._runs.append(run)
        self.assertGreater(len(e2e.to_windows_path(run.exe)), MAX_PATH)

        run.start()
        dlg = run.wait_dialog()
        self.assertEqual(dlg["title"], "Vectrim")
        # The whole start-up ran: defaults, and the connection check with the
        # host library that lies beside the program in the deep folder.
        self.assertEqual(run.texts(), ("00000.0",) * 4)
        self.assertEqual(run.journal_names(), ["TOpenDesign", "TCloseDesign"])

        # The framework's own messages are captioned with the application's
        # title, the program's file name without its extension: a text too
        # long for an edit makes the read at the start of a Move show one.
        # Then the pass's own message about the range, and possibly the
        # edit's read once more as it loses the focus to that box: every one
        # within 2 s of the last is answered and carries the same caption.
        self.assertTrue(self.probe.set_text(IDC_FROM_X, "123456789"))
        self.press_and_answer(run, e2e.TOO_LONG_TEXT, caption="Vectrim", more=2, then_any=True)
        self.assertTrue(run.running())
        # A text that fits again, so that closing reads nothing that fails.
        self.assertTrue(self.probe.set_text(IDC_FROM_X, "00000.0"))
        run.focus()
        e2e.key("Escape")
        run.wait_exit()


if __name__ == "__main__":
    e2e.main()
