#!/usr/bin/env python3
"""Checks the built Dbx32.dll image: its export name, exactly the operations of
dbx/DbxOperationList.h under their plain names and the simulator's SimLoadErrorMode
(sim/SimLoadErrorMode.cpp), and no imports beyond the system's KERNEL32.dll
and msvcrt.dll (everything else is linked in statically). The names are read
from the PE file itself (tests/support/pe_image.py).

  check_dll_image.py Dbx32.dll
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import operation_list  # noqa: E402
import pe_image  # noqa: E402

EXPORTS = sorted(["SimLoadErrorMode"] + [name for name, _ in operation_list.operations()])
IMPORTS = ["KERNEL32.DLL", "MSVCRT.DLL"]


def problems(path):
    try:
        image = pe_image.PeImage(path)
        name, exports, imports = image.dll_name(), sorted(image.exports()), sorted({i.upper() for i in image.imports()})
    except pe_image.READ_ERRORS as e:
        return ["cannot read %s: %s" % (path, e)]
    found = []
    if name != "Dbx32.dll":
        found.append("export name is '%s', not Dbx32.dll" % name)
    if exports != EXPORTS:
        found.append("exports are %s, expected %s" % (exports, EXPORTS))
    if imports != IMPORTS:
        found.append("imports are %s" % imports)
    return found


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: check_dll_image.py Dbx32.dll")
    found = problems(sys.argv[1])
    for problem in found:
        print("check_dll_image: " + problem, file=sys.stderr)
    if found:
        sys.exit(1)
    print("Dbx32.dll: exports and imports as expected")
