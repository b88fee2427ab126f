"""Runs Vectrim.exe on a fresh copy of the sample board in an output folder,
inside a Wine session (scripts/wine-session.sh), and shows what moved.

  walkthrough.py MODE OUT_DIR VECTRIM.EXE DBX32.DLL WINPROBE.EXE DESIGN_TOOL SAMPLE_BOARD

MODE "interactive": the dialog opens on the display for the user, and the
script waits until they close it.
MODE "walkthrough": a short session as a user would have it, with real keys
and clicks: a Components move that reports the fixed component, a Vias move,
an All Items move in millimetres and a move that the board's edge refuses;
screenshots of the dialog and of a message box are saved.

Afterwards, in both modes: the moved items (the design tool's diff), and the
board before and after as SVG, and as PNG where rsvg-convert is installed.
What the program and Wine wrote is kept in OUT_DIR/vectrim-output.txt. When
Vectrim.exe ended otherwise than closed (a crash, a signal, its X server
gone: any status but 0, or a fault Wine reported), the last thing said is
that it ended abnormally, with its status and the end of its output, and the
exit status is 1.
Used by scripts/run.sh.
"""

import os
import re
import shutil
import signal
import subprocess
import sys

import vectrim_e2e as e2e
from vectrim_e2e import IDC_ALL_ITEMS, IDC_COMPONENTS, IDC_MM, IDC_VIAS


def say(text):
    print(text, flush=True)


def describe(design_path):
    """One line per item of the board: where it is, and whether it is
    selected and fixed."""
    design = e2e.read_design(design_path)
    say("The sample board (x and y in mil):")
    for item in design.items.values():
        where = " to ".join("(%g, %g)" % (x / e2e.DBU_PER_MIL, y / e2e.DBU_PER_MIL) for x, y in item.points)
        flags = ", ".join(f for f, on in (("selected", item.selected), ("fixed", item.fixed)) if on)
        say("    %-5s %-9s at %s%s" % (item.name, item.kind, where, "  [%s]" % flags if flags else ""))


def setup_folder(out, paths):
    """Copies the program, the simulated host and the sample board (twice:
    board.design is worked on, board-before.design keeps the start) into out."""
    os.makedirs(out, exist_ok=True)
    shutil.copyfile(paths.sample, os.path.join(out, "board-before.design"))
    return e2e.Vectrim(paths, probe=None, folder=out)


def answer(run, probe_messages, shots, name=None):
    box = run.wait_message()
    say('    message box "%s": %s' % (box["title"], box["text"].replace("\n", " ")))
    if name:
        save_picture(box["rect"], os.path.join(shots, name + ".png"))
    probe_messages.append(box["text"])
    run.answer_with_return(box)
    say("    answered with Return")


def save_picture(rect, png_path):
    if not e2e.save_screen_png(rect, png_path):
        say("    (could not save %s)" % os.path.basename(png_path))


def press_move(run):
    say("    press Move")
    run.move()


OUTPUT_NAME = "vectrim-output.txt"


def start(run, output):
    """Starts Vectrim.exe with Wine's reports of faults in it (err+seh) on,
    whatever else WINEDEBUG says: abnormal_end reads them."""
    run.start(output=output, WINEDEBUG=os.environ.get("WINEDEBUG", "-all") + ",err+seh")


def walkthrough(run, out, output):
    """The walkthrough; returns Vectrim.exe's exit status."""
    e2e.keep_wineserver()
    probe = e2e.Probe(run.paths.probe)
    run.probe = probe
    messages = []
    try:
        start(run, output)
        run.wait_dialog()
        say("Vectrim is open: MILS and Components are checked, all coordinates 00000.0")

        say("1. Components, From (0, 0) To (100, 50) mil")
        run.set_coordinates(("0", "0"), ("100", "50"))
        press_move(run)
        answer(run, messages, out, "message")

        say("2. Vias only, From (0, 0) To (50, 25) mil")
        run.click_control(IDC_COMPONENTS)
        run.click_control(IDC_VIAS)
        run.set_coordinates(("0", "0"), ("50", "25"))
        press_move(run)
        answer(run, messages, out)

        say("3. All Items in millimetres, From (0, 0) To (0.5, -0.5) mm")
        run.click_control(IDC_MM)
        run.click_control(IDC_ALL_ITEMS)
        run.set_coordinates(("0", "0"), ("0.5", "-0.5"))
        closes = run.journal_names().count("TCloseDesign")
        save_picture(run.dialog()["rect"], os.path.join(out, "dialog.png"))
        press_move(run)
        run.wait_closes(closes + 1)
        if run.message_boxes():
            answer(run, messages, out)
        else:
            say("    no message: every selected item moved")

        say("4. Components only, From (0, 0) To (5, 0) mm: J1 would leave the board")
        run.click_control(IDC_COMPONENTS)
        run.set_coordinates(("0", "0"), ("5", "0"))
        press_move(run)
        answer(run, messages, out)

        say("Closing Vectrim with Esc")
        run.focus()
        e2e.key("Escape")
        return run.wait_exit()
    finally:
        run.kill()
        probe.close()


def interactive(run, output):
    """Vectrim on the user's display until it ends; returns its exit status."""
    say("Vectrim is open on your display (folder %s)." % run.folder)
    say("The simulated host has the sample board open, with items selected; close the dialog when done.")
    start(run, output)
    return run.proc.wait()


def how_it_ended(status):
    """Popen's returncode in words: a Unix signal (negative) or an exit status."""
    if status < 0:
        try:
            return "killed by signal %s" % signal.Signals(-status).name
        except ValueError:
            return "killed by signal %d" % -status
    return "exit status %d" % status


def abnormal_end(status, output_path):
    """Why Vectrim.exe's end was abnormal, or None for a close: a status but
    0, or a fault Wine reported (a line "NNNN:err:seh:..."). Under Wine a
    SIGSEGV, SIGBUS or SIGABRT that reaches the program as it waits for a
    message ends that wait with an error, and the program then ends with
    status 0: Wine's line is what tells it from a close."""
    if status != 0:
        return how_it_ended(status)
    with open(output_path, "rb") as f:
        for line in f.read().decode("utf-8", "replace").splitlines():
            if re.match(r"^[0-9a-f]+:err:seh:", line):
                return "exit status 0 after a fault: " + line.strip()
    return None


def say_abnormal_end(why, output_path):
    say("")
    say("Vectrim.exe ended abnormally (%s), not closed by its dialog; the listing above is what it left." % why)
    with open(output_path, "rb") as f:
        tail = f.read().decode("utf-8", "replace").splitlines()[-10:]
    if tail:
        say("The end of its output (%s):" % output_path)
        for line in tail:
            say("    " + line)


def report(run, paths, out):
    before = os.path.join(out, "board-before.design")
    status, diff = e2e.run_design_tool(paths.tool, "diff", before, run.design)
    say("")
    say("What moved (design tool: diff board-before.design board.design):")
    say(diff.rstrip() or "    nothing")
    for name, design in (("before", before), ("after", run.design)):
        svg = os.path.join(out, "board-%s.svg" % name)
        status, text = e2e.run_design_tool(paths.tool, "draw", design, svg)
        if status != 0:
            say("design tool could not draw %s: %s" % (design, text.strip()))
            continue
        converter = shutil.which("rsvg-convert")
        if converter:
            subprocess.run([converter, svg, "-o", os.path.join(out, "board-%s.png" % name)], check=False)
    say("")
    say("Output folder %s:" % out)
    for name in sorted(os.listdir(out)):
        if name not in ("Vectrim.exe", "Dbx32.dll"):
            say("    " + name)


def main(argv):
    if len(argv) != 8 or argv[1] not in ("interactive", "walkthrough"):
        raise SystemExit(__doc__)
    mode, out = argv[1], os.path.abspath(argv[2])
    paths = e2e.Paths(*argv[3:8])
    run = setup_folder(out, paths)
    describe(run.design)
    output_path = os.path.join(out, OUTPUT_NAME)
    with open(output_path, "wb") as output:
        status = interactive(run, output) if mode == "interactive" else walkthrough(run, out, output)
    report(run, paths, out)
    why = abnormal_end(status, output_path)
    if why:
        say_abnormal_end(why, output_path)
        return 1
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except KeyboardInterrupt:
        # Ctrl-C: the run ends as the signal ends a program (130 from the
        # shell), without a traceback; Vectrim.exe has had the signal too.
        sys.stdout.flush()
        signal.signal(signal.SIGINT, signal.SIG_DFL)
        os.kill(os.getpid(), signal.SIGINT)
