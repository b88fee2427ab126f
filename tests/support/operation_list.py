"""The bridge operations as dbx/DbxOperationList.h declares them, for the
tests that check a built library or program against the list: each
operation's name and argument bytes (4 for each argument), in the list's
order. Each entry starts "X(Name, OPERATION," with its parameter list after
white space, as sim/CMakeLists.txt also reads it."""

import os
import re

LIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "dbx", "DbxOperationList.h")


def operations(path=LIST):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    found = [(name, 4 * len(parameters.split(",")))
             for name, parameters in re.findall(r"X\((T[A-Za-z]+), [A-Z_]+,[ \\\n]*\(([^)]*)\)", text)]
    if not found:
        raise ValueError("%s: no operation found" % path)
    return found
