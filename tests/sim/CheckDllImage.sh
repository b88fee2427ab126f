#!/usr/bin/env bash
# Checks the built Dbx32.dll image: its export name, exactly the eight
# operations under their plain names and the simulator's SimLoadErrorMode
# (sim/SimLoadErrorMode.cpp), and no imports beyond the system's
# KERNEL32.dll and msvcrt.dll (everything else is linked in statically).
# The names are read from the PE file itself (tests/support/pe_image.py).
#   CheckDllImage.sh Dbx32.dll
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
reader="$here/../support/pe_image.py"
dll="$1"

fail() { echo "CheckDllImage: $*" >&2; exit 1; }
read_pe() { python3 "$reader" "$1" "$dll" || fail "cannot read $dll"; }

name="$(read_pe dll-name)"
[ "$name" = Dbx32.dll ] || fail "export name is '$name', not Dbx32.dll"

exports="$(read_pe exports | sort | tr '\n' ' ')"
expected="SimLoadErrorMode TCloseDesign TGetFirstSelectedItem TGetNextSelectedItem TMoveComponent TMoveItem TMoveLine TMoveVia TOpenDesign "
[ "$exports" = "$expected" ] || fail "exports are '$exports', expected '$expected'"

imports="$(read_pe imports | tr 'a-z' 'A-Z' | sort -u | tr '\n' ' ')"
[ "$imports" = "KERNEL32.DLL MSVCRT.DLL " ] || fail "imports are '$imports'"
echo "Dbx32.dll: exports and imports as expected"
