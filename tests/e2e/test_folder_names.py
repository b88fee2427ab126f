"""Vectrim.exe with the simulated host in a folder named in Russian and
Chinese, outside the ANSI code page: the host opens the design.txt beside its
Dbx32.dll (no VECTRIM_SIM_DESIGN), the dialog starts and a Move is saved
there."""

import os
import shutil
import subprocess

import vectrim_e2e as e2e
from vectrim_e2e import DBU_PER_MIL, FIXED_ITEMS_TEXT


class DefaultDesignVectrim(e2e.Vectrim):
    """A run whose host finds its design by its default: design.txt beside
    the DLL; the journal is in the same folder."""

    def __init__(self, paths, probe, folder):
        super().__init__(paths, probe, folder=folder, design=None)
        self.design = os.path.join(folder, "design.txt")
        shutil.copyfile(paths.sample, self.design)

    def start(self):
        env = dict(os.environ)
        env.pop("VECTRIM_SIM_DESIGN", None)
        env["VECTRIM_SIM_JOURNAL"] = e2e.to_windows_path(self.journal)
        self.proc = subprocess.Popen(e2e.wine_command() + ["Vectrim.exe"], cwd=self.folder, env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return self


class FolderNameTest(e2e.VectrimTestCase):

    def test_default_design_in_a_folder_named_outside_the_ansi_code_page(self):
        folder = os.path.join(self.new_folder(), "Проекты", "плата 基板")
        os.makedirs(folder)
        run = DefaultDesignVectrim(self.paths, self.probe, folder)
        self._runs.append(run)
        run.start()
        run.wait_dialog()
        run.set_coordinates(("0", "0"), ("100", "50"))
        before = run.read_design()
        self.press_and_answer(run, FIXED_ITEMS_TEXT, press=run.move)
        self.assertMovedExactly(before, run.read_design(), {"U1", "C1", "J1"}, 100 * DBU_PER_MIL,
                                50 * DBU_PER_MIL)


if __name__ == "__main__":
    e2e.main()
