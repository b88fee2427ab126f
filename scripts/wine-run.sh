#!/usr/bin/env bash
# Runs a Windows program under Wine in a private session (see wine-session.sh):
#   wine-run.sh PROGRAM.exe [ARGS...]
# CTest uses it to run the Windows test binaries.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exec "$here/wine-session.sh" wine "$@"
