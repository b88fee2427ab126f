#!/usr/bin/python3
"""Reads what the tests check in a Windows PE image (.exe or .dll), from the
file itself, through pefile (Debian's python3-pefile, which scripts/setup.sh
installs for Debian's own Python, /usr/bin/python3):

  pe_image.py dll-name FILE   the name in the export directory
  pe_image.py exports FILE    the exported names, one a line
  pe_image.py imports FILE    the DLLs imported (also delay-loaded), one a line
  pe_image.py functions FILE  the functions imported, "DLL FUNCTION" a line
                              (an import by ordinal as "DLL #N")
  pe_image.py sections FILE   the section names, one a line
  pe_image.py symbols FILE    the number of COFF symbols (0 when stripped)

Also used as a module.
"""

import struct
import sys

try:
    import pefile
except ImportError:
    sys.exit("pe_image: %s has no pefile: install Debian's python3-pefile (scripts/setup.sh does) and run "
             "the tests with /usr/bin/python3, or install pefile for this Python" % sys.executable)

# What reading a file that is missing, cut short or no PE image can raise.
READ_ERRORS = (OSError, pefile.PEFormatError, struct.error, ValueError)

DIRECTORIES = [pefile.DIRECTORY_ENTRY[name] for name in
               ("IMAGE_DIRECTORY_ENTRY_EXPORT", "IMAGE_DIRECTORY_ENTRY_IMPORT", "IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT")]


class PeImage:
    """The image in the file at path, or in data (bytes)."""

    def __init__(self, path=None, data=None):
        self.pe = pefile.PE(path, data=data, fast_load=True)
        self.pe.parse_data_directories(directories=DIRECTORIES)
        header = self.pe.OPTIONAL_HEADER
        # The oldest Windows the image declares it runs on: (major, minor).
        self.os_version = (header.MajorOperatingSystemVersion, header.MinorOperatingSystemVersion)
        self.subsystem_version = (header.MajorSubsystemVersion, header.MinorSubsystemVersion)
        self.symbol_count = self.pe.FILE_HEADER.NumberOfSymbols

    def dll_name(self):
        export = getattr(self.pe, "DIRECTORY_ENTRY_EXPORT", None)
        return export.name.decode("latin-1") if export is not None and export.name else None

    def exports(self):
        export = getattr(self.pe, "DIRECTORY_ENTRY_EXPORT", None)
        return [s.name.decode("latin-1") for s in export.symbols if s.name] if export is not None else []

    def import_entries(self):
        """The import directory's entries, then the delay-load directory's."""
        return getattr(self.pe, "DIRECTORY_ENTRY_IMPORT", []) + getattr(self.pe, "DIRECTORY_ENTRY_DELAY_IMPORT", [])

    def imports(self):
        return [entry.dll.decode("latin-1") for entry in self.import_entries()]

    def import_functions(self):
        """(DLL, function) for every imported function; an import by ordinal
        is named "#N"."""
        return [(entry.dll.decode("latin-1"),
                 "#%d" % function.ordinal if function.import_by_ordinal else function.name.decode("latin-1"))
                for entry in self.import_entries() for function in entry.imports]

    def section_names(self):
        """The sections' names; a long name ("/N" in the header, as GNU ld
        writes ".debug_info") from the COFF string table after the symbols."""
        data = self.pe.__data__
        strings = self.pe.FILE_HEADER.PointerToSymbolTable + 18 * self.symbol_count
        names = []
        for section in self.pe.sections:
            name = section.Name.rstrip(b"\0").decode("latin-1")
            if name.startswith("/") and self.pe.FILE_HEADER.PointerToSymbolTable and name[1:].isdigit():
                at = strings + int(name[1:])
                name = data[at:data.find(b"\0", at)].decode("latin-1")
            names.append(name)
        return names


def main(argv):
    commands = {
        "dll-name": lambda pe: [pe.dll_name() or ""],
        "exports": PeImage.exports,
        "imports": PeImage.imports,
        "functions": lambda pe: ["%s %s" % f for f in pe.import_functions()],
        "sections": PeImage.section_names,
        "symbols": lambda pe: [str(pe.symbol_count)],
    }
    if len(argv) != 3 or argv[1] not in commands:
        print("usage: pe_image.py %s FILE" % "|".join(commands), file=sys.stderr)
        return 2
    try:
        lines = commands[argv[1]](PeImage(argv[2]))
    except READ_ERRORS as e:
        print("pe_image: %s" % e, file=sys.stderr)
        return 1
    for line in lines:
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
