"""What an interrupted run of the script tests leaves behind: nothing. A test
run ended by INT, TERM or HUP (Ctrl-C, or CTest ending its tests) runs no
tearDown or cleanup of its own, so the folders the tests made and what they
started are ended here, and the run exits with 128 + the signal's number.
It exits there and then: unittest would take an exception (SystemExit too)
for the error of the test it was raised in and run the next ones."""

import os
import shutil
import signal
import sys
import tempfile

_folders = []
_enders = []


def temporary_folder(**options):
    """tempfile.mkdtemp, and the folder goes when the run is interrupted."""
    folder = tempfile.mkdtemp(**options)
    _folders.append(folder)
    return folder


def on_interrupt(end):
    """end() runs when the run is interrupted, before the folders go."""
    _enders.append(end)


def _end(number, _frame):
    for end in _enders:
        end()
    for folder in _folders:
        shutil.rmtree(folder, True)
    for stream in (sys.stdout, sys.stderr):
        try:
            stream.flush()
        except (OSError, ValueError):
            pass
    os._exit(128 + number)


def install():
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, _end)
