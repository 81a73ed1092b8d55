// Benchmark (not a test): the page's machine in node, N frames as fast as it
// goes, with sound; prints the wall time. Measures what the browser build
// itself costs (Asyncify or not), apart from any drawing.
//
// usage: node node_frames.js build/web/cmake/retrace.js [frames]
'use strict';
const path = require('path');
const createRetrace = require(path.resolve(process.argv[2]));
const frames = parseInt(process.argv[3] || '3000', 10);

const handlers = {
  frame: () => {}, audio: () => {}, stdout: () => {},
  frameDone: (wakeUp) => wakeUp(),
  exit: (code) => {
    const seconds = (performance.now() - start) / 1000;
    console.log(`${frames} frames in ${seconds.toFixed(2)} s (exit code ${code})`);
  },
};
let start = 0;
createRetrace({ retrace: handlers, print: () => {}, printErr: (line) => console.error(line) }).then((m) => {
  const tail = m._malloc(1);
  m.HEAPU8[tail] = 0;
  start = performance.now();
  m._web_run(tail, 1, frames);
});
