// The machine's calls into the page. Each forwards to the handlers the page
// gives the module (Module.retrace), so a run's state lives in page.js.
mergeInto(LibraryManager.library, {
  web_frame: function (number, pixels, dac, seconds) {
    Module.retrace.frame(number, HEAPU8.subarray(pixels, pixels + 320 * 400),
                         HEAPU8.subarray(dac, dac + 768), seconds);
  },
  web_audio: function (samples, frames) {
    Module.retrace.audio(HEAP16.subarray(samples >> 1, (samples >> 1) + frames * 2));
  },
  web_stdout: function (text, length) {
    Module.retrace.stdout(HEAPU8.slice(text, text + length));
  },
  web_exit: function (code) { Module.retrace.exit(code); },
  // Returns at once while the page wants frames now; otherwise the machine
  // sleeps until the page calls the wake-up it was handed.
  web_frame_done: function () {
#if ASYNCIFY
    return Asyncify.handleSleep(function (wakeUp) { Module.retrace.frameDone(wakeUp); });
#else
    Module.retrace.frameDone(function () {});
#endif
  },
});
