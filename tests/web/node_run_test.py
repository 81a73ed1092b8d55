#!/usr/bin/python3
"""The page's machine in node against the native recorder: every sample of a
long run (the built-in music's whole first pass) equals `retrace --frames N
--wav`. The page's own test in Chromium compares its first seconds; this one
goes through everything the music plays, which reaches all of the chip's
code the page compiles differently from the native build (nuked_opl2.c).

usage: node_run_test.py --module build/web/cmake/retrace.js --retrace build/retrace [unittest args]"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import unittest

MODULE = RETRACE = None
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from wav_file import wav_data  # noqa: E402


class WholeRunInNode(unittest.TestCase):
    FRAMES = 10000  # 143 s: the built-in module once through

    def test_every_sample_equals_the_native_recorder(self):
        with tempfile.TemporaryDirectory() as tmp:
            subprocess.run([RETRACE, "--frames", str(self.FRAMES), "--wav", tmp + "/a.wav"], check=True,
                           stdout=subprocess.DEVNULL)
            run = subprocess.run(["node", os.path.join(HERE, "node_run.js"), MODULE, str(self.FRAMES),
                                  tmp + "/page.raw"], check=True, capture_output=True, text=True)
            self.assertEqual(json.loads(run.stdout)["exitCode"], 0, run.stderr)
            native = wav_data(tmp + "/a.wav")
            with open(tmp + "/page.raw", "rb") as f:
                page = f.read()
            self.assertEqual(len(page), len(native), "as many samples")
            if page != native:
                first = next(i for i in range(0, len(page), 4) if page[i:i + 4] != native[i:i + 4])
                self.fail(f"first different sample {first // 4} of {len(page) // 4}")


def main():
    global MODULE, RETRACE
    parser = argparse.ArgumentParser()
    parser.add_argument("--module", required=True)
    parser.add_argument("--retrace", required=True)
    args, rest = parser.parse_known_args()
    MODULE, RETRACE = os.path.abspath(args.module), os.path.abspath(args.retrace)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
