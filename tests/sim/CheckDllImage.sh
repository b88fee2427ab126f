#!/usr/bin/env bash
# Checks the built Dbx32.dll image: its export name, exactly the eight
# operations under their plain names, and no imports beyond the system's
# KERNEL32.dll and msvcrt.dll (everything else is linked in statically).
#   CheckDllImage.sh OBJDUMP Dbx32.dll
set -euo pipefail
objdump="$1"
dll="$2"
dump="$("$objdump" -p "$dll")"

fail() { echo "CheckDllImage: $*" >&2; exit 1; }

grep -q '^Name[[:space:]].*Dbx32\.dll$' <<<"$dump" || fail "export name is not Dbx32.dll"

exports="$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort | tr '\n' ' ')"
expected="TCloseDesign TGetFirstSelectedItem TGetNextSelectedItem TMoveComponent TMoveItem TMoveLine TMoveVia TOpenDesign "
[ "$exports" = "$expected" ] || fail "exports are '$exports', expected '$expected'"

imports="$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump" | tr 'a-z' 'A-Z' | sort -u | tr '\n' ' ')"
[ "$imports" = "KERNEL32.DLL MSVCRT.DLL " ] || fail "imports are '$imports'"
echo "Dbx32.dll: exports and imports as expected"
