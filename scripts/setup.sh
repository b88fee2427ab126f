#!/usr/bin/env bash
# Installs what building and testing Vectrim needs on a Debian machine.
# Safe to run again: it installs only what is missing.
set -euo pipefail

need_cmds=(cmake g++ make i686-w64-mingw32-g++-posix i686-w64-mingw32-windres Xvfb xdotool xdpyinfo zip python3 rsvg-convert
  gcovr)  # gcovr: the Windows part of scripts/coverage.sh
need_files=(/usr/src/googletest/CMakeLists.txt /usr/include/benchmark/benchmark.h)

missing=0
for c in "${need_cmds[@]}"; do command -v "$c" >/dev/null 2>&1 || missing=1; done
for f in "${need_files[@]}"; do [ -e "$f" ] || missing=1; done
# 32-bit Wine: the loader for i386 programs
dpkg -s wine32:i386 >/dev/null 2>&1 || missing=1
command -v wine >/dev/null 2>&1 || missing=1
/usr/bin/python3 -c 'import pefile, PIL' >/dev/null 2>&1 || missing=1  # the tests' PE reader and screenshots
# clang with libFuzzer and the sanitizer runtimes (build/fuzz, build/sanitize),
# and libFuzzer's FuzzedDataProvider.h beside them, which every build's fuzz
# targets include
clang_runtimes_present() {
  local dir
  command -v clang++ >/dev/null 2>&1 || return 1
  dir="$(clang++ -print-resource-dir 2>/dev/null)"
  [ -n "$(find "$dir/lib" -name 'libclang_rt.fuzzer*.a' 2>/dev/null | head -n 1)" ] &&
    [ -f "$dir/include/fuzzer/FuzzedDataProvider.h" ]
}
clang_runtimes_present || missing=1
# llvm-cov and llvm-profdata of clang's version, beside it (scripts/coverage.sh)
llvm_tools_present() {
  local dir
  command -v clang++ >/dev/null 2>&1 || return 1
  dir="$(dirname "$(readlink -f "$(command -v clang++)")")"
  [ -x "$dir/llvm-cov" ] && [ -x "$dir/llvm-profdata" ]
}
llvm_tools_present || missing=1

if [ "$missing" = 0 ]; then
  exit 0
fi

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"
  elif command -v sudo >/dev/null 2>&1; then sudo "$@"
  else echo "setup: need root or sudo to install packages" >&2; exit 1
  fi
}

export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  as_root dpkg --add-architecture i386
fi
as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
  cmake g++ make ca-certificates \
  googletest libbenchmark-dev \
  g++-mingw-w64-i686 binutils-mingw-w64-i686 \
  wine wine32:i386 \
  xvfb xdotool x11-utils xauth zip python3 \
  python3-pefile python3-pil \
  librsvg2-bin clang gcovr
# The runtimes come in a package of clang's major version: libclang-rt-14-dev
# on Debian 12, libclang-rt-19-dev on Debian 13.
if ! clang_runtimes_present; then
  clang_major="$(clang++ -dumpversion | cut -d. -f1)"
  for p in "libclang-rt-$clang_major-dev" libclang-rt-dev; do
    if apt-cache show "$p" >/dev/null 2>&1; then
      as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$p"
      break
    fi
  done
  clang_runtimes_present || { echo "setup: no libFuzzer runtime for clang $clang_major" >&2; exit 1; }
fi
# The coverage tools come in llvm-14 on Debian 12, llvm-19 on Debian 13.
if ! llvm_tools_present; then
  clang_major="$(clang++ -dumpversion | cut -d. -f1)"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "llvm-$clang_major"
  llvm_tools_present || { echo "setup: no llvm-cov and llvm-profdata beside clang $clang_major" >&2; exit 1; }
fi
