"""No twitch at 386SX-16 speed: every frame DOSBox shows is a host frame.

RETRACE.EXE runs in DOSBox at cycles=fixed 2200 (about a 386SX-16) with an
AdLib card, and DOSBox's video capture (Ctrl-Alt-F5, a ZMBV AVI of every
frame it scans out) records at least 40 s of the intro, the heavy music rows
included.  A pass of the frame loop that misses its retrace shows as a frame
the host never makes (the logo at its next place while the colours and the
scroller are still the last frame's), so each captured frame, taken every
second column, must equal some frame of a host run of the same program,
colour for colour.  ffmpeg decodes both the AVI and the host's PNGs to RGB.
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

CYCLES = 2200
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
        digests.setdefault(hashlib.sha256(frame).digest(), n)
    return digests


def capture(args):
    s = dosbox.Session(args, "capture", cycles=CYCLES, sound=dosbox.ADLIB)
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


def test(args):
    session, video = capture(args)
    digests = host_frames(args, os.path.join(session.root, "host"))
    # Every frame as DOSBox stored it (none dropped or repeated), its palette
    # turned into RGB by ffmpeg and nothing scaled.
    decode = ["ffmpeg", "-v", "error", "-i", video, "-fps_mode", "passthrough"]
    frames = unmatched = 0
    first_unmatched = None
    for doubled in rgb_frames(decode, 2 * WIDTH):
        frames += 1
        # DOSBox doubles every pixel across: each second column.
        frame = bytearray(FRAME_BYTES)
        for c in range(3):
            frame[c::3] = doubled[c::6]
            check(doubled[c::6] == doubled[3 + c::6], "frame %d: pixels not doubled across" % frames)
        frame = bytes(frame)
        if hashlib.sha256(frame).digest() not in digests:
            unmatched += 1
            if first_unmatched is None:
                first_unmatched = frames
                save_png(frame, os.path.join(session.root, "unmatched-%06d.png" % frames))
    print("%d frames captured, %d match no host frame" % (frames, unmatched))
    check(frames >= 40 * FRAME_HZ, "the capture holds %d frames, less than 40 s" % frames)
    if unmatched:
        raise dosbox.Failure("%d of %d frames match no host frame; the first is frame %d (saved in %s)"
                             % (unmatched, frames, first_unmatched, session.root))


if __name__ == "__main__":
    sys.exit(dosbox.main(test))
