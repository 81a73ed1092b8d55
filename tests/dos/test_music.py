"""RETRACE.EXE's music in DOSBox against the host's register stream.

DOSBox's raw OPL capture (Ctrl-Alt-F7) is armed before the program starts
(the batch waits at PAUSE meanwhile).  DOSBox opens the file at the first
key-on, writes its register cache there (every register but B0h-B8h that is
not 0, in register order) and the key-on itself, and from then on each
write that changes a register; timer registers and registers without a
sound meaning are never recorded.  The host's capture (`retrace --dro`)
holds every write, so the same rules are applied to it; what DOSBox recorded
must then be the beginning of the host's stream, write for write (delays
aside: DOSBox runs the music by its BIOS tick, the host by its own).
"""

import os
import subprocess
import sys
import time

import dosbox
from dosbox import check

MUSIC_SECONDS = 8
HOST_FRAMES = 1400  # 20 s: more music than DOSBox records


def captured_registers():
    regs = {0x01, 0x04, 0x05, 0x08, 0xBD}
    for i in range(24):
        if i & 7 < 6:
            for base in (0x20, 0x40, 0x60, 0x80, 0xE0):
                regs.add(base + i)
    for i in range(9):
        regs.update((0xA0 + i, 0xB0 + i, 0xC0 + i))
    return regs


def starts_capture(register, value):
    key_on = 0xB0 <= register <= 0xB8 and value & 0x20
    percussion = register == 0xBD and (value & 0x3F) > 0x20
    return key_on or percussion


def compare(got, host):
    """Checks DOSBox's records `got` against the host's full stream `host`.

    DOSBox 0.74 never clears its register cache, so registers that nothing
    has written hold whatever was in memory: its dump shows them, and a later
    write is recorded when it differs from that.  Registers the program
    wrote before the first key-on must show the program's values; the others
    are taken as the dump shows them.
    """
    recorded = captured_registers()
    trigger = next((k for k, w in enumerate(got) if starts_capture(*w)), None)
    check(trigger is not None, "DOSBox's capture has no key-on")
    dump, rest = dict(got[:trigger]), got[trigger + 1:]
    start = next((k for k, w in enumerate(host) if starts_capture(*w)), None)
    check(start is not None, "the host stream has no key-on")

    cache, written = [0] * 0x100, set()
    for register, value in host[:start]:
        cache[register] = value
        written.add(register)
    for r in sorted(written & recorded):
        if not 0xB0 <= r <= 0xB8:
            check(dump.get(r, 0) == cache[r], "before the first key-on: DOSBox %03X=%02X, host %02X"
                  % (r, dump.get(r, 0), cache[r]))
    check(got[trigger] == host[start], "first key-on: DOSBox %03X=%02X, host %03X=%02X"
          % (got[trigger] + host[start]))
    for r, v in dump.items():
        if r not in written:
            cache[r] = v
    cache[host[start][0]] = host[start][1]

    expected = []
    for register, value in host[start + 1:]:
        if register in recorded and cache[register] != value:
            expected.append((register, value))
        cache[register] = value
    check(len(expected) > len(rest), "the host run recorded fewer writes (%d) than DOSBox (%d)"
          % (len(expected), len(rest)))
    for k, (a, b) in enumerate(zip(rest, expected)):
        check(a == b, "write %d after the first key-on: DOSBox %03X=%02X, host %03X=%02X"
              % (k, a[0], a[1], b[0], b[1]))
    return len(rest), len(expected)


def test(args):
    r = subprocess.run([args.host, "--help"], capture_output=True, text=True)
    if "--dro" not in r.stdout:
        print("SKIP: the host front end has no --dro yet")
        sys.exit(dosbox.SKIP)

    s = dosbox.Session(args, "music", sound=dosbox.ADLIB)
    s.start(["PAUSE", "ECHO started > STARTED.TXT", "RETRACE > OUT.TXT"]
            + dosbox.return_code_lines(""))
    s.find_window()
    s.key_until_logged("ctrl+alt+F7", "Preparing to capture Raw OPL")
    s.key("Return")  # end the PAUSE
    s.wait_for_file("STARTED.TXT", 30)
    time.sleep(MUSIC_SECONDS)
    # Stopping the capture makes DOSBox write the file out.
    s.key_until_logged("ctrl+alt+F7", "Stopped Raw OPL capturing")
    s.end_on_space()
    check(dosbox.returned_zero(s, ""), "the run did not return 0")

    captures = s.wait_for_capture(".dro", 1, 1)
    check(len(captures) == 1, "DOSBox wrote %d captures" % len(captures))
    # DOSBox 0.74 dumps its cache as 512 registers although an OPL2 has 256:
    # the second half is whatever memory follows it.  No OPL2 write reaches
    # registers 100h-1FFh, so those records are dropped.
    got = [w for w in dosbox.read_dro(captures[0]) if w[0] < 0x100]
    check(len(got) > 100, "DOSBox recorded only %d writes" % len(got))

    host_file = os.path.join(s.root, "host.dro")
    r = subprocess.run([args.host, "--dro", host_file, "--frames", str(HOST_FRAMES)],
                       capture_output=True, timeout=300)
    check(r.returncode == 0, "the host run failed: %s" % r.stderr.decode(errors="replace"))
    same, host_total = compare(got, dosbox.read_dro(host_file))
    print("%d writes after the first key-on equal the host's (host run: %d)" % (same, host_total))


if __name__ == "__main__":
    sys.exit(dosbox.main(test))
