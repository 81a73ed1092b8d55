#!/usr/bin/env python3
"""Builds the intro's HSC-Tracker module from its text score.

    make_module.py SCORE OUT.hsc     writes the module
    make_module.py SCORE --check M   exits 1 unless SCORE builds exactly M

The score (assets/music_score.txt) has four kinds of lines; a '#' at the
start of a line or after a blank begins a comment.

  patch NAME  MOD  CAR  FB CON [TUNE]
      An OPL2 voice. MOD and CAR are five hex bytes each, the register values
      of one operator: 20h (AM VIB EG KSR MULT), 40h (KSL TL), 60h (AR DR),
      80h (SL RR), E0h (waveform). FB is the feedback 0-7, CON 'fm' or 'add',
      TUNE the fine tune 0-15 added to every F-number. Patches are numbered in
      the order given; channel n starts with patch n.

  phrase NAME TOKENS...        (continued on following lines that start with
                                whitespace)
      One channel's rows. A token is one row:
        c-4 c#4 ... b-7   a note (name, '-' or '#', block 0-7)
        .                 nothing new (the note sounds on)
        ^                 key off
        @PATCH            change to that patch (takes the row)
      Any note, '.' or '^' may carry an effect as ':XX' (hex), e.g. '.:1B'.
      '( ... )*N' repeats a group. '|' is ignored (bar lines).
      A phrase shorter than 64 rows repeats to fill the pattern; its length
      must divide 64.

  phrase NAME = echo OTHER ROWS [EFFECT]
      OTHER delayed by ROWS (wrapping), with EFFECT added to its notes
      where they carry none (e.g. a quieter volume).

  pattern NAME CH=PHRASE ...   channels 0-8; channels not named stay empty.

  order NAME NAME ...          the song; FFh after the last entry, so it loops.
"""
import re
import sys

NOTE_NAMES = {'c': 0, 'c#': 1, 'd': 2, 'd#': 3, 'e': 4, 'f': 5, 'f#': 6,
              'g': 7, 'g#': 8, 'a': 9, 'a#': 10, 'b': 11}
ROWS = 64
CHANNELS = 9
INSTRUMENTS = 128
ORDER_LENGTH = 51
MAX_PATTERNS = 25
PAUSE = 0x7F
INSTRUMENT_CHANGE = 0x80
ORDER_END = 0xFF


class ScoreError(Exception):
    pass


def level_byte(register_value):
    """The format stores a KSL/TL byte with bit 7 flipped when bit 6 is set."""
    return register_value ^ 0x80 if register_value & 0x40 else register_value


def parse_patch(words):
    if len(words) not in (13, 14):
        raise ScoreError('patch needs NAME, 5 + 5 bytes, FB, CON [TUNE]')
    name = words[0]
    mod = [int(w, 16) for w in words[1:6]]
    car = [int(w, 16) for w in words[6:11]]
    fb = int(words[11])
    con = {'fm': 0, 'add': 1}[words[12]]
    tune = int(words[13]) if len(words) == 14 else 0
    if not (0 <= fb <= 7 and 0 <= tune <= 15):
        raise ScoreError('patch %s: feedback or tune out of range' % name)
    record = [car[0], mod[0], level_byte(car[1]), level_byte(mod[1]),
              car[2], mod[2], car[3], mod[3], fb << 1 | con, car[4], mod[4],
              tune << 4]
    if any(not 0 <= b <= 255 for b in record):
        raise ScoreError('patch %s: byte out of range' % name)
    return name, bytes(record)


def expand(tokens):
    """Resolves '( ... )*N' groups."""
    out = []
    stack = [out]
    for t in tokens:
        if t == '|':
            continue
        if t == '(':
            stack.append([])
        elif re.fullmatch(r'\)\*\d+', t):
            group = stack.pop()
            stack[-1].extend(group * int(t[2:]))
        else:
            stack[-1].append(t)
    if len(stack) != 1:
        raise ScoreError('unbalanced ( )')
    return out


def parse_cell(token, patches):
    effect = None
    if ':' in token:
        token, fx = token.split(':')
        effect = int(fx, 16)
    if token.startswith('@'):
        if effect is not None:
            raise ScoreError('an instrument change takes no effect')
        if token[1:] not in patches:
            raise ScoreError('unknown patch ' + token)
        return (INSTRUMENT_CHANGE, patches[token[1:]], True)
    if token == '.':
        note = 0
    elif token == '^':
        note = PAUSE
    else:
        m = re.fullmatch(r'([a-g])([-#])([0-7])', token)
        if not m:
            raise ScoreError('bad token ' + token)
        name = m.group(1) + ('#' if m.group(2) == '#' else '')
        if name not in NOTE_NAMES:
            raise ScoreError('bad note ' + token)
        note = 1 + NOTE_NAMES[name] + 12 * int(m.group(3))
    return (note, effect or 0, effect is not None)


def parse(text):
    patches, records, phrases, patterns, order = {}, [], {}, {}, []
    logical = []
    for raw in text.split('\n'):
        line = re.split(r'(?:^|\s)#', raw, maxsplit=1)[0].rstrip()
        if not line.strip():
            continue
        if raw[:1].isspace() and logical:
            logical[-1] += ' ' + line.strip()
        else:
            logical.append(line.strip())
    for line in logical:
        words = line.replace('(', ' ( ').split()
        kind, rest = words[0], words[1:]
        if kind == 'patch':
            name, record = parse_patch(rest)
            patches[name] = len(records)
            records.append(record)
        elif kind == 'phrase':
            name = rest[0]
            if len(rest) >= 4 and rest[1] == '=' and rest[2] == 'echo':
                source = phrases[rest[3]]
                delay = int(rest[4])
                extra = int(rest[5], 16) if len(rest) > 5 else None
                cells = []
                for note, eff, has in source[-delay:] + source[:-delay]:
                    if note == INSTRUMENT_CHANGE:
                        note, eff, has = 0, 0, False
                    if extra is not None and 0 < note < INSTRUMENT_CHANGE and not has:
                        eff, has = extra, True
                    cells.append((note, eff, has))
                phrases[name] = cells
            else:
                phrases[name] = [parse_cell(t, patches) for t in expand(rest[1:])]
            if ROWS % len(phrases[name]):
                raise ScoreError('phrase %s: %d rows do not divide 64' % (name, len(phrases[name])))
        elif kind == 'pattern':
            cells = [[(0, 0)] * CHANNELS for _ in range(ROWS)]
            for w in rest[1:]:
                ch, ph = w.split('=')
                source = phrases[ph]
                for r in range(ROWS):
                    note, eff, _ = source[r % len(source)]
                    cells[r][int(ch)] = (note, eff)
            patterns[rest[0]] = (len(patterns), cells)
        elif kind == 'order':
            order.extend(rest)
        else:
            raise ScoreError('unknown line: ' + line)
    return records, patterns, order


def build(text):
    records, patterns, order = parse(text)
    if len(records) > INSTRUMENTS:
        raise ScoreError('too many patches')
    if len(patterns) > MAX_PATTERNS:
        raise ScoreError('more than %d patterns' % MAX_PATTERNS)
    if not 0 < len(order) < ORDER_LENGTH:
        raise ScoreError('the order needs 1-50 entries')
    out = bytearray()
    for i in range(INSTRUMENTS):
        out += records[i] if i < len(records) else bytes(12)
    entries = [patterns[name][0] for name in order] + [ORDER_END]
    out += bytes(entries + [ORDER_END] * (ORDER_LENGTH - len(entries)))
    for name, (number, cells) in sorted(patterns.items(), key=lambda kv: kv[1][0]):
        for row in cells:
            for note, eff in row:
                out += bytes((note, eff))
    return bytes(out)


def main(argv):
    if len(argv) == 3:
        with open(argv[1]) as f:
            data = build(f.read())
        with open(argv[2], 'wb') as f:
            f.write(data)
        return 0
    if len(argv) == 4 and argv[2] == '--check':
        with open(argv[1]) as f:
            data = build(f.read())
        with open(argv[3], 'rb') as f:
            committed = f.read()
        if data != committed:
            print('%s does not rebuild %s' % (argv[1], argv[3]), file=sys.stderr)
            return 1
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == '__main__':
    try:
        sys.exit(main(sys.argv))
    except ScoreError as e:
        print('make_module: %s' % e, file=sys.stderr)
        sys.exit(1)
