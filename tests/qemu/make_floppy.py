"""Writes a 1.44 MB floppy image that boots into an EXE: our boot sector
(tests/qemu/boot.s) with the command tail in its tail field, the EXE raw from
the second sector on, zeros to the end.

    make_floppy.py BOOT.BIN PROGRAM.EXE IMAGE [TAIL]

TAIL is the text DOS would put at PSP:81h (" /ni" for "retrace /ni"; one
blank when left out), at most 124 bytes."""

import sys

FLOPPY_BYTES = 1474560
SECTOR = 512
TAIL_FIELD = 0x180   # as in boot.s
TAIL_TEXT_MAX = 124  # the field's 128 bytes less the length, the 0Dh and 55AAh


def image(boot, exe, tail):
    if len(boot) != SECTOR or boot[-2:] != b"\x55\xaa":
        raise ValueError("the boot sector must be 512 bytes ending in 55AAh")
    if len(tail) > TAIL_TEXT_MAX:
        raise ValueError("a command tail holds at most %d bytes" % TAIL_TEXT_MAX)
    if exe[:2] != b"MZ":
        raise ValueError("the program is no MZ executable")
    sector = bytearray(boot)
    sector[TAIL_FIELD:TAIL_FIELD + len(tail) + 2] = bytes([len(tail)]) + tail + b"\r"
    data = bytes(sector) + exe
    if len(data) > FLOPPY_BYTES:
        raise ValueError("the program does not fit on the floppy")
    return data + bytes(FLOPPY_BYTES - len(data))


def main(argv):
    if len(argv) not in (4, 5):
        sys.stderr.write(__doc__)
        return 2
    tail = argv[4].encode("latin-1") if len(argv) == 5 else b" "
    try:
        with open(argv[1], "rb") as f:
            boot = f.read()
        with open(argv[2], "rb") as f:
            exe = f.read()
        data = image(boot, exe, tail)
    except (OSError, ValueError) as e:
        sys.stderr.write("make_floppy: %s\n" % e)
        return 1
    with open(argv[3], "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
