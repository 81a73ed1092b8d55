#!/usr/bin/python3
"""Benchmark (not a test): CPU time of the page in headless Chromium against
the native window, both showing the intro with sound over the same 60 s.

Both run at once: the page (every Chromium process counted: browser, renderer,
audio and GPU services) and `retrace` in a window under Xvfb with SDL's dummy
audio device (it takes samples at the device's rate and discards them; the
Xvfb server's own CPU is reported apart). CPU is user + system time from
/proc, as a share of one core.

usage: cpu_benchmark.py --page build/web/index.html --retrace build/retrace [--seconds 60]"""
import argparse
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from chromium import Browser  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def children(pid):
    """pid and all its descendants."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                parents.setdefault(int(fields[1]), []).append(int(entry))
            except OSError:
                pass
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo.extend(parents.get(p, []))
    return out


def cpu_seconds(pids):
    total = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except OSError:
            pass
    return total / TICKS


def tree_cpu(pid):
    return cpu_seconds(children(pid))


def chromium_kind(pid):
    """browser, renderer, gpu-process, utility (audio, network), ..."""
    try:
        with open(f"/proc/{pid}/cmdline") as f:
            # Chromium rewrites its process titles: blanks between the words.
            args = f.read().replace("\0", " ").split()
    except OSError:
        return "gone"
    kind = next((a.split("=", 1)[1] for a in args if a.startswith("--type=")), "browser")
    service = next((a.split("=", 1)[1] for a in args if a.startswith("--utility-sub-type=")), "")
    return kind + (" " + service.split(".")[-1] if service else "")


def cpu_by_kind(pid):
    kinds = {}
    for p in children(pid):
        kinds.setdefault(chromium_kind(p), []).append(p)
    return {k: cpu_seconds(ps) for k, ps in kinds.items()}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True)
    parser.add_argument("--retrace", required=True)
    parser.add_argument("--seconds", type=float, default=60.0)
    args = parser.parse_args()
    seconds = args.seconds

    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    native = subprocess.Popen(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", args.retrace], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        with Browser() as b:
            b.open("file://" + os.path.abspath(args.page))
            b.click()
            b.wait_for("window.retraceStatus.shown > 0", what="the page's first frame")
            time.sleep(2.0)  # both past their start-up
            tree = children(native.pid)
            retrace = [p for p in tree if os.path.basename(os.readlink(f"/proc/{p}/exe")).startswith("retrace")]
            xvfb = [p for p in tree if "Xvfb" in os.readlink(f"/proc/{p}/exe")]
            kinds0 = cpu_by_kind(b.pid())
            page0, native0, x0, f0 = tree_cpu(b.pid()), cpu_seconds(retrace), cpu_seconds(xvfb), \
                b.evaluate("window.retraceStatus.shown")
            start = time.time()
            time.sleep(seconds)
            wall = time.time() - start
            page1, native1, x1, f1 = tree_cpu(b.pid()), cpu_seconds(retrace), cpu_seconds(xvfb), \
                b.evaluate("window.retraceStatus.shown")
            kinds1 = cpu_by_kind(b.pid())
            state = b.evaluate("window.retraceStatus.state")
    finally:
        os.killpg(native.pid, signal.SIGTERM)
        native.wait()
    page, win, x = (page1 - page0) / wall, (native1 - native0) / wall, (x1 - x0) / wall
    print(f"over {wall:.1f} s, load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    print(f"page (all Chromium processes): {100 * page:.1f} % of a core ({state}, frame {f0} to {f1})")
    for kind in sorted(kinds1, key=lambda k: kinds0.get(k, 0) - kinds1[k]):
        share = (kinds1[kind] - kinds0.get(kind, 0)) / wall
        if share >= 0.005:
            print(f"  {kind + ':':28} {100 * share:.1f} %")
    print(f"native window (retrace):       {100 * win:.1f} % of a core (Xvfb besides: {100 * x:.1f} %)")
    if win > 0:
        print(f"ratio page / native:           {page / win:.2f} (with Xvfb: {page / (win + x):.2f})")
    print(f"page size: {os.path.getsize(args.page)} bytes")


if __name__ == "__main__":
    main()
