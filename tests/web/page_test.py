#!/usr/bin/python3
"""The page in headless Chromium: it opens from disk and from a static server,
starts on a gesture, ends on the space bar, honours its URL parameters, and
its frames and samples equal those of the native recorder built from the same
sources.

usage: page_test.py --page build/web/index.html --retrace build/retrace [unittest args]"""
import argparse
import base64
import functools
import http.server
import json
import os
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium import Browser  # noqa: E402
from wav_file import wav_data  # noqa: E402

PAGE = RETRACE = ARTEFACTS = None
SAMPLE_HZ = 49716


def file_url(query=""):
    return "file://" + PAGE + query


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def read_png(path):
    """(indices, palette) of an 8-bit indexed PNG, all five row filters."""
    data = read_bytes(path)
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, palette = 8, b"", b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert (depth, colour) == (8, 3), f"{path}: not 8-bit indexed"
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, rows, prev = zlib.decompress(idat), [], bytearray(width)
    for y in range(height):
        f, line = raw[y * (width + 1)], bytearray(raw[y * (width + 1) + 1:(y + 1) * (width + 1)])
        for x in range(width):
            a = line[x - 1] if x else 0
            b, c = prev[x], (prev[x - 1] if x else 0)
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return b"".join(rows), palette


def widened(dac):
    return bytes((v << 2) | (v >> 4) for v in dac)


class StaticServer:
    """The page's folder over HTTP on 127.0.0.1, on a free port."""

    def __init__(self):
        self.asked = []

    def __enter__(self):
        asked = self.asked

        class Quiet(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                asked.append(self.path)
                super().do_GET()

        handler = functools.partial(Quiet, directory=os.path.dirname(PAGE))
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        return f"http://127.0.0.1:{self.server.server_address[1]}/"

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()


def status(b):
    return b.evaluate("JSON.parse(JSON.stringify(window.retraceStatus))")


class Interactive(unittest.TestCase):
    """What a visitor does: open, start, watch, end, start again."""

    def start_and_watch(self, b, url):
        b.open(url)
        s = status(b)
        self.assertEqual(s["state"], "prompt")
        self.assertIn("Click or press a key to start", b.evaluate("document.getElementById('prompt').textContent"))
        self.assertTrue(b.evaluate("!document.getElementById('prompt').hidden"))
        time.sleep(0.3)
        self.assertEqual(status(b)["frames"], 0, "nothing runs before the gesture")
        b.click()
        b.wait_for("window.retraceStatus.shown > 5", what="frames on the canvas after the click")
        first = status(b)
        time.sleep(1.0)
        later = status(b)
        self.assertEqual(later["state"], "running")
        self.assertGreater(later["frames"], first["frames"] + 20, "frames advance")
        self.assertGreater(later["shown"], first["shown"] + 20, "frames are drawn")
        self.assertTrue(b.evaluate("document.getElementById('prompt').hidden"))

    def test_from_disk_starts_ends_on_space_and_starts_again(self):
        with Browser() as b:
            self.start_and_watch(b, file_url())
            time.sleep(2.0)
            shot = os.path.join(ARTEFACTS, "page.png")
            b.screenshot(shot)
            self.assertGreater(os.path.getsize(shot), 10000)
            # Some colour on the canvas (not a black or blank page).
            lit = b.evaluate("""(() => { const c = document.getElementById('picture');
                const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
                let n = 0; for (let i = 0; i < d.length; i += 4) if (d[i] | d[i+1] | d[i+2]) ++n;
                return n / (d.length / 4); })()""")
            self.assertGreater(lit, 0.05, "the canvas shows a picture")
            # Shown at 4:3; drawn into whole multiples of the frame, at least
            # as large as shown, so every source row and column is equally thick.
            shown_w, shown_h, dpr, store_w, store_h = b.evaluate("""(() => {
                const c = document.getElementById('picture'), r = c.getBoundingClientRect();
                return [r.width, r.height, devicePixelRatio, c.width, c.height]; })()""")
            self.assertAlmostEqual(shown_w / shown_h, 4 / 3, delta=0.01)
            self.assertEqual((store_w % 320, store_h % 400), (0, 0))
            self.assertGreaterEqual(store_w, shown_w * dpr)
            self.assertGreaterEqual(store_h, shown_h * dpr)

            b.key("Space", " ", 32)
            b.wait_for("window.retraceStatus.state === 'ended'", timeout=10, what="the end after the space bar")
            s = status(b)
            self.assertEqual(s["exitCode"], 0)
            self.assertIn("start again", b.evaluate("document.getElementById('prompt').textContent"))
            self.assertIn("brightness", b.evaluate("getComputedStyle(document.getElementById('picture')).filter"),
                          "the picture steps back behind the message")
            ended_at = s["frames"]
            time.sleep(0.3)
            self.assertEqual(status(b)["frames"], ended_at, "nothing runs after the end")

            b.click()
            b.wait_for("window.retraceStatus.state === 'running' && window.retraceStatus.shown > 5",
                       what="a second run")
            self.assertLess(status(b)["frames"], ended_at, "the second run starts from power-on")

    def test_from_a_static_server(self):
        server = StaticServer()
        with server as base, Browser() as b:
            self.start_and_watch(b, base + "index.html")
            # The page holds all it needs: the browser asked for nothing else
            # (an icon it has not got would be a request for /favicon.ico).
            self.assertEqual(server.asked, ["/index.html"])
            # The notice and the source it offers are served beside the page.
            for name in ("ADPLUG-NOTICE.txt", "adplug_2.3.3+dfsg.orig.tar.xz"):
                self.assertTrue(b.evaluate(f"fetch('{base}{name}').then(r => r.ok)"), name)

    def test_bad_address_parameters(self):
        cases = [
            # (URL parameters, what the page says instead of starting)
            ("?capture=100000000", 'asks for "capture", which this page does not know'),
            ("?abc", 'asks for "abc"'),
            ("?test-capture=100000000", "test-capture=100000000; it takes a number of frames from 1 to 20000"),
            ("?test-capture=-5", "test-capture=-5; it takes a number of frames from 1 to 20000"),
            ("?test-capture=abc", "test-capture=abc;"),
            ("?test-capture=20&test-seconds=1e12", "test-seconds=1e12; it takes a number of seconds above 0"),
            ("?test-capture=20&test-at=5,21", "test-at=5,21; it takes frame numbers from 1 to 20"),
            ("?test-seconds=2", "test-seconds without test-capture"),
        ]
        with Browser() as b:
            for query, said in cases:
                with self.subTest(query=query):
                    b.open(file_url(query))
                    b.wait_for("window.retraceStatus.state === 'fault'", what="the refusal")
                    self.assertIn(said, b.evaluate("document.getElementById('prompt').textContent"))
                    self.assertEqual(status(b)["frames"], 0, "nothing is run")

    def test_command_tail(self):
        cases = [
            # (URL parameters, state after the gesture, what the page shows)
            ("?tail=/ni&nosound", "ended", "Intro skipped"),
            # A blank and 125 bytes: the longest tail DOS has room for.
            ("?tail=" + "x" * 125, None, None),
            ("?tail=" + "x" * 126, "fault", "the command tail is 127 bytes long; DOS takes at most 126"),
        ]
        with Browser() as b:
            for query, state, shown in cases:
                with self.subTest(query=query[:20]):
                    b.open(file_url(query))
                    b.key("Enter", "Enter", 13)
                    if state is None:
                        b.wait_for("window.retraceStatus.frames > 20", what="a run")
                        continue
                    b.wait_for(f"window.retraceStatus.state === '{state}'", what=state)
                    s = status(b)
                    self.assertEqual(s["frames"], 0, "nothing is scanned out")
                    text = b.evaluate("document.getElementById('text').textContent + "
                                      "document.getElementById('prompt').textContent")
                    self.assertIn(shown, text)
                    if state == "ended":
                        self.assertEqual(s["exitCode"], 0)

    def test_licence_notice_is_on_the_page(self):
        with Browser() as b:
            b.open(file_url())
            footer = b.evaluate("document.querySelector('footer').textContent")
            self.assertIn("Lesser General Public License 2.1", footer)
            self.assertTrue(b.evaluate("!!document.querySelector('footer a[href$=\"orig.tar.xz\"]')"))
        for name in ("ADPLUG-NOTICE.txt", "adplug_2.3.3+dfsg.orig.tar.xz"):
            self.assertTrue(os.path.isfile(os.path.join(os.path.dirname(PAGE), name)), name)


def started(b, query=""):
    """The page from disk, started with a click, a few frames on the canvas."""
    b.open(file_url(query))
    b.click()
    b.wait_for("window.retraceStatus.shown > 5", what="frames on the canvas after the click")


def sample(b):
    """The page's clock (s) and its frame counters, read at one moment."""
    now, s = b.evaluate("[performance.now() / 1000, JSON.parse(JSON.stringify(window.retraceStatus))]")
    return now, s


def set_hidden(b, hidden):
    """What the page sees when its tab goes to the background and back."""
    b.evaluate(f"""(() => {{
        Object.defineProperty(document, 'hidden', {{ configurable: true, get: () => {str(hidden).lower()} }});
        Object.defineProperty(document, 'visibilityState', {{ configurable: true,
            get: () => '{"hidden" if hidden else "visible"}' }});
        document.dispatchEvent(new Event('visibilitychange')); }})()""")


# The display's refresh, by the rate its animation frames come at.
DISPLAY_RATE = """window.requestAnimationFrame = (callback) =>
    setTimeout(() => callback(performance.now()), 1000 / %s);"""
FRAME_HZ = 25175000 / (800 * 449)
# Every piece of sound the page starts: [when, sample frames, rate, the context's time then].
RECORD_SOUND = """(() => {
    const starts = window.soundStarts = [], start = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function (when, ...rest) {
        starts.push([when, this.buffer.length, this.buffer.sampleRate, this.context.currentTime]);
        return start.call(this, when, ...rest);
    }; })();"""


class Pacing(unittest.TestCase):
    """The intro's speed is its own on every display, and a hidden tab stops it."""

    def test_frame_rate_on_any_display(self):
        cases = [
            # (display refreshes a second (None: the browser's own), sound)
            (None, True),
            (144, True),
            (50, False),
        ]
        for display, sound in cases:
            with self.subTest(display=display, sound=sound), Browser() as b:
                if display:
                    b.call("Page.addScriptToEvaluateOnNewDocument", source=DISPLAY_RATE % display)
                started(b, "" if sound else "?nosound")
                self.assertEqual(b.evaluate("window.retraceStatus.sound"), "running" if sound else "none")
                t0, s0 = sample(b)
                time.sleep(2.5)
                t1, s1 = sample(b)
                seconds = t1 - t0
                shown = s1["shown"] - s0["shown"]
                draws = s1["draws"] - s0["draws"]
                refresh = display or b.evaluate(
                    "new Promise((done) => { let n = 0; const t = performance.now(); const f = () => "
                    "++n < 30 ? requestAnimationFrame(f) : done(30000 / (performance.now() - t)); "
                    "requestAnimationFrame(f); })")
                # Never slowed, never hurried: the shown frame follows the clock.
                self.assertAlmostEqual(shown / seconds / FRAME_HZ, 1.0, delta=0.05,
                                       msg=f"{shown} frames in {seconds:.2f} s")
                # At most one draw a refresh and one a frame: a frame late for
                # its refresh is dropped, none is drawn twice.
                most = min(refresh, FRAME_HZ) * seconds
                self.assertLessEqual(draws, most * 1.05 + 2)
                self.assertGreater(draws, most * 0.8)

    def test_sound_joins_without_gaps_and_keeps_with_the_picture(self):
        with Browser() as b:
            b.call("Page.addScriptToEvaluateOnNewDocument", source=RECORD_SOUND)
            started(b)
            time.sleep(2.5)
            starts = b.evaluate("window.soundStarts")
            s = status(b)
            self.assertGreater(len(starts), 20)
            self.assertEqual({rate for _, _, rate, _ in starts}, {SAMPLE_HZ}, "at the card's rate")
            # Each piece begins where the one before it ends, to the sample.
            for (when, length, rate, _), (next_when, *_) in zip(starts, starts[1:]):
                self.assertAlmostEqual(next_when, when + length / rate, delta=0.5 / SAMPLE_HZ)
            # Scheduled ahead of the output, but not by more than about 100 ms.
            ahead = [when - now for when, _, _, now in starts[5:]]
            self.assertGreater(min(ahead), 0)
            self.assertLess(max(ahead), 0.12)
            # The frame on the canvas is the one whose sound is being heard.
            self.assertGreaterEqual(s["heard"], s["shownTime"])
            self.assertLess(s["heard"] - s["shownTime"], 0.05)

    def test_hidden_tab_pauses_picture_and_sound(self):
        for sound in (True, False):
            with self.subTest(sound=sound), Browser() as b:
                started(b, "" if sound else "?nosound")
                set_hidden(b, True)
                if sound:
                    b.wait_for("window.retraceStatus.sound === 'suspended'", what="the sound to pause")
                _, before = sample(b)
                time.sleep(1.0)
                _, during = sample(b)
                self.assertEqual((during["frames"], during["shown"]), (before["frames"], before["shown"]))
                set_hidden(b, False)
                if sound:
                    b.wait_for("window.retraceStatus.sound === 'running'", what="the sound to go on")
                t0, s0 = sample(b)
                time.sleep(1.0)
                t1, s1 = sample(b)
                # It goes on where it stopped, without catching up the time away.
                self.assertLess(s0["shown"] - during["shown"], 15)
                self.assertAlmostEqual((s1["shown"] - s0["shown"]) / (t1 - t0) / FRAME_HZ, 1.0, delta=0.1)
                self.assertEqual(s1["state"], "running")


class Fullscreen(unittest.TestCase):
    """The button, F11 and a double-click each put the picture on the whole screen."""

    def test_each_way_in_and_out(self):
        with Browser() as b:
            started(b)

            def button():
                x, y = b.evaluate("""(() => { const r = document.getElementById('fullscreen')
                    .getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()""")
                b.click(x, y)

            def double_click():
                x, y = b.evaluate("[innerWidth / 2, innerHeight / 2]")
                for count in (1, 2):
                    for kind in ("mousePressed", "mouseReleased"):
                        b.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=count)

            def f11():
                b.key("F11", "F11", 122)

            for name, way in (("button", button), ("F11", f11), ("double-click", double_click)):
                with self.subTest(way=name):
                    way()
                    b.wait_for("document.fullscreenElement && document.fullscreenElement.id === 'screen'",
                               timeout=5, what=f"fullscreen by the {name}")
                    b.wait_for("""(() => { const r = document.getElementById('picture').getBoundingClientRect();
                        return Math.abs(r.width / r.height - 4 / 3) < 0.01 &&
                               (Math.abs(r.width - innerWidth) < 2 || Math.abs(r.height - innerHeight) < 2); })()""",
                               timeout=5, what="the picture filling the screen at 4:3")
                    (double_click if name == "double-click" else f11)()
                    b.wait_for("!document.fullscreenElement", timeout=5, what=f"leaving fullscreen after the {name}")
            self.assertEqual(status(b)["state"], "running", "none of it stopped or restarted the run")


# A phone: 390 x 844 CSS pixels, touch only.
PHONE = {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True}


def as_phone(b):
    b.call("Emulation.setDeviceMetricsOverride", **PHONE)
    b.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)


def tap(b):
    """One finger down and up in the middle of the viewport."""
    x, y = b.evaluate("[innerWidth / 2, innerHeight / 2]")
    b.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
    b.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])


def message(b):
    return b.evaluate("document.getElementById('message').textContent")


def frame_rate(b, seconds=1.0):
    """Frames drawn a second, and the status at the end."""
    t0, s0 = sample(b)
    time.sleep(seconds)
    t1, s1 = sample(b)
    return (s1["shown"] - s0["shown"]) / (t1 - t0), s1


class FirstGesture(unittest.TestCase):
    """On a phone, without the browser's autoplay flag (these browsers have
    none): the first tap, click or key starts picture and sound."""

    def test_each_gesture_starts_picture_and_sound(self):
        ways = [("tap", tap), ("click", lambda b: b.click()), ("key", lambda b: b.key("Enter", "Enter", 13))]
        for name, way in ways:
            with self.subTest(way=name), Browser() as b:
                as_phone(b)
                b.open(file_url())
                self.assertIn("Tap to start", message(b), "a touch screen is tapped")
                way(b)
                b.wait_for("window.retraceStatus.shown > 5", what=f"frames on the canvas after the {name}")
                rate, s = frame_rate(b)
                self.assertEqual((s["state"], s["sound"], s["clock"]), ("running", "running", "sound"))
                self.assertAlmostEqual(rate / FRAME_HZ, 1.0, delta=0.1)

    def test_sound_held_back_paces_by_time_says_so_and_joins_later(self):
        # A browser that keeps the sound suspended until window.allowSound.
        held_back = """(() => { const Real = window.AudioContext;
            window.AudioContext = function (o) { const c = new Real(o); c.suspend();
                const resume = c.resume.bind(c);
                c.resume = () => window.allowSound ? resume() : Promise.resolve(); return c; }; })();"""
        with Browser() as b:
            b.call("Page.addScriptToEvaluateOnNewDocument", source=held_back)
            as_phone(b)
            b.open(file_url())
            tap(b)
            b.wait_for("window.retraceStatus.clock === 'time'", timeout=5, what="pacing by the page's clock")
            b.wait_for("window.retraceStatus.shown > 5", what="frames on the canvas without sound")
            rate, s = frame_rate(b)
            self.assertEqual(s["sound"], "suspended")
            self.assertAlmostEqual(rate / FRAME_HZ, 1.0, delta=0.1)
            self.assertIn("No sound", b.evaluate("document.getElementById('notice').textContent"))
            self.assertTrue(b.evaluate("!document.getElementById('notice').hidden"))
            # A later tap may let it run: the sound takes over the pacing where
            # the machine is, and the picture goes on at its speed, never back.
            b.evaluate("window.allowSound = true")
            tap(b)
            b.wait_for("window.retraceStatus.clock === 'sound'", timeout=5, what="the sound to take over")
            _, before = sample(b)
            rate, s = frame_rate(b)
            self.assertEqual(s["sound"], "running")
            self.assertAlmostEqual(rate / FRAME_HZ, 1.0, delta=0.1)
            self.assertGreaterEqual(s["shown"], before["shown"])
            self.assertLess(s["heard"] - s["shownTime"], 0.05, "picture and sound together")


# The canvas as 320 x 400 RGB, base64: the middle of each enlarged source pixel.
CANVAS_RGB_JS = """(() => {
    const c = document.getElementById('picture'), kx = c.width / 320, ky = c.height / 400;
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const out = new Uint8Array(320 * 400 * 3);
    for (let y = 0; y < 400; ++y) for (let x = 0; x < 320; ++x) {
        const i = 4 * ((Math.floor(y * ky + ky / 2)) * c.width + Math.floor(x * kx + kx / 2));
        out.set(d.subarray(i, i + 3), 3 * (y * 320 + x));
    }
    let s = ''; for (let i = 0; i < out.length; i += 0x8000) s += String.fromCharCode.apply(null, out.subarray(i, i + 0x8000));
    return btoa(s); })()"""


def canvas_rgb(b):
    """The canvas as 320 x 400 RGB."""
    return base64.b64decode(b.evaluate(CANVAS_RGB_JS))


def shown_frame(b):
    """The number of the frame on the canvas and the canvas as 320 x 400 RGB, read at one moment."""
    shown, rgb = b.evaluate(f"[window.retraceStatus.shown, {CANVAS_RGB_JS}]")
    return shown, base64.b64decode(rgb)


def frame_rgb(png):
    """A native frame's PNG as 320 x 400 RGB."""
    indices, palette = read_png(png)
    return b"".join(palette[3 * i:3 * i + 3] for i in indices)


class FirstLook(unittest.TestCase):
    """Before the start: what this is, and a frame of the intro behind the prompt."""

    def test_title_and_a_real_frame_before_the_start(self):
        with tempfile.TemporaryDirectory() as tmp:
            for device in ("desktop", "phone"):
                with self.subTest(device=device), Browser() as b:
                    if device == "phone":
                        as_phone(b)
                    b.open(file_url())
                    self.assertEqual(b.evaluate("document.querySelector('header h1').textContent"), "retrace")
                    tagline = b.evaluate("document.querySelector('header p').textContent")
                    for words in ("DOS intro", "386", "VGA", "emulated PC"):
                        self.assertIn(words, tagline)
                    self.assertTrue(b.evaluate("document.querySelector('link[rel=icon]').href.startsWith('data:image/png')"))
                    b.wait_for("document.getElementById('poster').complete", what="the still frame")
                    # The frame it shows is the native build's, pixel for pixel.
                    n = int(b.evaluate("document.getElementById('poster').dataset.frame"))
                    if not os.path.exists(f"{tmp}/png"):
                        subprocess.run([RETRACE, "--frames", str(n), "--png", tmp + "/png"], check=True,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    indices, palette = read_png(f"{tmp}/png/frame-{n:06d}.png")
                    want = b"".join(palette[3 * i:3 * i + 3] for i in indices)
                    self.assertEqual(canvas_rgb(b), want, f"frame {n} on the canvas")
                    self.assertIn("brightness", b.evaluate("getComputedStyle(document.getElementById('picture')).filter"),
                                  "dimmed behind the prompt")
                    # The picture and the prompt fill the first screen; the
                    # licence lies below it, reached by the header's link.
                    top, bottom, height = b.evaluate("""[document.querySelector('footer').getBoundingClientRect().top,
                        document.getElementById('picture').getBoundingClientRect().bottom, innerHeight]""")
                    self.assertGreaterEqual(top, height)
                    self.assertLessEqual(bottom, height)
                    self.assertEqual(b.evaluate("document.querySelector('header a').getAttribute('href')"), "#licence")


class Controls(unittest.TestCase):
    """The native window's keys on the page, and a bar of buttons for them."""

    def press_button(self, b, name):
        x, y = b.evaluate(f"""(() => {{ const r = document.getElementById('{name}').getBoundingClientRect();
            return [r.x + r.width / 2, r.y + r.height / 2]; }})()""")
        b.click(x, y)

    def test_pause_by_key_and_by_button(self):
        ways = [("P", lambda b: b.key("KeyP", "p", 80)), ("Pause", lambda b: b.key("Pause", "Pause", 19)),
                ("button", lambda b: self.press_button(b, "pause"))]
        with Browser() as b:
            started(b)
            for name, press in ways:
                with self.subTest(way=name):
                    press(b)
                    b.wait_for("window.retraceStatus.sound === 'suspended'", timeout=5, what="the sound to pause")
                    _, before = sample(b)
                    time.sleep(0.5)
                    _, during = sample(b)
                    self.assertEqual((during["frames"], during["shown"]), (before["frames"], before["shown"]))
                    press(b)
                    b.wait_for("window.retraceStatus.sound === 'running'", timeout=5, what="the sound to go on")
                    rate, s = frame_rate(b)
                    self.assertAlmostEqual(rate / FRAME_HZ, 1.0, delta=0.1)
                    self.assertEqual(s["state"], "running")

    def test_volume_and_mute(self):
        # The level reaching the speakers: the gain every piece of sound passes.
        gain = """(() => { const real = AudioNode.prototype.connect; window.soundGains = [];
            AudioNode.prototype.connect = function (to, ...rest) {
                if (this instanceof AudioBufferSourceNode && to instanceof GainNode) window.soundGains.push(to);
                return real.call(this, to, ...rest); }; })()"""
        steps = [
            # (key: code, key, virtual key code), the level after it
            (("Minus", "-", 189), 0.9),
            (("Minus", "-", 189), 0.8),
            (("KeyM", "m", 77), 0.0),
            (("KeyM", "m", 77), 0.8),
            (("Equal", "=", 187), 0.9),
            (("NumpadSubtract", "-", 109), 0.8),
            (("KeyM", "m", 77), 0.0),
            (("NumpadAdd", "+", 107), 0.9),  # a step up also unmutes, as in the window
        ]
        with Browser() as b:
            b.call("Page.addScriptToEvaluateOnNewDocument", source=gain)
            started(b)
            for key, level in steps:
                b.key(*key)
                got = b.evaluate("(() => { const g = window.soundGains.at(-1); return g.gain.value; })()")
                self.assertAlmostEqual(got, level, places=5, msg=f"after {key[0]}")
            self.assertEqual(status(b)["state"], "running", "none of them reached the program")
            # The intro's own keys still go to it: Esc and Enter leave it
            # running, the space bar ends it.
            b.key("Escape", "Escape", 27)
            b.key("Enter", "Enter", 13)
            time.sleep(0.5)
            self.assertEqual(status(b)["state"], "running")
            b.key("Space", " ", 32)
            b.wait_for("window.retraceStatus.state === 'ended'", timeout=10, what="the end after the space bar")

    def test_bar_hides_while_running_and_comes_back(self):
        with Browser() as b:
            started(b)
            b.wait_for("document.body.dataset.controls === 'hidden'", timeout=6, what="the bar to hide")
            b.wait_for("getComputedStyle(document.getElementById('controls')).opacity === '0'", timeout=2,
                       what="the bar out of sight")
            x, y = b.evaluate("[innerWidth / 3, innerHeight / 3]")
            b.call("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y)
            b.wait_for("document.body.dataset.controls === 'shown'", timeout=2, what="the bar back")
            # The end button is the space bar for a visitor without keys.
            self.press_button(b, "end")
            b.wait_for("window.retraceStatus.state === 'ended'", timeout=10, what="the end by the button")
            self.assertEqual(status(b)["exitCode"], 0)


class SameAsNative(unittest.TestCase):
    """The test hook's frames and samples against `retrace --frames N --png --wav`."""

    CASES = [
        # (frames, frames to compare, seconds of sound, sound card)
        (420, [1, 2, 150, 300, 419, 420], 3.0, True),
        (200, [1, 100, 200], 1.0, False),
    ]

    def test_frames_and_samples_equal_the_native_recorder(self):
        with Browser() as b:
            for frames, picked, seconds, sound in self.CASES:
                with self.subTest(frames=frames, sound=sound), tempfile.TemporaryDirectory() as tmp:
                    native = [RETRACE, "--frames", str(frames), "--png", tmp + "/png", "--wav", tmp + "/a.wav"]
                    if not sound:
                        native.append("--no-sound")
                    subprocess.run(native, check=True, stdout=subprocess.DEVNULL)
                    query = f"?test-capture={frames}&test-at={','.join(map(str, picked))}&test-seconds={seconds}"
                    b.open(file_url(query + ("" if sound else "&nosound")))
                    b.wait_for("window.retraceStatus.state === 'captured'", timeout=120, what="the capture")
                    got = b.evaluate("window.retraceCapture")
                    self.assertEqual(got["exitCode"], 0, got["fault"])
                    native_frames = sorted(os.listdir(tmp + "/png"))
                    self.assertEqual(got["frames"], len(native_frames))
                    for n in picked:
                        indices, palette = read_png(f"{tmp}/png/frame-{n:06d}.png")
                        page = got["picked"][str(n)]
                        self.assertEqual(base64.b64decode(page["pixels"]), indices, f"indices of frame {n}")
                        self.assertEqual(widened(base64.b64decode(page["dac"])), palette, f"DAC of frame {n}")
                    wav = wav_data(tmp + "/a.wav")
                    self.assertEqual(got["soundFrames"] * 4, len(wav), "as many samples")
                    samples = base64.b64decode(got["samples"])
                    self.assertEqual(len(samples), min(len(wav), int(seconds * SAMPLE_HZ) * 4))
                    self.assertEqual(samples, wav[:len(samples)], "the first seconds of sound")


class WrittenPage(unittest.TestCase):
    """retrace --assets SET --write-page: the page carries the test set
    (tests/maker/set), its frames and samples are the native run's with the
    same set, and its maker's RETRACE.EXE is --write-exe's with the set."""
    SET = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "maker", "set")
    FRAMES, PICKED, SECONDS = 1200, [1, 300, 700, 1199], 2.0

    def test_frames_and_samples_equal_the_native_run_with_the_same_assets(self):
        with Browser() as b, tempfile.TemporaryDirectory() as tmp:
            page = tmp + "/page.html"
            subprocess.run([RETRACE, "--assets", self.SET, "--write-page", page], check=True,
                           env=dict(os.environ, RETRACE_PAGE=PAGE))
            subprocess.run([RETRACE, "--assets", self.SET, "--frames", str(self.FRAMES), "--png", tmp + "/png",
                            "--wav", tmp + "/a.wav"], check=True, stdout=subprocess.DEVNULL)
            subprocess.run([RETRACE, "--frames", str(self.FRAMES), "--png", tmp + "/built-in", "--no-sound"],
                           check=True, stdout=subprocess.DEVNULL)
            query = f"?test-capture={self.FRAMES}&test-at={','.join(map(str, self.PICKED))}&test-seconds={self.SECONDS}"
            b.open("file://" + page + query)
            b.wait_for("window.retraceStatus.state === 'captured'", timeout=120, what="the capture")
            got = b.evaluate("window.retraceCapture")
            self.assertEqual(got["exitCode"], 0, got["fault"])
            for n in self.PICKED:
                indices, palette = read_png(f"{tmp}/png/frame-{n:06d}.png")
                shown = got["picked"][str(n)]
                self.assertEqual(base64.b64decode(shown["pixels"]), indices, f"indices of frame {n}")
                self.assertEqual(widened(base64.b64decode(shown["dac"])), palette, f"DAC of frame {n}")
            last = self.PICKED[-1]
            self.assertNotEqual(read_png(f"{tmp}/built-in/frame-{last:06d}.png")[0],
                                base64.b64decode(got["picked"][str(last)]["pixels"]), "the set shows")
            wav = wav_data(tmp + "/a.wav")
            samples = base64.b64decode(got["samples"])
            self.assertEqual(samples, wav[:len(samples)], "the first seconds of the set's tune")
            # The first look is drawn with the set, too, and the maker offers
            # the set's own texts.
            b.open("file://" + page)
            b.wait_for("document.getElementById('maker-pages') && document.getElementById('maker-pages').value",
                       what="the maker's panel")
            for box, name in (("maker-pages", "pages_source.txt"), ("maker-scroll", "scroll.txt")):
                self.assertEqual(b.evaluate(f"document.getElementById('{box}').value"),
                                 read_bytes(os.path.join(self.SET, name)).decode("ascii"), name)
            # Its RETRACE.EXE carries the whole set, the files the panel does
            # not edit (the emblem, the colours, the tune) too.
            subprocess.run([RETRACE, "--assets", self.SET, "--write-exe", tmp + "/RETRACE.EXE"], check=True)
            self.assertEqual(base64.b64decode(b.evaluate("window.retraceMaker.exeBase64()")),
                             read_bytes(tmp + "/RETRACE.EXE"), "the panel's RETRACE.EXE")
            b.wait_for("document.getElementById('poster').complete", what="the still frame")
            n = int(b.evaluate("document.getElementById('poster').dataset.frame"))
            indices, palette = read_png(f"{tmp}/png/frame-{n:06d}.png")
            self.assertEqual(canvas_rgb(b), b"".join(palette[3 * i:3 * i + 3] for i in indices),
                             f"frame {n} of the set behind the prompt")


class Maker(unittest.TestCase):
    """The maker's panel: a bad code in the scroll text shows the checker's
    message at its place; a good text restarts the running intro with it,
    frame for frame the native run with the same file; the RETRACE.EXE it
    downloads is the one --write-exe writes, and the page it downloads plays
    the text, its first look drawn with it."""

    def type_scroll(self, b, text, cursor=0):
        b.evaluate(f"""(() => {{ const t = document.getElementById('maker-scroll');
            t.value = {json.dumps(text)}; t.setSelectionRange({cursor}, {cursor});
            t.dispatchEvent(new Event('input')); }})()""")

    def test_typed_text_is_checked_played_and_written(self):
        text = read_bytes(os.path.join(WrittenPage.SET, "scroll.txt")).decode("ascii")
        with Browser() as b, tempfile.TemporaryDirectory() as tmp:
            os.makedirs(tmp + "/set")
            with open(tmp + "/set/scroll.txt", "w") as f:
                f.write(text)
            subprocess.run([RETRACE, "--assets", tmp + "/set", "--frames", "700", "--png", tmp + "/png",
                            "--no-sound"], check=True, stdout=subprocess.DEVNULL)
            subprocess.run([RETRACE, "--assets", tmp + "/set", "--write-exe", tmp + "/RETRACE.EXE"], check=True)
            started(b)
            b.wait_for("document.getElementById('maker-scroll') && document.getElementById('maker-scroll').value",
                       what="the maker's panel")
            b.evaluate("document.getElementById('maker-toggle').click()")
            self.type_scroll(b, "hello C9 there Z")
            b.wait_for("document.getElementById('maker-scroll-messages').textContent.startsWith('1:8: C takes a colour set 0-5')",
                       what="the message of the bad code, at its line and column")
            self.assertEqual(b.evaluate("document.querySelector('#maker-scroll-messages li').className"), "error")
            self.assertGreater(b.evaluate("window.retraceStatus.shown"), 5, "a bad text does not restart the intro")
            self.type_scroll(b, text)
            b.wait_for("document.getElementById('maker-scroll-messages').textContent === ''", what="no message")
            b.wait_for("window.retraceStatus.shown < 30", what="the restart")
            b.wait_for("window.retraceStatus.shown > 400", timeout=60, what="frames of the new text")
            shown, rgb = shown_frame(b)
            self.assertLessEqual(shown, 700)
            self.assertEqual(rgb, frame_rgb(f"{tmp}/png/frame-{shown:06d}.png"), f"frame {shown} of the restarted intro")
            exe = b.evaluate("window.retraceMaker.exeBase64()")
            self.assertEqual(base64.b64decode(exe), read_bytes(tmp + "/RETRACE.EXE"), "the downloaded RETRACE.EXE")
            # What goes with it: the files its footer links, as --write-page
            # puts them beside a page.
            self.assertEqual(b.evaluate("window.retraceMaker.publishNote()"),
                             "Publish it with adplug_2.3.3+dfsg.orig.tar.xz and ADPLUG-NOTICE.txt beside it, "
                             "as its footer offers them (they are beside this page).")
            page = tmp + "/made.html"
            with open(page, "w", encoding="utf-8") as f:
                f.write(b.evaluate("window.retraceMaker.page()"))
            with Browser() as b2:
                b2.open("file://" + page + "?test-capture=600&test-at=600")
                b2.wait_for("window.retraceStatus.state === 'captured'", timeout=120, what="the capture")
                got = b2.evaluate("window.retraceCapture")
                self.assertEqual(got["exitCode"], 0, got["fault"])
                self.assertEqual(base64.b64decode(got["picked"]["600"]["pixels"]),
                                 read_png(f"{tmp}/png/frame-000600.png")[0], "frame 600 of the downloaded page")
                # Its first look is its own: the frame of the native run with
                # the typed text, not the built-in one the panel's page showed.
                b2.open("file://" + page)
                b2.wait_for("document.getElementById('poster').complete", what="the still frame")
                n = int(b2.evaluate("document.getElementById('poster').dataset.frame"))
                indices, palette = read_png(f"{tmp}/png/frame-{n:06d}.png")
                self.assertEqual(canvas_rgb(b2), b"".join(palette[3 * i:3 * i + 3] for i in indices),
                                 f"frame {n} of the typed text behind the prompt")
                subprocess.run([RETRACE, "--frames", str(n), "--png", tmp + "/built-in", "--no-sound"], check=True,
                               stdout=subprocess.DEVNULL)
                self.assertNotEqual(read_png(f"{tmp}/built-in/frame-{n:06d}.png")[0], indices, "the text shows")


    def test_readability_warnings_are_the_native_checkers_and_do_not_stop_the_restart(self):
        # Blanks after "hello" and the alphabet in the set that hides the
        # text: two long stretches without anything readable, and a sentence
        # too slow to follow.
        text = "hello" + " " * 40 + "\nthere C5abcdefghijklmnopqrstuvwxyzC2 hello again. Z"
        with Browser() as b, tempfile.TemporaryDirectory() as tmp:
            os.makedirs(tmp + "/set")
            with open(tmp + "/set/scroll.txt", "w") as f:
                f.write(text)
            native = subprocess.run([RETRACE, "--assets", tmp + "/set", "--write-exe", tmp + "/RETRACE.EXE"],
                                    check=True, capture_output=True, text=True).stderr.splitlines()
            prefix = tmp + "/set/scroll.txt:"
            self.assertGreaterEqual(len(native), 3, native)
            self.assertTrue(all(line.startswith(prefix) and ": warning: " in line for line in native), native)
            started(b)
            b.wait_for("document.getElementById('maker-scroll') && document.getElementById('maker-scroll').value",
                       what="the maker's panel")
            b.evaluate("document.getElementById('maker-toggle').click()")
            # The built-in text reads well: once its check is over, no message.
            b.evaluate("window.retraceMaker.check('scroll')")
            b.wait_for("window.retraceMaker.readabilityTime().done", what="the built-in text's readability check")
            self.assertEqual(b.evaluate("document.getElementById('maker-scroll-messages').textContent"), "")
            built_in = b.evaluate("window.retraceMaker.readabilityTime()")
            print(f"\nthe built-in text's readability check in the page: {built_in['busyMs']:.0f} ms "
                  f"in {built_in['slices']} slices, the longest {built_in['longestMs']:.1f} ms", file=sys.stderr)
            self.type_scroll(b, text)
            b.wait_for("window.retraceStatus.shown < 30", what="the restart, warnings or not")
            b.wait_for("document.querySelectorAll('#maker-scroll-messages li').length > 0", what="the warnings")
            shown = b.evaluate("""Array.from(document.querySelectorAll('#maker-scroll-messages li'),
                                  (li) => [li.className, li.textContent])""")
            self.assertEqual(shown, [["warning", line[len(prefix):]] for line in native])
            self.assertTrue(shown[0][1].startswith("1:26: warning: nothing readable"), shown[0][1])
            b.wait_for("window.retraceStatus.shown > 60", what="the intro running on with the text")


    def test_the_open_panel_leaves_the_picture_and_the_controls_free_on_a_phone_and_a_desktop(self):
        # A text box a phone's thumb can work in: some 35 characters of its
        # 13 px monospace, where a side panel of 45 % of a phone is 20.
        readable = 280
        rects = """JSON.parse(JSON.stringify(Object.fromEntries(
            ['maker', 'maker-scroll', 'maker-pages', 'maker-toggle', 'controls', 'picture']
                .map((id) => [id, document.getElementById(id).getBoundingClientRect()])
                .concat([['licence', document.querySelector('header a').getBoundingClientRect()],
                         ['view', {left: 0, top: 0, right: innerWidth, bottom: innerHeight}]]))))"""

        def overlap(a, b):
            return a["left"] < b["right"] and b["left"] < a["right"] and a["top"] < b["bottom"] and b["top"] < a["bottom"]

        def inside(a, b):
            return a["left"] >= b["left"] and a["top"] >= b["top"] and a["right"] <= b["right"] and a["bottom"] <= b["bottom"]

        for device in ("desktop", "phone"):
            with self.subTest(device=device), Browser() as b:
                if device == "phone":
                    as_phone(b)
                started(b)
                b.wait_for("!!document.getElementById('maker-toggle')", what="the maker's button")
                b.evaluate("document.getElementById('maker-toggle').click()")
                b.evaluate("document.body.dataset.controls = 'shown'")
                # The picture makes room for the panel (its layout follows its box).
                b.wait_for("""(() => { const p = document.getElementById('picture').getBoundingClientRect(),
                    m = document.getElementById('maker').getBoundingClientRect();
                    return p.right <= m.left + 0.5 || p.bottom <= m.top + 0.5; })()""",
                           timeout=5, what="the picture beside or above the panel")
                r = b.evaluate(rects)
                b.screenshot(os.path.join(ARTEFACTS, f"maker-{device}.png"))
                for box in ("maker-scroll", "maker-pages"):
                    self.assertGreaterEqual(r[box]["width"], readable, f"{box}'s width")
                for other in ("controls", "licence"):
                    self.assertFalse(overlap(r["maker-toggle"], r[other]), f"the button over the {other}")
                for other in ("controls", "picture"):
                    self.assertFalse(overlap(r["maker"], r[other]), f"the panel over the {other}")
                for seen in ("picture", "controls", "maker-toggle"):
                    self.assertTrue(inside(r[seen], r["view"]), f"the {seen} on the screen")
                self.assertGreaterEqual(r["picture"]["width"], 0.5 * r["view"]["right"], "a picture to watch")
                self.assertAlmostEqual(r["picture"]["width"] / r["picture"]["height"], 4 / 3, delta=0.01)
                # Closed, it gives the room back.
                b.evaluate("document.getElementById('maker-toggle').click()")
                b.wait_for("document.getElementById('picture').getBoundingClientRect().width > %f" % r["picture"]["width"]
                           if device == "desktop" else
                           "document.getElementById('picture').getBoundingClientRect().bottom > %f" % r["picture"]["bottom"],
                           timeout=5, what="the picture back in its place")

    def test_restart_from_the_cursor_has_the_speed_and_colours_the_codes_before_it_set(self):
        text = "hello S3C0fast purple letters, and then more words. Z"
        cursor = text.index("and")
        # The intro from "and" on, as the text would show it there: fast, in
        # colour set 0. The same text without the codes is the scroller's
        # start-up state, slow and in set 2.
        carried = "C0S3and then more words. hello S3C0fast purple letters, Z"
        start_up = "and then more words. hello S3C0fast purple letters, Z"
        with Browser() as b, tempfile.TemporaryDirectory() as tmp:
            for name, played in (("carried", carried), ("start-up", start_up)):
                os.makedirs(f"{tmp}/{name}")
                with open(f"{tmp}/{name}/scroll.txt", "w") as f:
                    f.write(played)
                subprocess.run([RETRACE, "--assets", f"{tmp}/{name}", "--frames", "700", "--png",
                                f"{tmp}/{name}/png", "--no-sound"], check=True, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
            started(b)
            b.wait_for("document.getElementById('maker-scroll') && document.getElementById('maker-scroll').value",
                       what="the maker's panel")
            b.evaluate("document.getElementById('maker-toggle').click()")
            self.type_scroll(b, text, cursor)
            b.wait_for("window.retraceStatus.shown < 30", what="the restart")
            b.wait_for("window.retraceStatus.shown > 400", timeout=60, what="frames of the text from the cursor")
            shown, rgb = shown_frame(b)
            self.assertLessEqual(shown, 700)
            want = frame_rgb(f"{tmp}/carried/png/frame-{shown:06d}.png")
            self.assertNotEqual(want, frame_rgb(f"{tmp}/start-up/png/frame-{shown:06d}.png"),
                                "the codes show in the frame")
            self.assertEqual(rgb, want, f"frame {shown} of the intro restarted at the cursor")
            # The button does the same.
            b.evaluate("document.getElementById('maker-from-cursor').click()")
            b.wait_for("window.retraceStatus.shown < 30", what="the restart by the button")
            b.wait_for("window.retraceStatus.shown > 400", timeout=60, what="frames of the text from the cursor")
            shown, rgb = shown_frame(b)
            self.assertEqual(rgb, frame_rgb(f"{tmp}/carried/png/frame-{shown:06d}.png"), f"frame {shown}")


def main():
    global PAGE, RETRACE, ARTEFACTS
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True)
    parser.add_argument("--retrace", required=True)
    parser.add_argument("--artefacts", help="where the screenshot goes (default: beside the page)")
    args, rest = parser.parse_known_args()
    PAGE, RETRACE = os.path.abspath(args.page), os.path.abspath(args.retrace)
    ARTEFACTS = os.path.abspath(args.artefacts or os.path.join(os.path.dirname(PAGE), "test-artefacts"))
    os.makedirs(ARTEFACTS, exist_ok=True)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
