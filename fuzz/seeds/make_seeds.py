#!/usr/bin/env python3
"""Makes the binary seeds of fuzz_move_pass and fuzz_check_report from their
readable descriptions, move_pass.txt and check_report.txt beside this file.

    make_seeds.py [--check [--replay MOVE_PASS CHECK_REPORT]] [CORPUS]

writes CORPUS/move_pass/NAME and CORPUS/check_report/NAME (default: the
corpus folder beside this one, fuzz/corpus); with --check it writes nothing
and fails (exit 1), naming each seed, when a file there differs from what its
description makes or is missing. Each seed is written to a new file beside it,
which replaces the old seed (keeping its permissions; a symbolic link is
followed) only once it is whole: a seed that cannot be written, or a run that
is interrupted, leaves the old seed as it was (exit 1, or 128 + the signal's
number). A seed that is a file this script reads (a description, a table, the
script itself; by any path or hard link) is refused before any seed is written
(exit 2). With --replay it also runs the two targets'
replay programs (fuzz_move_pass, fuzz_check_report of a build without
libFuzzer) over the seeds with --draws, and fails where a target draws a seed
otherwise than this file means it: another function drawing (DRAW_SITES), or
another value, at any draw. So a change to the order in which the targets
draw fails here until this file follows it and the seeds are made again.

The bytes are laid out as the targets draw them (FuzzedDataProvider): the
form's four texts from the front, each ended by a backslash and one other
byte; every number from the end, one byte for a pick and four more where a
pick asks for a 32-bit value (most significant taken first, as the value's
offset from INT32_MIN). The draws, in the order the targets make them:

  form    (MovePassFuzz.cpp, Form)  texts From X, From Y, To X, To Y; the
          toggles All Items, then one for each row of ITEM_KINDS
          (move/ItemKinds.h) in its order; the unit
  open, close, move                 a status (FuzzedScript::Status), drawn
                                    only while bytes are left (else 0)
  fetch   (FuzzedScript::Fetch)     a status, drawn only while bytes are left
                                    (else the selection ends); for a fetched
                                    item then the fill byte of the record, its
                                    kind and the fixed flag of its part

A kind is drawn as an index into ITEM_KINDS, so a row added at the table's
end leaves every seed's meaning; the kinds and their codes are read from
move/ItemKinds.h and dbx/DbxRecords.h. A unit is drawn as its index.

A description is one seed after another (lines that start with "#" are
comments):

  seed NAME
  texts "0" "0" "12.5" "-3"      four texts, with Python's escapes
  toggles 1 0 0 0                All Items, then the kinds in the table's
                                 order; kinds not given are clear (1)
  units mils                     mils, mm or a number
  open 0                         the bridge's answers, in the order of the calls:
  item component 0 fill 0xa5       a fetch that gives an item: its kind, the
                                   fixed flag of its part (of every part for
                                   a kind without one), and the byte its
                                   record is filled with (0xa5 unless given),
                                   which the other parts keep; "-" for each
                                   value drawn once the bytes ran out;
                                   "status 0@PICK" for the pick of the
                                   fetch's status
  move 0
  fetch 1                        a fetch that fails: the end of the selection
  close -                        "-": no bytes left for this call
  undrawn                        the bytes of the lines after it are never
                                 drawn (the pass refused before any call)

A kind is a row's name (component, line, via: its code's name in
DbxRecords.h), text or a number. Any value may be written VALUE@PICK to give
the pick byte that draws it, where it is not the usual one.

With --check the replay of every other input of the two corpus folders (those
that runs found and --merge kept) is read too: each kind it drew must be the
one its pick means here.
"""
import ast
import os
import re
import signal
import subprocess
import sys
import tempfile

INT32_MIN, INT32_MAX = -2**31, 2**31 - 1
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, '..', '..')


def table_kinds():
    """The rows of ITEM_KINDS in order, as (name, code): the name is the row's
    DBX_ITEM_ constant without its prefix, in lower case."""
    with open(os.path.join(SOURCE, 'dbx', 'DbxRecords.h'), encoding='utf-8') as f:
        codes = {m.group(1): int(m.group(2))
                 for m in re.finditer(r'constexpr int32_t DBX_ITEM_(\w+) = (-?\d+);', f.read())}
    with open(os.path.join(SOURCE, 'move', 'ItemKinds.h'), encoding='utf-8') as f:
        table = f.read().split('ITEM_KINDS[] = {', 1)[1].split('};', 1)[0]
    rows = re.findall(r'item_kinds::Row<[^>]*>\(\s*DBX_ITEM_(\w+)', table)
    return [(name.lower(), codes[name]) for name in rows]


TABLE = table_kinds()
# The kinds no row has that a pick past the rows gives (FuzzedScript::Kind):
# text, 0, -1, by the pick's low four bits modulo 3.
TEXT = 7
OTHER_KINDS = [TEXT, 0, -1]


def kind_of_pick(p):
    if p >= 240:
        return None
    index = p & 15
    return TABLE[index][1] if index < len(TABLE) else OTHER_KINDS[index % 3]


# Each draw of a pick: the value a pick byte gives (None: a 32-bit value
# follows), as the targets' functions of the same name have it, and the pick
# written for a value when the description gives none.
STATUS_FAILURES = [1, -1, 2, 256, 0x10000, INT32_MIN, INT32_MAX]
DRAWS = {
    'toggle': (lambda p: 0 if p < 96 else 1 if p < 160 else -1 if p < 224 else None,
               {0: 0, 1: 100, -1: 200}),
    'units': (lambda p: p & 7 if p < 224 else -1 if p < 240 else None,
              {**{index: index for index in range(8)}, -1: 230}),
    'status': (lambda p: 0 if p < 192 else STATUS_FAILURES[(p - 192) // 8] if p < 248 else None,
               {0: 0, 1: 192, -1: 200, 2: 210, 256: 216, 0x10000: 230, INT32_MIN: 232, INT32_MAX: 240}),
    'kind': (kind_of_pick,
             {TEXT: 15, 0: 13, -1: 14, **{code: index for index, (_, code) in enumerate(TABLE)}}),
    'fixed': (lambda p: 0 if p < 128 else 1 if p < 200 else -1 if p < 210 else 256 if p < 220 else None,
              {0: 0, 1: 150, -1: 200, 256: 210}),
}
# The function of the targets that makes each draw.
DRAW_SITES = {'text': 'Form', 'toggle': 'Toggle', 'units': 'Units', 'status': 'Status',
              'fill': 'Fetch', 'kind': 'Kind', 'fixed': 'Fixed'}
NAMED = {'mils': 0, 'mm': 1, 'text': TEXT, **{name: code for name, code in TABLE}}
ESCAPE_PICK = 255


class SeedError(Exception):
    pass


def number(word):
    if word in NAMED:
        return NAMED[word]
    try:
        return int(word, 0)
    except ValueError:
        raise SeedError(f'"{word}" is not a number') from None


def int32_bytes(value):
    if not INT32_MIN <= value <= INT32_MAX:
        raise SeedError(f'{value} does not fit 32 bits')
    raw = value - INT32_MIN
    return [(raw >> shift) & 0xFF for shift in (24, 16, 8, 0)]


def pick_bytes(draw, word):
    """The bytes, in the order they are taken, that draw the value of word,
    and the draws they make as the replay's --draws prints them."""
    decode, usual = DRAWS[draw]
    text, _, pick_text = word.partition('@')
    value = number(text)
    if pick_text:
        pick = number(pick_text)
        if not 0 <= pick <= 255:
            raise SeedError(f'pick {pick} is not a byte')
    else:
        pick = usual.get(value, ESCAPE_PICK)
    drawn = decode(pick)
    site = DRAW_SITES[draw]
    # The kind's draw is followed by a note of the kind it gave.
    note = [f'{site} is {value}'] if draw == 'kind' else []
    if drawn is None:
        return [pick] + int32_bytes(value), [f'{site} u8 {pick}', f'{site} i32 {value}'] + note
    if drawn != value:
        raise SeedError(f'pick {pick} draws {draw} {drawn}, not {value}')
    return [pick], [f'{site} u8 {pick}'] + note


def byte_value(word):
    value = number(word)
    if not 0 <= value <= 255:
        raise SeedError(f'{word} is not a byte')
    return value


class Seed:
    def __init__(self, name):
        self.name = name
        self.front = bytearray()  # the texts
        self.taken = []           # the numbers' bytes, in the order they are taken
        self.draws = []           # the draws the target makes, as --draws prints them
        self.ended = False        # a call found no bytes left
        self.undrawn = False      # the bytes that follow are never drawn

    def take(self, draw, word):
        taken, draws = pick_bytes(draw, word)
        self.taken += taken
        if not self.undrawn:
            self.draws += draws

    def text(self, text):
        if len(text) > 16:
            raise SeedError(f'"{text}" is longer than the 16 characters a text takes')
        data = text.encode('latin-1')
        self.front += data.replace(b'\\', b'\\\\')
        # A backslash and another byte end a shorter text.
        self.front += b'\\a' if len(text) < 16 else b''
        shown = ''.join(chr(c) if 0x20 <= c < 0x7F and c != 0x5C else f'\\x{c:02x}' for c in data)
        self.draws.append(f"{DRAW_SITES['text']} string {shown}")

    def status(self, word):
        if word == '-':
            self.ended = True
            return
        if self.ended:
            raise SeedError('a status after the bytes ran out')
        self.take('status', word)

    def item(self, words):
        if self.ended:
            raise SeedError('an item fetched after the bytes ran out')
        options = dict(zip(words[2::2], words[3::2]))
        if len(words) < 2 or len(words) % 2 != 0 or not set(options) <= {'fill', 'status'}:
            raise SeedError('an item is: item KIND FIXED [fill BYTE] [status 0@PICK]')
        self.take('status', options.get('status', '0'))
        # In the order they are drawn; "-" where the bytes ran out.
        fill = options.get('fill', '0xa5')
        for draw, word in [('fill', fill), ('kind', words[0]), ('fixed', words[1])]:
            if word == '-':
                # Drawn from no bytes: the type's minimum, 0.
                self.ended = True
                if not self.undrawn:
                    self.draws.append(f'{DRAW_SITES[draw]} u8 0')
                    if draw == 'kind':
                        self.draws.append(f'{DRAW_SITES[draw]} is {kind_of_pick(0)}')
            elif self.ended:
                raise SeedError(f'{draw} {word} after the bytes ran out')
            elif draw == 'fill':
                self.taken.append(byte_value(word))
                if not self.undrawn:
                    self.draws.append(f"{DRAW_SITES['fill']} u8 {byte_value(word)}")
            else:
                self.take(draw, word)

    def bytes(self):
        return bytes(self.front) + bytes(reversed(self.taken))


def parse_texts(rest):
    """Four double-quoted texts with Python's escapes, apart by white space."""
    pattern = r'\s*("(?:[^"\\]|\\.)*")'
    texts = []
    at = 0
    while at < len(rest.rstrip()):
        match = re.compile(pattern).match(rest, at)
        if not match:
            raise SeedError('texts are four double-quoted strings')
        texts.append(ast.literal_eval(match.group(1)))
        at = match.end()
    if len(texts) != 4:
        raise SeedError('texts are four double-quoted strings')
    return texts


def read_descriptions(path, with_form):
    seeds = []
    seed = None
    with open(path, encoding='utf-8') as f:
        for number_, line in enumerate(f, 1):
            words = line.split()
            if not words or words[0].startswith('#'):
                continue
            try:
                key, args = words[0], words[1:]
                if key == 'seed':
                    seed = Seed(args[0])
                    seeds.append(seed)
                    continue
                if seed is None:
                    raise SeedError('no "seed NAME" before this line')
                if with_form and key == 'texts':
                    for text in parse_texts(line.split(None, 1)[1]):
                        seed.text(text)
                elif with_form and key == 'toggles' and 1 <= len(args) <= 1 + len(TABLE):
                    # All Items and the kinds given; the others clear.
                    for word in args + ['1'] * (1 + len(TABLE) - len(args)):
                        seed.take('toggle', word)
                elif with_form and key == 'units' and len(args) == 1:
                    seed.take('units', args[0])
                elif key == 'undrawn' and not args:
                    seed.undrawn = True
                elif key in ('open', 'close', 'move', 'fetch') and len(args) == 1:
                    seed.status(args[0])
                elif key == 'item':
                    seed.item(args)
                else:
                    raise SeedError(f'cannot read "{line.strip()}"')
            except SeedError as error:
                raise SeedError(f'{path}:{number_}: {error}') from None
    return seeds


def replayed_draws(program, paths):
    """What the replay program prints with --draws: the draws of each input, by file name."""
    result = subprocess.run([program, '--draws'] + paths, capture_output=True, text=True)
    if result.returncode != 0:
        last = result.stderr.strip().splitlines()[-1:] or ['']
        raise SeedError(f'{program} failed on the seeds (exit {result.returncode}): {last[0]}')
    draws = {}
    current = None
    for line in result.stdout.splitlines():
        if line.startswith('input '):
            current = draws.setdefault(line[len('input '):], [])
        elif current is not None and not line.startswith('replay: '):
            current.append(line)
    return draws


def misread_kind(drawn):
    """Where a replay's draws give a kind other than its pick means here: the
    first such kind pick as a text, or None."""
    pick = value = None
    for line in drawn:
        site, _, rest = line.partition(' ')
        if site != DRAW_SITES['kind']:
            continue
        kind, _, shown = rest.partition(' ')
        if kind == 'u8':
            pick, value = int(shown), None
        elif kind == 'i32':
            value = int(shown)
        elif kind == 'is' and pick is not None:
            meant = kind_of_pick(pick)
            meant = value if meant is None else meant
            if int(shown) != meant:
                return f'kind pick {pick} gives {shown}, the format means {meant}'
            pick = None
    return None


def first_difference(meant, drawn):
    for i, (a, b) in enumerate(zip(meant, drawn)):
        if a != b:
            return f'draw {i + 1} is "{b}", the description means "{a}"'
    if len(meant) != len(drawn):
        return f'{len(drawn)} draws, the description means {len(meant)}'
    return None


def inputs():
    """The files this script reads."""
    return [os.path.abspath(__file__), os.path.join(SOURCE, 'dbx', 'DbxRecords.h'),
            os.path.join(SOURCE, 'move', 'ItemKinds.h')] + \
        [os.path.join(HERE, target + '.txt') for target in ('move_pass', 'check_report')]


def refuse_inputs(paths):
    """A SeedError naming the first of paths that is a file this script reads."""
    read = [path for path in inputs() if os.path.exists(path)]
    for path in paths:
        if os.path.exists(path):
            for source in read:
                if os.path.samefile(path, source):
                    raise SeedError(f'the seed {path} is {source}, which make_seeds.py reads; '
                                    'write the seeds into another corpus')


def _interrupted(number, _frame):
    raise SystemExit(128 + number)


def write_seed(named, data):
    """Writes data to a new file beside named and renames it over named."""
    path = os.path.realpath(named)
    try:
        mode = os.stat(path).st_mode & 0o7777
    except FileNotFoundError:
        mask = os.umask(0)
        os.umask(mask)
        mode = 0o666 & ~mask
    partial = None
    try:
        handle, partial = tempfile.mkstemp(prefix='.' + os.path.basename(path) + '.', dir=os.path.dirname(path))
        with os.fdopen(handle, 'wb') as f:
            f.write(data)
            f.flush()
            os.fchmod(f.fileno(), mode)
        os.replace(partial, path)
        partial = None
    finally:
        if partial:
            os.unlink(partial)


def main(argv):
    args = list(argv)
    check = '--check' in args
    if check:
        args.remove('--check')
    replay = {}
    if '--replay' in args:
        at = args.index('--replay')
        if not check or len(args) < at + 3:
            print('make_seeds: usage: make_seeds.py [--check [--replay MOVE_PASS CHECK_REPORT]] [CORPUS]',
                  file=sys.stderr)
            return 2
        replay = {'move_pass': args[at + 1], 'check_report': args[at + 2]}
        del args[at:at + 3]
    corpus = args[0] if args else os.path.join(HERE, '..', 'corpus')
    stale = []
    try:
        described = {target: read_descriptions(os.path.join(HERE, target + '.txt'), with_form)
                     for target, with_form in (('move_pass', True), ('check_report', False))}
        if not check:
            refuse_inputs([os.path.join(corpus, target, seed.name)
                           for target, seeds in described.items() for seed in seeds])
            for number in (signal.SIGTERM, signal.SIGHUP):
                signal.signal(number, _interrupted)
        for target, seeds in described.items():
            for seed in seeds:
                path = os.path.join(corpus, target, seed.name)
                data = seed.bytes()
                if check:
                    try:
                        with open(path, 'rb') as f:
                            if f.read() == data:
                                continue
                    except FileNotFoundError:
                        pass
                    stale.append(f'{target}/{seed.name}')
                else:
                    os.makedirs(os.path.dirname(path), exist_ok=True)
                    write_seed(path, data)
            # A seed whose bytes are stale or missing is named already; the
            # others are replayed.
            current = [seed for seed in seeds if f'{target}/{seed.name}' not in stale]
            if target in replay and current:
                drawn = replayed_draws(replay[target],
                                       [os.path.join(corpus, target, seed.name) for seed in current])
                for seed in current:
                    difference = first_difference(seed.draws, drawn.get(seed.name, []))
                    if difference:
                        print(f'make_seeds: fuzz_{target} draws {target}/{seed.name} otherwise: {difference}',
                              file=sys.stderr)
                        stale.append(f'{target}/{seed.name}')
            # The inputs that runs found: each kind as its pick means it.
            named = {seed.name for seed in seeds}
            folder = os.path.join(corpus, target)
            found = sorted(name for name in (os.listdir(folder) if os.path.isdir(folder) else [])
                           if name not in named and os.path.isfile(os.path.join(folder, name)))
            if target in replay and found:
                drawn = replayed_draws(replay[target], [os.path.join(folder, name) for name in found])
                for name in found:
                    difference = misread_kind(drawn.get(name, []))
                    if difference:
                        print(f'make_seeds: fuzz_{target} reads {target}/{name} otherwise: {difference}',
                              file=sys.stderr)
                        stale.append(f'{target}/{name}')
    except SeedError as error:
        print(f'make_seeds: {error}', file=sys.stderr)
        return 2
    except OSError as error:
        print(f'make_seeds: {error}; the seeds not written are as they were', file=sys.stderr)
        return 1
    if stale:
        print('make_seeds: these seeds are not what their descriptions mean '
              '(fuzz/seeds/make_seeds.py makes them): ' + ' '.join(sorted(set(stale))), file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
