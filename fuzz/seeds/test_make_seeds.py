#!/usr/bin/env python3
"""Tests of make_seeds.py as a user runs it: it writes only the seeds, into
the corpus it is given, each whole or not at all and never over a file it
reads; --check fails on a seed changed, missing, or drawn
otherwise by the target; a faulty description fails with its line.

    test_make_seeds.py [MOVE_PASS CHECK_REPORT]   the replay programs, for --replay
"""
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, 'make_seeds.py')
SOURCE = os.path.join(HERE, '..', '..')
REPLAYS = sys.argv[1:3]
# What make_seeds.py reads beside its descriptions: the kinds' table and codes.
TABLES = [os.path.join('move', 'ItemKinds.h'), os.path.join('dbx', 'DbxRecords.h')]
sys.path.insert(0, HERE)
import make_seeds  # noqa: E402  (the kinds it read, for the descriptions written here)

# The form's toggles of a description: All Items, then every kind, all clear
# but All Items.
TOGGLES = 'toggles 0' + ' 1' * len(make_seeds.TABLE)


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

    def tree(self):
        """A copy of make_seeds.py, its descriptions and the tables it reads,
        laid out as in the source; returns the copy's seeds folder."""
        source = os.path.join(self.work, 'source')
        seeds = os.path.join(source, 'fuzz', 'seeds')
        shutil.copytree(HERE, seeds, ignore=shutil.ignore_patterns('__pycache__'))
        for table in TABLES:
            os.makedirs(os.path.dirname(os.path.join(source, table)), exist_ok=True)
            shutil.copy(os.path.join(SOURCE, table), os.path.join(source, table))
        return seeds

    def make(self, seeds, corpus):
        result = subprocess.run([sys.executable, os.path.join(seeds, 'make_seeds.py'), corpus],
                                capture_output=True, text=True, env=self.env)
        self.assertEqual(result.returncode, 0, result.stderr)

    def read(self, corpus, target, name):
        with open(os.path.join(corpus, target, name), 'rb') as f:
            return f.read()

    def test_a_32_bit_value_is_its_offset_from_int32_min(self):
        seeds = self.tree()
        with open(os.path.join(seeds, 'check_report.txt'), 'a') as f:
            f.write('\nseed wide\nopen 5\nclose -7\n')
        corpus = os.path.join(self.work, 'wide')
        self.make(seeds, corpus)
        # Taken from the end: pick 255, then the value, most significant
        # byte first: 5 - INT32_MIN is 0x80000005, -7 - INT32_MIN 0x7ffffff9.
        taken = [255, 0x80, 0x00, 0x00, 0x05, 255, 0x7F, 0xFF, 0xFF, 0xF9]
        self.assertEqual(self.read(corpus, 'check_report', 'wide'), bytes(reversed(taken)))

    def test_a_kind_added_to_the_table_keeps_every_seed_meaning(self):
        seeds = self.tree()
        source = os.path.dirname(os.path.dirname(seeds))
        # A kind of code 99 in a row at the table's end.
        kinds = os.path.join(source, TABLES[0])
        with open(kinds) as f:
            text = f.read()
        head, table = text.split('ITEM_KINDS[] = {', 1)
        rows, tail = table.split('};', 1)
        rows += ('    item_kinds::Row<DBX_OP_MOVE_ITEM, &DbxItem::extra>(\n'
                 '        DBX_ITEM_EXTRA, ITEM_OUTSIDE_TEXT, &MoveKinds::extra, "Extra"),\n')
        with open(kinds, 'w') as f:
            f.write(head + 'ITEM_KINDS[] = {' + rows + '};' + tail)
        with open(os.path.join(source, TABLES[1]), 'a') as f:
            f.write('constexpr int32_t DBX_ITEM_EXTRA = 99;\n')
        with open(os.path.join(seeds, 'check_report.txt'), 'a') as f:
            f.write('\nseed extra\nopen 0\nitem extra 1\nfetch 1\nclose 0\n')
        corpus = os.path.join(self.work, 'extra')
        self.make(seeds, corpus)
        # The check's seeds are the same bytes; the form of each move_pass
        # seed gains the new kind's toggle, clear (pick 100), after the
        # others: the fifth number taken, the fifth byte from the end.
        for name in sorted(os.listdir(os.path.join(self.corpus, 'check_report'))):
            with self.subTest(name):
                self.assertEqual(self.read(corpus, 'check_report', name), self.read(self.corpus, 'check_report', name))
        for name in sorted(os.listdir(os.path.join(self.corpus, 'move_pass'))):
            with self.subTest(name):
                old = self.read(self.corpus, 'move_pass', name)
                self.assertEqual(self.read(corpus, 'move_pass', name), old[:-4] + bytes([100]) + old[-4:])
        # The new kind is drawn by its row's index.
        taken = [0, 0, 0xA5, len(make_seeds.TABLE), 150, 192, 0]
        self.assertEqual(self.read(corpus, 'check_report', 'extra'), bytes(reversed(taken)))

    def test_a_faulty_description_names_its_line(self):
        seeds = self.tree()
        cases = [('item component', 'an item is'),
                 ('item component 0 fill', 'an item is'),
                 ('item kind@7 0', 'is not a number'),
                 ('fixed 2@150', 'cannot read'),
                 ('item component 1@100', 'pick 100 draws fixed 0, not 1'),
                 ('item text@0 0', 'pick 0 draws kind %d, not 7' % make_seeds.TABLE[0][1]),
                 ('toggles 0' + ' 1' * (len(make_seeds.TABLE) + 1), 'cannot read'),
                 ('texts "0" "0" "0"', 'four double-quoted'),
                 ('texts "0" "0" "0" "12345678901234567"', 'longer than the 16'),
                 ('fetch -\nclose 0', 'after the bytes ran out')]
        with open(os.path.join(seeds, 'move_pass.txt')) as f:
            original = f.read()
        for line, message in cases:
            with self.subTest(line):
                with open(os.path.join(seeds, 'move_pass.txt'), 'w') as f:
                    f.write(original + '\nseed bad\ntexts "0" "0" "1" "1"\n' + TOGGLES + '\nunits mils\n'
                            'open 0\n' + line + '\n')
                result = subprocess.run([sys.executable, os.path.join(seeds, 'make_seeds.py'), '--check',
                                         self.corpus], capture_output=True, text=True, env=self.env)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn('move_pass.txt:', result.stderr)
                self.assertIn(message, result.stderr)

    def test_a_seed_not_written_whole_leaves_the_old_one(self):
        # Files may grow to 4 bytes only: each write of a seed fails midway.
        path = os.path.join(self.corpus, 'move_pass', 'seed1')
        with open(path, 'wb') as f:
            f.write(b'old')
        os.chmod(path, 0o640)
        before = self.files()
        limit = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (4, 4))
        result = subprocess.run([sys.executable, SCRIPT, self.corpus], capture_output=True, text=True,
                                env=dict(self.env, PYTHONDONTWRITEBYTECODE='1'), preexec_fn=limit)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn('File too large', result.stderr)
        with open(path, 'rb') as f:
            self.assertEqual(f.read(), b'old')
        self.assertEqual(self.files(), before)
        # Written whole, with the old seed's permissions.
        self.assertEqual(run(self.corpus, env=self.env).returncode, 0)
        self.assertEqual(os.stat(path).st_mode & 0o777, 0o640)
        self.assertEqual(run('--check', self.corpus, env=self.env).returncode, 0)
        self.assertEqual(self.files(), before)

    def test_a_seed_that_is_a_file_it_reads_is_refused(self):
        seeds = self.tree()
        corpus = os.path.join(self.work, 'linked')
        self.make(seeds, corpus)
        cases = [('a hard link', 'move_pass', 'seed1', os.path.join(seeds, 'move_pass.txt'), os.link),
                 ('a symbolic link', 'check_report', 'seed2', os.path.join(seeds, 'check_report.txt'), os.symlink),
                 ('a table', 'check_report', 'seed1',
                  os.path.join(os.path.dirname(os.path.dirname(seeds)), TABLES[0]), os.link)]
        for name, target, seed, source, link in cases:
            with self.subTest(name):
                path = os.path.join(corpus, target, seed)
                os.remove(path)
                link(source, path)
                other = os.path.join(corpus, 'move_pass', 'seed2')
                with open(other, 'wb') as f:
                    f.write(b'old')
                with open(source, 'rb') as f:
                    read = f.read()
                result = subprocess.run([sys.executable, os.path.join(seeds, 'make_seeds.py'), corpus],
                                        capture_output=True, text=True, env=self.env)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn('write the seeds into another corpus', result.stderr)
                with open(source, 'rb') as f:
                    self.assertEqual(f.read(), read)
                # No seed written: the refusal comes first.
                with open(other, 'rb') as f:
                    self.assertEqual(f.read(), b'old')
                os.remove(path)

    def fake_replay(self, name, change):
        """A replay program whose --draws output is check_report's changed by
        the Python statements of change, over the list of lines out."""
        fake = os.path.join(self.work, name + '.py')
        with open(fake, 'w') as f:
            f.write('import subprocess, sys\n'
                    'out = subprocess.run(sys.argv[1:], capture_output=True, text=True).stdout.splitlines()\n'
                    + change + 'print("\\n".join(out))\n')
        wrapper = os.path.join(self.work, name)
        with open(wrapper, 'w') as f:
            f.write(f'#!/bin/sh\nexec "{sys.executable}" "{fake}" "{REPLAYS[1]}" "$@"\n')
        os.chmod(wrapper, 0o755)
        return wrapper

    @unittest.skipUnless(len(REPLAYS) == 2, 'no replay programs given')
    def test_replay_fails_on_a_seed_drawn_otherwise(self):
        result = run('--check', '--replay', *REPLAYS, self.corpus, env=self.env)
        self.assertEqual(result.returncode, 0, result.stderr)
        # Replay programs that draw the fill byte after the kind, one draw
        # fewer than the description means at the end of each input, or one
        # more.
        cases = {
            'swapped': ('for i, line in enumerate(out):\n'
                        '    if line.startswith("Fetch ") and i + 1 < len(out) and out[i + 1].startswith("Kind "):\n'
                        '        out[i], out[i + 1] = "Kind " + out[i + 1].split(" ", 1)[1], "Fetch " + out[i].split(" ", 1)[1]\n',
                        'draw 3 is "Kind u8'),
            'fewer': ('ends = [i for i, line in enumerate(out) if line.startswith("input ")][1:] + [len(out) - 1]\n'
                      'for i in reversed(ends):\n'
                      '    del out[i - 1]\n',
                      'draws, the description means'),
            'more': ('ends = [i for i, line in enumerate(out) if line.startswith("input ")][1:] + [len(out) - 1]\n'
                     'for i in reversed(ends):\n'
                     '    out.insert(i, "Status u8 0")\n',
                     'draws, the description means'),
        }
        for name, (change, message) in cases.items():
            with self.subTest(name):
                wrapper = self.fake_replay(name, change)
                result = run('--check', '--replay', REPLAYS[0], wrapper, self.corpus, env=self.env)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn('fuzz_check_report draws check_report/seed1 otherwise', result.stderr)
                self.assertIn(message, result.stderr)
                self.assertNotIn('move_pass/', result.stderr)
        self.assertEqual(os.listdir(self.tmp), [])

    @unittest.skipUnless(len(REPLAYS) == 2, 'no replay programs given')
    def test_an_input_found_by_a_run_must_read_its_kinds_as_their_picks_mean(self):
        found = os.path.join(self.corpus, 'check_report', 'found-by-a-run')
        with open(found, 'wb') as f:
            f.write(self.read(self.corpus, 'check_report', 'seed1'))
        result = run('--check', '--replay', *REPLAYS, self.corpus, env=self.env)
        self.assertEqual(result.returncode, 0, result.stderr)
        # A replay program whose script gives the next row's kind for the
        # first row's pick.
        wrapper = self.fake_replay('kind_off_by_one', (
            'codes = [str(code) for _, code in %r]\n'
            'for i, line in enumerate(out):\n'
            '    if line == "Kind is " + codes[0]:\n'
            '        out[i] = "Kind is " + codes[1]\n' % make_seeds.TABLE))
        result = run('--check', '--replay', REPLAYS[0], wrapper, self.corpus, env=self.env)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn('fuzz_check_report reads check_report/found-by-a-run otherwise: kind pick 0 gives', result.stderr)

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
