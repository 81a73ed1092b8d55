"""retrace-dos keeps what DOSBox captures: a screenshot taken with Ctrl-F5
while the intro runs is left in ./capture of the folder the launcher was
started in, after DOSBox has closed, and the launcher names it on exit.

The launcher is run as a user runs it, from an empty folder, with the
RETRACE.EXE of this build; the space bar ends the intro and DOSBox with it.
"""

import os
import signal
import subprocess
import time

import dosbox
from dosbox import check

LAUNCHER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "retrace-dos")


def window_of(process, timeout=20):
    """The DOSBox window the launcher opened (this X server has no other).
    Looked up before every key: DOSBox makes its window anew when the
    program changes the video mode."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if process.poll() is not None:
            return None
        r = subprocess.run(["xdotool", "search", "--name", "DOSBox"], capture_output=True, text=True)
        if r.stdout.split():
            return r.stdout.split()[-1]
        time.sleep(0.1)
    raise dosbox.Failure("no DOSBox window after %d s" % timeout)


def key(window, keys):
    if window is None:  # DOSBox has closed
        return
    subprocess.run(["xdotool", "key", "--window", window, keys], capture_output=True)


def screenshots(folder):
    return sorted(f for f in os.listdir(folder) if f.endswith(".png")) if os.path.isdir(folder) else []


def launcher(args):
    root = os.path.join(os.path.abspath(args.work), "launcher")
    subprocess.run(["rm", "-rf", root], check=True)
    os.makedirs(root)
    help_text = subprocess.run(["sh", LAUNCHER, "--help"], capture_output=True, text=True).stdout
    check(help_text.startswith("Usage: retrace-dos "), "the help does not name retrace-dos: %r" % help_text[:80])

    env = dict(os.environ, SDL_AUDIODRIVER="dummy", PATH=os.path.dirname(args.dosbox) + ":" + os.environ["PATH"])
    with open(os.path.join(root, "out"), "w") as out, open(os.path.join(root, "err"), "w") as err:
        # A session of its own, so that DOSBox goes with the launcher if the
        # test must stop them.
        process = subprocess.Popen(["sh", LAUNCHER, "--exe", args.exe, "--cycles", "20000"],
                                   cwd=root, stdout=out, stderr=err, env=env, start_new_session=True)
    try:
        check(window_of(process) is not None, "retrace-dos ended before DOSBox showed its window")
        captures = os.path.join(root, "capture")
        time.sleep(3)  # into the intro
        deadline = time.time() + 20
        while not screenshots(captures):
            check(time.time() < deadline, "Ctrl-F5 wrote no screenshot within 20 s")
            key(window_of(process), "ctrl+F5")
            time.sleep(1)
        deadline = time.time() + 30
        while process.poll() is None:
            check(time.time() < deadline, "the space bar did not end the intro and DOSBox")
            key(window_of(process), "space")
            time.sleep(0.7)
    finally:
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
    check(process.returncode == 0, "retrace-dos returned %d" % process.returncode)
    kept = screenshots(captures)
    check(kept, "no screenshot in %s after DOSBox closed" % captures)
    with open(os.path.join(root, "err")) as f:
        said = f.read()
    check("captures kept in %s" % captures in said and kept[0] in said,
          "retrace-dos did not name %s/%s on exit; it said: %r" % (captures, kept[0], said[-400:]))
    with open(os.path.join(captures, kept[0]), "rb") as f:
        check(f.read(8) == b"\x89PNG\r\n\x1a\n", "%s is no PNG" % kept[0])


if __name__ == "__main__":
    raise SystemExit(dosbox.main(launcher))
