// The page's machine in node, as fast as it goes: N frames with sound, every
// sample the page would be handed written to a file (16-bit stereo, as the
// WAV's data chunk), the number of frames shown and the exit code printed.
//
// usage: node node_run.js build/web/cmake/retrace.js FRAMES SAMPLES_FILE
'use strict';
const fs = require('fs');
const path = require('path');
const createRetrace = require(path.resolve(process.argv[2]));
const frames = parseInt(process.argv[3], 10);
const out = fs.openSync(process.argv[4], 'w');

let shown = 0;
const handlers = {
  frame: () => { shown++; },
  // The view is into the module's memory: written out before it changes.
  audio: (samples) => fs.writeSync(out, Buffer.from(samples.buffer, samples.byteOffset, samples.byteLength)),
  stdout: () => {},
  frameDone: (wakeUp) => wakeUp(),
  exit: (code) => {
    fs.closeSync(out);
    console.log(JSON.stringify({ frames: shown, exitCode: code }));
  },
};
createRetrace({ retrace: handlers, print: () => {}, printErr: (line) => console.error(line) }).then((m) => {
  const tail = m._malloc(1);
  m.HEAPU8[tail] = 0;
  m._web_run(tail, 1, frames);
});
