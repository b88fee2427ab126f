"""Tests of scripts/setup.sh for a user without root or sudo: it installs
nothing, names what is missing and the packages that bring it, and gives the
one command that installs them as root; it exits 1. Where nothing is missing
it says nothing and exits 0.

  test_setup.py [unittest args]

setup.sh runs as an ordinary user (a user id of no account, where the test
runs as root), from a folder whose path has a space in it, with a PATH of
stand-ins: the commands it looks for, a clang of the case's version with or
without its runtimes, and dpkg, dpkg-query and apt-cache that answer from the
case's packages. There is no sudo in it. The command it gives is then run
with stand-ins for su, dpkg and apt-get that note what they were asked. Runs
on the build host."""

import os
import shlex
import shutil
import subprocess
import unittest

from script_cleanup import install, temporary_folder
from script_users import free_uid

SETUP = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                     "scripts", "setup.sh")
# Real tools setup.sh runs beside the ones it looks for.
TOOLS = ["bash", "sh", "id", "grep", "sed", "cut", "head", "find", "readlink", "dirname", "cat"]

# dpkg, dpkg-query and apt-cache answer from VECTRIM_TEST_ABSENT (the
# packages not installed), VECTRIM_TEST_ARCHS (the foreign architectures)
# and VECTRIM_TEST_CLANG (the version of clang that apt has). What would
# change the system is noted in VECTRIM_TEST_LOG and fails.
STAND_INS = {
    "dpkg": r'''#!/bin/sh
case "$1" in
  -s) case " $VECTRIM_TEST_ABSENT " in *" $2 "*) exit 1 ;; esac ;;
  --print-foreign-architectures) [ -z "$VECTRIM_TEST_ARCHS" ] || echo "$VECTRIM_TEST_ARCHS" ;;
  *) echo "dpkg $*" >>"$VECTRIM_TEST_LOG"; exit 1 ;;
esac
''',
    "dpkg-query": r'''#!/bin/sh
for p; do :; done
case " $VECTRIM_TEST_ABSENT " in *" $p "*) echo "dpkg-query: no packages found matching $p" >&2; exit 1 ;; esac
printf installed
''',
    "apt-cache": r'''#!/bin/sh
case "$1 $2" in
  "depends clang") printf 'clang\n  Depends: clang-%s\n  Depends: libc6\n' "$VECTRIM_TEST_CLANG" ;;
  "show libclang-rt-$VECTRIM_TEST_CLANG-dev") echo "Package: $2" ;;
  *) exit 100 ;;
esac
''',
    "apt-get": '#!/bin/sh\necho "apt-get $*" >>"$VECTRIM_TEST_LOG"\nexit 1\n',
}
# clang++ of version VECTRIM_TEST_CLANG, its resource folder beside it.
CLANG = r'''#!/bin/sh
case "$1" in
  -dumpversion) echo "$VECTRIM_TEST_CLANG.0.6" ;;
  -print-resource-dir) echo "$(dirname "$0")/../clang-resources" ;;
esac
'''
# What the command given runs as, noted in VECTRIM_TEST_LOG.
AS_ROOT = {
    "su": '#!/bin/sh\n[ "$1" = -c ] && exec sh -c "$2"\nexit 1\n',
    "dpkg": '#!/bin/sh\necho "dpkg $*" >>"$VECTRIM_TEST_LOG"\n',
    "apt-get": '#!/bin/sh\necho "apt-get $*" >>"$VECTRIM_TEST_LOG"\n',
}


def need_cmds():
    """The commands setup.sh looks for, as it lists them."""
    return subprocess.run(["bash", "-c", 'eval "$(grep "^need_cmds=" "$1")"; printf "%s\\n" "${need_cmds[@]}"',
                           "bash", SETUP], capture_output=True, text=True, check=True).stdout.split()


def write(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)


class SetupWithoutRootTest(unittest.TestCase):
    def run_setup(self, absent_commands=(), clang=None, runtimes=True, llvm_tools=True, absent=(), archs="i386",
                  apt_clang="14"):
        """setup.sh in a stand-in system: ABSENT_COMMANDS not in PATH, CLANG
        the installed clang's version (None: none), ABSENT the packages not
        installed. Returns its result and the log of what it ran."""
        work = temporary_folder(prefix="vectrim setup-test.")
        self.addCleanup(shutil.rmtree, work, True)
        bin_dir = os.path.join(work, "bin")
        os.mkdir(bin_dir)
        for tool in TOOLS:
            os.symlink(shutil.which(tool), os.path.join(bin_dir, tool))
        for command in need_cmds() + ["wine"]:
            if command not in absent_commands:
                write(os.path.join(bin_dir, command), "#!/bin/sh\nexit 0\n")
        for name, text in STAND_INS.items():
            write(os.path.join(bin_dir, name), text)
        if clang is not None:
            write(os.path.join(bin_dir, "clang++"), CLANG)
            lib = os.path.join(work, "clang-resources", "lib", "linux")
            os.makedirs(lib)
            if runtimes:
                open(os.path.join(lib, "libclang_rt.fuzzer-x86_64.a"), "w").close()
                headers = os.path.join(work, "clang-resources", "include", "fuzzer")
                os.makedirs(headers)
                open(os.path.join(headers, "FuzzedDataProvider.h"), "w").close()
            if llvm_tools:
                for tool in ("llvm-cov", "llvm-profdata"):
                    write(os.path.join(bin_dir, tool), "#!/bin/sh\n")
        scripts = os.path.join(work, "scripts")
        os.mkdir(scripts)
        shutil.copy(SETUP, scripts)
        log = os.path.join(work, "log")
        open(log, "w").close()
        env = {"PATH": bin_dir, "HOME": work, "TMPDIR": work, "LANG": "C.UTF-8", "VECTRIM_TEST_LOG": log,
               "VECTRIM_TEST_ABSENT": " ".join(absent), "VECTRIM_TEST_ARCHS": archs,
               "VECTRIM_TEST_CLANG": clang or apt_clang}
        as_user = []
        if os.geteuid() == 0:
            uid = free_uid()
            self.assertIsNotNone(uid, "no free user id")
            for folder, _, names in os.walk(work):
                for name in [folder] + [os.path.join(folder, n) for n in names]:
                    os.lchown(name, uid, uid)
            os.chmod(work, 0o755)
            as_user = [shutil.which("setpriv"), "--reuid=%d" % uid, "--regid=%d" % uid, "--clear-groups"]
        done = subprocess.run(as_user + [os.path.join(scripts, "setup.sh")], env=env, capture_output=True,
                              text=True, timeout=60)
        with open(log) as f:
            ran = f.read()
        self.work, self.env, self.bin_dir = work, env, bin_dir
        return done, ran

    def command_given(self, stderr):
        """The command setup.sh gives, run with stand-ins for su, dpkg and
        apt-get: what it asked them."""
        lines = [line.strip() for line in stderr.splitlines() if line.strip().startswith("su -c ")]
        self.assertEqual(len(lines), 1, stderr)
        as_root = os.path.join(self.work, "as-root")
        os.mkdir(as_root)
        for name, text in AS_ROOT.items():
            write(os.path.join(as_root, name), text)
        log = os.path.join(self.work, "as-root.log")
        env = dict(self.env, PATH=as_root + ":" + self.bin_dir, VECTRIM_TEST_LOG=log)
        subprocess.run(["sh", "-c", lines[0]], env=env, check=True, timeout=60)
        with open(log) as f:
            return f.read().splitlines()

    def test_nothing_missing_says_nothing(self):
        done, ran = self.run_setup(clang="14")
        self.assertEqual((done.returncode, done.stdout, done.stderr, ran), (0, "", "", ""))

    def test_names_what_is_missing_and_the_command_that_installs_it(self):
        # (the case, what setup.sh is given, what it names as missing, the
        # packages it names, the commands the command it gives runs)
        cases = [
            ("commands and 32-bit Wine missing, no clang, no i386 (Debian 12)",
             dict(absent_commands=("cmake", "xdotool"), absent=("cmake", "xdotool", "wine32:i386", "clang",
                                                                "libclang-rt-14-dev", "llvm-14"), archs=""),
             ["cmake", "xdotool", "32-bit Wine (wine32:i386)", "clang's libFuzzer and sanitizer runtimes",
              "llvm-cov and llvm-profdata beside clang"],
             ["cmake", "wine32:i386", "xdotool", "clang", "libclang-rt-14-dev", "llvm-14"],
             ["dpkg --add-architecture i386", "apt-get update",
              "apt-get install --no-install-recommends cmake wine32:i386 xdotool clang libclang-rt-14-dev llvm-14"]),
            ("clang 19 without its runtimes and coverage tools (Debian 13)",
             dict(clang="19", runtimes=False, llvm_tools=False, absent=("libclang-rt-19-dev", "llvm-19")),
             ["clang's libFuzzer and sanitizer runtimes", "llvm-cov and llvm-profdata beside clang"],
             ["libclang-rt-19-dev", "llvm-19"],
             ["apt-get update", "apt-get install --no-install-recommends libclang-rt-19-dev llvm-19"]),
        ]
        for name, given, missing, packages, commands in cases:
            with self.subTest(name):
                done, ran = self.run_setup(**given)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertEqual(ran, "", "setup.sh tried to change the system")
                lines = done.stderr.splitlines()
                self.assertIn("setup: missing: " + ", ".join(missing), lines, done.stderr)
                self.assertIn("setup: the packages that bring them: " + " ".join(packages), lines, done.stderr)
                self.assertEqual(self.command_given(done.stderr), commands)


if __name__ == "__main__":
    install()
    unittest.main(verbosity=2)
