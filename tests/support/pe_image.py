#!/usr/bin/env python3
"""Reads what the tests check in a Windows PE image (.exe or .dll), from the
file itself, with no tool whose printed layout could change:

  pe_image.py dll-name FILE   the name in the export directory
  pe_image.py exports FILE    the exported names, one a line
  pe_image.py imports FILE    the DLLs imported (also delay-loaded), one a line
  pe_image.py functions FILE  the functions imported, "DLL FUNCTION" a line
                              (an import by ordinal as "DLL #N")
  pe_image.py sections FILE   the section names, one a line
  pe_image.py symbols FILE    the number of COFF symbols (0 when stripped)

Standard library only; also used as a module.
"""

import struct
import sys


class PeError(Exception):
    pass


# What reading a file that is missing, cut short or no PE image can raise.
READ_ERRORS = (OSError, PeError, struct.error, ValueError)


class PeImage:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        if self.data[:2] != b"MZ":
            raise PeError("%s: not an MZ executable" % path)
        pe = self.u32(0x3C)
        if self.data[pe:pe + 4] != b"PE\0\0":
            raise PeError("%s: no PE signature" % path)
        coff = pe + 4
        (self.machine, count, _, self.symbol_table, self.symbol_count,
         optional_size, _) = struct.unpack_from("<HHIIIHH", self.data, coff)
        optional = coff + 20
        magic = self.u16(optional)
        self.pe32_plus = magic == 0x20B
        # The oldest Windows the image declares it runs on: (major, minor).
        os_major, os_minor, _, _, sub_major, sub_minor = struct.unpack_from(
            "<6H", self.data, optional + 40)
        self.os_version = (os_major, os_minor)
        self.subsystem_version = (sub_major, sub_minor)
        if magic == 0x10B:      # PE32
            self.image_base = self.u32(optional + 28)
            directories = optional + 96
        elif magic == 0x20B:    # PE32+
            self.image_base = struct.unpack_from("<Q", self.data, optional + 24)[0]
            directories = optional + 112
        else:
            raise PeError("%s: unknown optional header 0x%x" % (path, magic))
        directory_count = self.u32(directories - 4)
        self.directories = [struct.unpack_from("<II", self.data, directories + 8 * i)
                            for i in range(directory_count)]
        self.sections = []
        for i in range(count):
            at = optional + optional_size + 40 * i
            raw_name = self.data[at:at + 8].rstrip(b"\0").decode("latin-1")
            virtual_size, rva, raw_size, raw_at = struct.unpack_from("<IIII", self.data, at + 8)
            self.sections.append((self.long_name(raw_name), rva, max(virtual_size, raw_size),
                                  raw_at, raw_size))

    def u16(self, at):
        return struct.unpack_from("<H", self.data, at)[0]

    def u32(self, at):
        return struct.unpack_from("<I", self.data, at)[0]

    def long_name(self, name):
        # "/N": the name is at offset N of the COFF string table, which
        # follows the symbol table.
        if not name.startswith("/") or not self.symbol_table:
            return name
        strings = self.symbol_table + 18 * self.symbol_count
        at = strings + int(name[1:])
        return self.data[at:self.data.index(b"\0", at)].decode("latin-1")

    def offset(self, rva):
        for _, start, size, raw_at, raw_size in self.sections:
            if start <= rva < start + size and rva - start < raw_size:
                return raw_at + rva - start
        raise PeError("address 0x%x is in no section" % rva)

    def string(self, rva):
        at = self.offset(rva)
        return self.data[at:self.data.index(b"\0", at)].decode("latin-1")

    def directory(self, index):
        if index >= len(self.directories):
            return 0, 0
        return self.directories[index]

    def dll_name(self):
        rva, size = self.directory(0)
        if not size:
            return None
        return self.string(self.u32(self.offset(rva) + 12))

    def exports(self):
        rva, size = self.directory(0)
        if not size:
            return []
        at = self.offset(rva)
        name_count, names = self.u32(at + 24), self.u32(at + 32)
        return [self.string(self.u32(self.offset(names) + 4 * i)) for i in range(name_count)]

    def import_descriptors(self):
        """(DLL, relative address of its lookup table), in the order of the
        import directory, then of the delay-load directory."""
        found = []
        rva, size = self.directory(1)
        if size:
            at = self.offset(rva)
            while any(self.data[at:at + 20]):
                lookup, _, _, name, iat = struct.unpack_from("<IIIII", self.data, at)
                # Some linkers leave the lookup table out; the address table
                # holds the same entries until the loader binds it.
                found.append((self.string(name), lookup or iat))
                at += 20
        rva, size = self.directory(13)
        if size:
            at = self.offset(rva)
            while any(self.data[at:at + 32]):
                attributes, name, _, _, lookup = struct.unpack_from("<IIIII", self.data, at)
                # Without attribute bit 0 the descriptor holds addresses,
                # not relative ones.
                base = 0 if attributes & 1 else self.image_base
                found.append((self.string(name - base), lookup - base if lookup else 0))
                at += 32
        return found

    def imports(self):
        return [dll for dll, _ in self.import_descriptors()]

    def import_functions(self):
        """(DLL, function) for every imported function; an import by ordinal
        is named "#N"."""
        width, ordinal_flag = (8, 1 << 63) if self.pe32_plus else (4, 1 << 31)
        found = []
        for dll, lookup in self.import_descriptors():
            if not lookup:
                continue
            at = self.offset(lookup)
            while True:
                entry = int.from_bytes(self.data[at:at + width], "little")
                if not entry:
                    break
                if entry & ordinal_flag:
                    found.append((dll, "#%d" % (entry & 0xFFFF)))
                else:
                    # A hint (16 bits), then the name.
                    found.append((dll, self.string((entry & 0x7FFFFFFF) + 2)))
                at += width
        return found

    def section_names(self):
        return [s[0] for s in self.sections]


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
