#!/usr/bin/env bash
# Installs what building and testing Vectrim needs on a Debian machine.
# Safe to run again: it installs only what is missing.
set -euo pipefail

# gcovr: the Windows part of scripts/coverage.sh
need_cmds=(cmake g++ make i686-w64-mingw32-g++-posix i686-w64-mingw32-windres Xvfb xdotool xdpyinfo zip python3 rsvg-convert gcovr)
need_files=(/usr/src/googletest/CMakeLists.txt /usr/include/benchmark/benchmark.h)

# What is missing, named where setup cannot install it.
lacking=()
lack() { lacking+=("$1"); }
for c in "${need_cmds[@]}"; do command -v "$c" >/dev/null 2>&1 || lack "$c"; done
for f in "${need_files[@]}"; do [ -e "$f" ] || lack "$f"; done
# 32-bit Wine: the loader for i386 programs
dpkg -s wine32:i386 >/dev/null 2>&1 || lack "32-bit Wine (wine32:i386)"
command -v wine >/dev/null 2>&1 || lack wine
# the tests' PE reader and screenshots, for Debian's own Python
/usr/bin/python3 -c 'import pefile, PIL' >/dev/null 2>&1 || lack "Python's pefile and PIL (python3-pefile, python3-pil)"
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
clang_runtimes_present || lack "clang's libFuzzer and sanitizer runtimes"
# llvm-cov and llvm-profdata of clang's version, beside it (scripts/coverage.sh)
llvm_tools_present() {
  local dir
  command -v clang++ >/dev/null 2>&1 || return 1
  dir="$(dirname "$(readlink -f "$(command -v clang++)")")"
  [ -x "$dir/llvm-cov" ] && [ -x "$dir/llvm-profdata" ]
}
llvm_tools_present || lack "llvm-cov and llvm-profdata beside clang"

if [ "${#lacking[@]}" = 0 ]; then
  exit 0
fi

# Without root or sudo nothing is installed: the packages the commands below
# would install are gathered instead (those not installed yet), and named at
# the end with the one command that installs them as root.
unprivileged=0
[ "$(id -u)" = 0 ] || command -v sudo >/dev/null 2>&1 || unprivileged=1
to_install=()
add_architecture=0
as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}
# apt_install PACKAGE...  installs them; without root or sudo, gathers those
# not installed yet.
apt_install() {
  local p
  if [ "$unprivileged" = 1 ]; then
    for p in "$@"; do
      [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" = installed ] || to_install+=("$p")
    done
  else
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$@"
  fi
}
# The major version of clang, installed or (without root or sudo) the one
# that apt would install.
clang_major() {
  if command -v clang++ >/dev/null 2>&1; then clang++ -dumpversion | cut -d. -f1
  else apt-cache depends clang 2>/dev/null | sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$/\1/p;T;q' || :
  fi
}

export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  if [ "$unprivileged" = 1 ]; then add_architecture=1; else as_root dpkg --add-architecture i386; fi
fi
[ "$unprivileged" = 1 ] || as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
apt_install \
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
  clang_major="$(clang_major)"
  for p in "libclang-rt-$clang_major-dev" libclang-rt-dev; do
    if apt-cache show "$p" >/dev/null 2>&1; then
      apt_install "$p"
      break
    fi
  done
  [ "$unprivileged" = 1 ] || clang_runtimes_present || { echo "setup: no libFuzzer runtime for clang $clang_major" >&2; exit 1; }
fi
# The coverage tools come in llvm-14 on Debian 12, llvm-19 on Debian 13.
if ! llvm_tools_present; then
  clang_major="$(clang_major)"
  apt_install "llvm-$clang_major"
  [ "$unprivileged" = 1 ] || llvm_tools_present || { echo "setup: no llvm-cov and llvm-profdata beside clang $clang_major" >&2; exit 1; }
fi

if [ "$unprivileged" = 1 ]; then
  install="apt-get update && apt-get install --no-install-recommends ${to_install[*]}"
  [ "$add_architecture" = 0 ] || install="dpkg --add-architecture i386 && $install"
  {
    echo "setup: missing: $(printf '%s, ' "${lacking[@]}" | sed 's/, $//')"
    if [ "${#to_install[@]}" = 0 ]; then
      echo "setup: no package that is not installed brings them; installing packages needs root or sudo"
    else
      echo "setup: the packages that bring them: ${to_install[*]}"
      echo "setup: installing them needs root, and there is no sudo here; as root, run:"
      echo "  su -c '$install'"
      echo "setup: then run this again"
    fi
  } >&2
  exit 1
fi
