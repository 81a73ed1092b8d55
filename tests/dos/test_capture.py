"""No twitch at 386SX-16 speed: every frame DOSBox shows is a host frame.

RETRACE.EXE runs in DOSBox at cycles=fixed 2200 (about a 386SX-16) with an
AdLib card, and DOSBox's video capture (Ctrl-Alt-F5, a ZMBV AVI of every
frame it scans out) records at least 40 s of the intro, the heavy music rows
included.  A pass of the frame loop that misses its retrace shows as a frame
the host never makes (the logo at its next place while the colours and the
scroller are still the last frame's), so each captured frame, taken every
second column, must equal some frame of a host run of the same program,
colour for colour.  ffmpeg decodes both the AVI and the host's PNGs to RGB.

--machine vgaonly runs the same check on DOSBox's plain VGA, which draws
each scan line as the beam reaches it (the SVGA machines draw a frame in a
few parts): there a write that lands after the beam has passed its line, or
a pixel that holds a passing value while the beam reads it, shows as well.
That machine's picture is RGB cut to 5, 6 and 5 bits, so both sides are
compared at that precision.  --report prints the count (and where the first
unmatched frame differs from the host frame after the last matched one)
instead of failing.
"""

import glob
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import time

import dosbox
from dosbox import check

# Of the intro, counted in the AVI's frames as DOSBox writes them: a DOSBox
# that falls behind real time on a busy host still captures them all.
CAPTURE_SECONDS = 42
# From the start of DOSBox to the start of the capture: the intro is running
# by then, past its start-up frames.
LEAD_SECONDS = 6
FRAME_HZ = 70.086
# More frames than DOSBox shows until the capture ends.
HOST_FRAMES = int((LEAD_SECONDS + CAPTURE_SECONDS + 30) * FRAME_HZ)
WIDTH, HEIGHT = 320, 400
FRAME_BYTES = WIDTH * HEIGHT * 3


def rgb_frames(command, width=WIDTH):
    """Yields the frames of an ffmpeg decode to RGB, `width` x 400."""
    size = width * HEIGHT * 3
    p = subprocess.Popen(command + ["-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        while True:
            frame = p.stdout.read(size)
            if len(frame) < size:
                break
            yield frame
    finally:
        p.stdout.close()
        err = p.stderr.read().decode(errors="replace")
        check(p.wait() == 0, "ffmpeg failed: %s" % err[-600:])


# DOSBox leaves the AVI's header as zeros until the capture stops; the chunks
# of the 'movi' list follow it.
AVI_HEADER_BYTES = 500


def frames_written(path):
    """The video frames in the AVI so far: its chunks are walked as DOSBox
    appends them, up to the last whole one."""
    with open(path, "rb") as f:
        data = f.read()
    pos = AVI_HEADER_BYTES
    frames = 0
    while pos + 8 <= len(data):
        chunk, size = struct.unpack("<4sI", data[pos:pos + 8])
        if chunk == b"idx1" or pos + 8 + size > len(data):
            break
        if chunk == b"00dc":
            frames += 1
        pos += 8 + size + (size & 1)
    return frames


# RGB565: what DOSBox's plain VGA keeps of each colour.
RGB565_MASKS = [bytes(v & m for v in range(256)) for m in (0xF8, 0xFC, 0xF8)]


def reduced(frame, machine):
    """The frame at the precision the machine shows colours with."""
    if machine != "vgaonly":
        return frame
    out = bytearray(frame)
    for c in range(3):
        out[c::3] = frame[c::3].translate(RGB565_MASKS[c])
    return bytes(out)


def host_png(folder, n):
    return os.path.join(folder, "frame-%06d.png" % n)


def host_frames(args, folder):
    """The digests of a host run's frames, and the frame for each digest."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    r = subprocess.run([args.host, "--png", folder, "--frames", str(HOST_FRAMES)],
                       capture_output=True, timeout=600)
    check(r.returncode == 0, "the host run failed: %s" % r.stderr.decode(errors="replace"))
    check(len(os.listdir(folder)) >= HOST_FRAMES, "the host run wrote too few frames")
    digests = {}
    decode = ["ffmpeg", "-v", "error", "-start_number", "0",
              "-i", os.path.join(folder, "frame-%06d.png")]
    for n, frame in enumerate(rgb_frames(decode)):
        digests.setdefault(hashlib.sha256(reduced(frame, args.machine)).digest(), n)
    return digests


def difference(frame, folder, n, machine):
    """The pixels in which `frame` differs from host frame n, and their rows."""
    host = reduced(next(rgb_frames(["ffmpeg", "-v", "error", "-i", host_png(folder, n)])), machine)
    pixels = [i // 3 for i in range(0, FRAME_BYTES, 3) if frame[i:i + 3] != host[i:i + 3]]
    rows = sorted({p // WIDTH for p in pixels})
    return len(pixels), (rows[0], rows[-1]) if rows else None


def capture(args):
    s = dosbox.Session(args, "capture-%s-%d" % (args.machine, args.cycles), cycles=args.cycles,
                       machine=args.machine, sound=dosbox.ADLIB)
    s.start(["ECHO started > STARTED.TXT", "RETRACE > OUT.TXT"] + dosbox.return_code_lines(""))
    s.wait_for_file("STARTED.TXT", 30)
    time.sleep(LEAD_SECONDS)
    s.key("ctrl+alt+F5")
    video = s.wait_for_capture(".avi", 1, 30)[0]
    wanted = int(CAPTURE_SECONDS * FRAME_HZ)
    deadline = time.time() + 10 * CAPTURE_SECONDS
    while frames_written(video) < wanted:
        check(time.time() < deadline, "the capture holds %d frames after %d s"
              % (frames_written(video), 10 * CAPTURE_SECONDS))
        time.sleep(0.5)
    s.key("ctrl+alt+F5")
    # DOSBox writes the AVI's index when the capture stops.
    time.sleep(2.0)
    s.end_on_space()
    check(dosbox.returned_zero(s, ""), "the run did not return 0")
    videos = sorted(glob.glob(os.path.join(s.captures, "*.avi")))
    check(len(videos) == 1, "one capture expected, found %d" % len(videos))
    return s, videos[0]


def save_png(frame, path):
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
                    "-s", "%dx%d" % (WIDTH, HEIGHT), "-i", "-", path], input=frame, check=True)


# Unmatched frames described when --report is given.
SHOWN_DIFFERENCES = 5


def test(args):
    session, video = capture(args)
    host_folder = os.path.join(session.root, "host")
    digests = host_frames(args, host_folder)
    # Every frame as DOSBox stored it (none dropped or repeated), its palette
    # turned into RGB by ffmpeg and nothing scaled.
    decode = ["ffmpeg", "-v", "error", "-i", video, "-fps_mode", "passthrough"]
    frames = unmatched = 0
    first_unmatched = None
    last_matched = None
    shown = 0
    for doubled in rgb_frames(decode, 2 * WIDTH):
        frames += 1
        # DOSBox doubles every pixel across: each second column.
        frame = bytearray(FRAME_BYTES)
        for c in range(3):
            frame[c::3] = doubled[c::6]
            check(doubled[c::6] == doubled[3 + c::6], "frame %d: pixels not doubled across" % frames)
        frame = reduced(bytes(frame), args.machine)
        n = digests.get(hashlib.sha256(frame).digest())
        if n is not None:
            last_matched = n
            continue
        unmatched += 1
        if first_unmatched is None:
            first_unmatched = frames
            save_png(frame, os.path.join(session.root, "unmatched-%06d.png" % frames))
        if args.report and last_matched is not None and shown < SHOWN_DIFFERENCES:
            shown += 1
            pixels, rows = difference(frame, host_folder, last_matched + 1, args.machine)
            print("frame %d differs from host frame %d in %d pixels, rows %s"
                  % (frames, last_matched + 1, pixels, rows))
    print("%s, %d cycles: %d frames captured, %d match no host frame"
          % (args.machine, args.cycles, frames, unmatched))
    check(frames >= 40 * FRAME_HZ, "the capture holds %d frames, less than 40 s" % frames)
    if unmatched and not args.report:
        raise dosbox.Failure("%d of %d frames match no host frame; the first is frame %d (saved in %s)"
                             % (unmatched, frames, first_unmatched, session.root))


def options(parser):
    parser.add_argument("--machine", default="svga_s3", help="DOSBox's machine")
    parser.add_argument("--cycles", type=int, default=2200, help="DOSBox's fixed cycles")
    parser.add_argument("--report", action="store_true", help="count unmatched frames, do not fail")


if __name__ == "__main__":
    sys.exit(dosbox.main(test, options))
