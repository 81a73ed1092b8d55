#!/usr/bin/python3
"""Measurement (not a test): how evenly the page's picture moves, in headless
Chromium, at the browser's own refresh (60 Hz) and at a simulated 144 Hz.

At every display refresh the page shows the newest intro frame whose time has
been heard. This counts, per refresh, how many intro frames the canvas moved
on (0: the refresh repeated a frame), over REFRESHES refreshes after the first
two seconds, and compares the split with the ideal one for 70.086 frames a
second. It also reports how far the shown frame's time lies behind the sound
being heard at each refresh. The simulated display calls the page's
animation-frame callbacks at exact multiples of its period, with those times
as their timestamps, as a display's vertical blank would.

usage: pacing_benchmark.py --page build/web/index.html [--refreshes 1200] [--rates native,144]"""
import argparse
import math
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from chromium import Browser  # noqa: E402

FRAME_HZ = 25175000 / (800 * 449)

# Logs, after each refresh's callbacks, the frame on the canvas and how far
# its time lies behind what is heard. %s: the simulated rate, or 0.
RECORDER = """(() => {
    const rate = %s, real = window.requestAnimationFrame.bind(window);
    const log = window.pacingLog = [];
    let queue = [], t0 = null, slot = 0;
    function refresh(t) {
        const callbacks = queue; queue = [];
        for (const c of callbacks) c(t);
        const s = window.retraceStatus;
        if (s && s.state === 'running') log.push([t, s.shown, s.heard - s.shownTime]);
    }
    function next() {
        if (!rate) { real(refresh); return; }
        const period = 1000 / rate, now = performance.now();
        if (t0 === null) t0 = now;
        // A timer may fire early: each refresh takes the next slot at least.
        slot = Math.max(slot + 1, Math.floor((now - t0) / period) + 1);
        const at = t0 + slot * period;
        setTimeout(() => refresh(at), Math.max(0, at - performance.now()));
    }
    window.requestAnimationFrame = (callback) => {
        if (queue.length === 0) next();
        queue.push(callback);
        return 0;
    };
})();"""


def ideal_split(refresh_hz):
    """Shares of refreshes that move on by floor(r) and floor(r) + 1 frames."""
    r = FRAME_HZ / refresh_hz
    low = math.floor(r)
    return {low: 1 - (r - low), low + 1: r - low}


def ideal_holds(refresh_hz):
    """Shares of frames that stay floor(1/r) and floor(1/r) + 1 refreshes (r < 1)."""
    per = refresh_hz / FRAME_HZ
    low = math.floor(per)
    return {low: 1 - (per - low), low + 1: per - low}


def measure(page, rate, refreshes):
    with Browser(["--autoplay-policy=no-user-gesture-required"]) as b:
        b.call("Page.addScriptToEvaluateOnNewDocument", source=RECORDER % (rate or 0))
        b.open("file://" + os.path.abspath(page))
        b.click()
        b.wait_for("window.retraceStatus.shown > 5", what="frames on the canvas")
        time.sleep(2.0)
        start = b.evaluate("window.pacingLog.length")
        b.wait_for(f"window.pacingLog.length >= {start + refreshes + 1}", timeout=refreshes / 30 + 30,
                   what=f"{refreshes} refreshes")
        log = b.evaluate(f"window.pacingLog.slice({start}, {start + refreshes + 1})")
        sound = b.evaluate("window.retraceStatus.sound")
    steps = {}
    for (_, a, _), (_, b_, _) in zip(log, log[1:]):
        steps[b_ - a] = steps.get(b_ - a, 0) + 1
    # How many refreshes each frame stayed on the canvas (whole runs only).
    holds, run = {}, 0
    for (_, a, _), (_, b_, _) in zip(log, log[1:]):
        run += 1
        if b_ != a:
            if run and a != log[0][1]:
                holds[run] = holds.get(run, 0) + 1
            run = 0
    held = sum(holds.values()) or 1
    seconds = (log[-1][0] - log[0][0]) / 1000
    behind = [lag for _, _, lag in log]
    return {
        "refresh_hz": refreshes / seconds,
        "steps": {k: v / refreshes for k, v in sorted(steps.items())},
        "behind_ms": (1000 * min(behind), 1000 * sum(behind) / len(behind), 1000 * max(behind)),
        "sound": sound,
        "holds": {k: v / held for k, v in sorted(holds.items())},
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True)
    parser.add_argument("--refreshes", type=int, default=1200)
    parser.add_argument("--rates", default="native,144", help="native and/or simulated rates, comma-separated")
    args = parser.parse_args()
    for name in args.rates.split(","):
        rate = None if name == "native" else float(name)
        m = measure(args.page, rate, args.refreshes)
        ideal = ideal_split(m["refresh_hz"])
        split = ", ".join(f"+{k} {100 * v:.1f} %" for k, v in m["steps"].items())
        want = ", ".join(f"+{k} {100 * v:.1f} %" for k, v in ideal.items())
        lo, mean, hi = m["behind_ms"]
        if m["refresh_hz"] > FRAME_HZ:
            split += "; frames held " + ", ".join(f"{k} refreshes {100 * v:.1f} %" for k, v in m["holds"].items())
            want += "; " + ", ".join(f"{k}: {100 * v:.1f} %" for k, v in ideal_holds(m["refresh_hz"]).items())
        print(f"{name} ({m['refresh_hz']:.1f} Hz, sound {m['sound']}): {split}  (ideal {want}); "
              f"shown frame behind the sound {lo:.1f} / {mean:.1f} / {hi:.1f} ms min / mean / max")


if __name__ == "__main__":
    main()
