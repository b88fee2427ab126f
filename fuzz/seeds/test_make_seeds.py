#!/usr/bin/env python3
"""Tests of make_seeds.py as a user runs it: it writes only the seeds, into
the corpus it is given; --check fails on a seed changed, missing, or drawn
otherwise by the target; a faulty description fails with its line.

    test_make_seeds.py [MOVE_PASS CHECK_REPORT]   the replay programs, for --replay
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, 'make_seeds.py')
REPLAYS = sys.argv[1:3]


def run(*args, cwd=None, env=None):
    return subprocess.run([sys.executable, SCRIPT] + list(args), capture_output=True, text=True,
                          cwd=cwd, env=env)


class MakeSeeds(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix='make-seeds-')
        self.addCleanup(shutil.rmtree, self.work)
        # A TMPDIR of the caller's own, which must stay empty.
        self.tmp = os.path.join(self.work, 'tmp')
        os.mkdir(self.tmp)
        self.env = dict(os.environ, TMPDIR=self.tmp)
        self.corpus = os.path.join(self.work, 'corpus')
        result = run(self.corpus, cwd=self.work, env=self.env)
        self.assertEqual(result.returncode, 0, result.stderr)

    def files(self):
        found = []
        for folder, _, names in os.walk(self.work):
            found += [os.path.relpath(os.path.join(folder, n), self.work) for n in names]
        return sorted(found)

    def test_writes_the_seeds_and_nothing_else(self):
        names = self.files()
        self.assertIn(os.path.join('corpus', 'move_pass', 'seed1'), names)
        self.assertIn(os.path.join('corpus', 'check_report', 'seed4'), names)
        self.assertTrue(all(n.startswith(os.path.join('corpus', 'move_pass', '')) or
                            n.startswith(os.path.join('corpus', 'check_report', '')) for n in names), names)
        self.assertEqual(os.listdir(self.tmp), [])

    def test_check_passes_on_what_it_made_and_keeps_other_files(self):
        other = os.path.join(self.corpus, 'move_pass', 'found-by-a-run')
        with open(other, 'wb') as f:
            f.write(b'\x01\x02')
        result = run('--check', self.corpus, env=self.env)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(other, 'rb') as f:
            self.assertEqual(f.read(), b'\x01\x02')

    def test_check_fails_on_a_changed_or_missing_seed(self):
        for change in ('byte', 'shorter', 'missing'):
            with self.subTest(change):
                path = os.path.join(self.corpus, 'check_report', 'seed1')
                with open(path, 'rb') as f:
                    data = f.read()
                if change == 'byte':
                    with open(path, 'wb') as f:
                        f.write(data[:-1] + bytes([data[-1] ^ 1]))
                elif change == 'shorter':
                    with open(path, 'wb') as f:
                        f.write(data[:-1])
                else:
                    os.remove(path)
                # With the replays too: the seed is named, not replayed.
                replays = [['--replay', *REPLAYS]] if len(REPLAYS) == 2 else []
                for replay in [[]] + replays:
                    result = run('--check', *replay, self.corpus, env=self.env)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertIn('check_report/seed1', result.stderr)
                with open(path, 'wb') as f:
                    f.write(data)

    def test_a_faulty_description_names_its_line(self):
        seeds = os.path.join(self.work, 'seeds')
        shutil.copytree(HERE, seeds, ignore=shutil.ignore_patterns('__pycache__'))
        cases = [('item component 0 0', 'an item is'),
                 ('item kind@7 0 0 0', 'is not a number'),
                 ('fixed 2@150', 'cannot read'),
                 ('item component 1@100 0 0', 'pick 100 draws fixed 0, not 1'),
                 ('texts "0" "0" "0"', 'four double-quoted'),
                 ('texts "0" "0" "0" "12345678901234567"', 'longer than the 16'),
                 ('fetch -\nclose 0', 'after the bytes ran out')]
        with open(os.path.join(seeds, 'move_pass.txt')) as f:
            original = f.read()
        for line, message in cases:
            with self.subTest(line):
                with open(os.path.join(seeds, 'move_pass.txt'), 'w') as f:
                    f.write(original + '\nseed bad\ntexts "0" "0" "1" "1"\ntoggles 1 0 0 0\nunits mils\n'
                            'open 0\n' + line + '\n')
                result = subprocess.run([sys.executable, os.path.join(seeds, 'make_seeds.py'), '--check',
                                         self.corpus], capture_output=True, text=True, env=self.env)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn('move_pass.txt:', result.stderr)
                self.assertIn(message, result.stderr)

    @unittest.skipUnless(len(REPLAYS) == 2, 'no replay programs given')
    def test_replay_fails_on_a_seed_drawn_otherwise(self):
        result = run('--check', '--replay', *REPLAYS, self.corpus, env=self.env)
        self.assertEqual(result.returncode, 0, result.stderr)
        # A replay program that draws the fill byte after the kind.
        fake = os.path.join(self.work, 'fake_replay.py')
        with open(fake, 'w') as f:
            f.write('import subprocess, sys\n'
                    'out = subprocess.run(sys.argv[1:], capture_output=True, text=True).stdout.splitlines()\n'
                    'for i, line in enumerate(out):\n'
                    '    if line.startswith("Fetch ") and i + 1 < len(out) and out[i + 1].startswith("Kind "):\n'
                    '        out[i], out[i + 1] = "Kind " + out[i + 1].split(" ", 1)[1], "Fetch " + out[i].split(" ", 1)[1]\n'
                    'print("\\n".join(out))\n')
        wrapper = os.path.join(self.work, 'check_report_swapped')
        with open(wrapper, 'w') as f:
            f.write(f'#!/bin/sh\nexec "{sys.executable}" "{fake}" "{REPLAYS[1]}" "$@"\n')
        os.chmod(wrapper, 0o755)
        result = run('--check', '--replay', REPLAYS[0], wrapper, self.corpus, env=self.env)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn('fuzz_check_report draws check_report/seed1 otherwise', result.stderr)
        self.assertNotIn('move_pass/', result.stderr)
        self.assertEqual(os.listdir(self.tmp), [])


@unittest.skipUnless(len(REPLAYS) == 2, 'no replay programs given')
class ReplayProgram(unittest.TestCase):
    """A replay program ends with status 2 where it has nothing to replay."""

    def test_nothing_to_replay_is_status_2(self):
        work = tempfile.mkdtemp(prefix='replay-')
        self.addCleanup(shutil.rmtree, work)
        empty = os.path.join(work, 'empty')
        os.mkdir(empty)
        seed = os.path.join(work, 'seed')
        with open(seed, 'wb') as f:
            f.write(b'')
        cases = [('no input', [], 'no input'),
                 ('an empty folder', [empty], 'no input in'),
                 ('an empty folder beside an input', [seed, empty], 'no input in'),
                 ('a missing file', [os.path.join(work, 'missing')], 'cannot read')]
        for name, args, message in cases:
            with self.subTest(name):
                result = subprocess.run([REPLAYS[1]] + args, capture_output=True, text=True)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr)
        result = subprocess.run([REPLAYS[1], seed], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == '__main__':
    unittest.main(argv=sys.argv[:1])
