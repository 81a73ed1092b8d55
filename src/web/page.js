// The page around the machine: start prompt, picture, sound, pacing, keys.
//
// Time is the machine's: frame n and sample k carry the emulated clock's
// seconds since power-on. With sound the audio clock is the master: sample k
// plays at audioStart + k / 49,716 on the AudioContext's clock, and the
// picture shows the newest frame whose time has been heard. The machine runs
// a little ahead of what is heard, so the sound is scheduled before it is due;
// frames it made that are already late when the display refreshes are never
// drawn, so the intro keeps its speed on any display rate. Without sound
// performance.now() is the clock.
'use strict';

(function () {
  const kWidth = 320, kHeight = 400;          // the scanned-out frame
  const kSampleHz = 49716;                      // the OPL2's rate: 14.31818 MHz / 288
  const kMaxTail = 126;                         // DOS keeps 126 bytes before the CR
  const kAhead = 0.08;                          // s of sound scheduled before it plays
  const kFirstLead = 0.05;                      // s between the start and the first sample
  const kBurstMs = 40;                          // longest the machine runs in one go
  const kRingFrames = 32;                       // frames kept until their time comes

  const $ = (id) => document.getElementById(id);
  const screenBox = $('screen'), canvas = $('picture'), prompt = $('prompt');
  const textOut = $('text'), fullButton = $('fullscreen');
  const params = new URLSearchParams(location.search);

  // ------------------------------------------------------------ options
  function commandTail() {
    // ?tail=/ni gives " /ni", as COMMAND.COM passes the words of "retrace /ni".
    if (!params.has('tail')) return '';
    const words = params.get('tail').split(' ').filter((w) => w.length > 0);
    return words.length ? ' ' + words.join(' ') : '';
  }
  function tailProblem(tail) {
    // The same words as retrace's own refusal.
    if (tail.length > kMaxTail) return 'the command tail is ' + tail.length + ' bytes long; DOS takes at most ' + kMaxTail;
    if (tail.includes('\r')) return 'the command tail cannot hold a carriage return (DOS ends the tail with one)';
    for (const c of tail) if (c.charCodeAt(0) > 0xff) return 'the command tail holds a character that is no byte: ' + c;
    return '';
  }
  const options = {
    sound: !params.has('nosound'),
    tail: commandTail(),
    capture: params.has('capture') ? Math.max(1, parseInt(params.get('capture'), 10) || 1) : 0,
    pick: (params.get('at') || '').split(',').filter((s) => s).map((s) => parseInt(s, 10)),
    seconds: parseFloat(params.get('seconds') || '2'),
  };

  // ------------------------------------------------------------ what tests and people see
  // frames: made by the machine; shown: the number of the frame on the canvas;
  // draws: how many times the canvas was drawn; sound: the AudioContext's state;
  // shownTime and heard: the machine's time (s) of the frame on the canvas and
  // of the sound at the speakers, at the last display refresh.
  const status = {
    state: 'loading', frames: 0, shown: 0, draws: 0, sound: 'none', shownTime: 0, heard: 0,
    exitCode: null, text: '', fault: '',
  };
  window.retraceStatus = status;
  function setState(s) {
    status.state = s;
    document.body.dataset.state = s;
  }
  function say(message) {
    prompt.textContent = message;
    prompt.hidden = message === '';
  }

  // ------------------------------------------------------------ picture
  // Sharp scaling: nearest-neighbour up by whole factors to at least the shown
  // size, then one smooth reduction, so every source row is equally thick.
  const source = document.createElement('canvas');
  source.width = kWidth;
  source.height = kHeight;
  const sourceCtx = source.getContext('2d');
  const image = sourceCtx.createImageData(kWidth, kHeight);
  const image32 = new Uint32Array(image.data.buffer);
  const out = canvas.getContext('2d', { alpha: false });
  const palette = new Uint32Array(256);
  let lastShown = null;

  function layout() {
    const dpr = window.devicePixelRatio || 1;
    const boxW = screenBox.clientWidth * dpr, boxH = screenBox.clientHeight * dpr;
    const w = Math.max(4, Math.floor(Math.min(boxW, (boxH * 4) / 3)));
    const h = Math.max(3, Math.floor((w * 3) / 4));
    // The canvas holds the whole-factor enlargement; the page shows it at the
    // 4:3 size, and the browser's smooth scaling makes the reduction.
    canvas.width = kWidth * Math.ceil(w / kWidth);
    canvas.height = kHeight * Math.ceil(h / kHeight);
    canvas.style.width = w / dpr + 'px';
    canvas.style.height = h / dpr + 'px';
    if (lastShown) draw(lastShown);
  }

  function draw(f) {
    const dac = f.dac;
    for (let i = 0; i < 256; ++i) {
      // 6-bit DAC values widened as (v << 2) | (v >> 4); ImageData is RGBA in
      // memory, so little-endian ABGR as a word.
      const r = (dac[3 * i] << 2) | (dac[3 * i] >> 4);
      const g = (dac[3 * i + 1] << 2) | (dac[3 * i + 1] >> 4);
      const b = (dac[3 * i + 2] << 2) | (dac[3 * i + 2] >> 4);
      palette[i] = 0xff000000 | (b << 16) | (g << 8) | r;
    }
    const px = f.pixels;
    for (let i = 0; i < px.length; ++i) image32[i] = palette[px[i]];
    sourceCtx.putImageData(image, 0, 0);
    out.imageSmoothingEnabled = false;
    out.drawImage(source, 0, 0, canvas.width, canvas.height);
    lastShown = f;
    status.shown = f.number;
    status.shownTime = f.time;
    ++status.draws;
  }

  // ------------------------------------------------------------ fullscreen
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (screenBox.requestFullscreen) screenBox.requestFullscreen().catch(() => {});
  }
  fullButton.addEventListener('click', (e) => {
    e.stopPropagation();
    toggleFullscreen();
  });
  screenBox.addEventListener('dblclick', toggleFullscreen);
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);

  // ------------------------------------------------------------ keys
  // KeyboardEvent.code to set-1 make codes; [code, extended].
  const set1 = {};
  const rows = [
    [0x02, ['Digit1', 'Digit2', 'Digit3', 'Digit4', 'Digit5', 'Digit6', 'Digit7', 'Digit8', 'Digit9', 'Digit0', 'Minus', 'Equal', 'Backspace', 'Tab']],
    [0x10, ['KeyQ', 'KeyW', 'KeyE', 'KeyR', 'KeyT', 'KeyY', 'KeyU', 'KeyI', 'KeyO', 'KeyP', 'BracketLeft', 'BracketRight', 'Enter', 'ControlLeft']],
    [0x1e, ['KeyA', 'KeyS', 'KeyD', 'KeyF', 'KeyG', 'KeyH', 'KeyJ', 'KeyK', 'KeyL', 'Semicolon', 'Quote', 'Backquote', 'ShiftLeft', 'Backslash']],
    [0x2c, ['KeyZ', 'KeyX', 'KeyC', 'KeyV', 'KeyB', 'KeyN', 'KeyM', 'Comma', 'Period', 'Slash', 'ShiftRight', 'NumpadMultiply', 'AltLeft', 'Space']],
    [0x3b, ['F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10']],
  ];
  for (const [first, names] of rows) names.forEach((n, i) => (set1[n] = [first + i, 0]));
  set1.Escape = [0x01, 0];
  Object.assign(set1, {
    ArrowUp: [0x48, 1], ArrowLeft: [0x4b, 1], ArrowRight: [0x4d, 1], ArrowDown: [0x50, 1],
    ControlRight: [0x1d, 1], AltRight: [0x38, 1], Home: [0x47, 1], End: [0x4f, 1],
    PageUp: [0x49, 1], PageDown: [0x51, 1], Insert: [0x52, 1], Delete: [0x53, 1],
  });

  function onKey(e) {
    if (e.code === 'F11') {
      // Fullscreen stays with the page, as F11 stays with the native host.
      e.preventDefault();
      if (e.type === 'keydown' && !e.repeat) toggleFullscreen();
      return;
    }
    if (e.type === 'keydown' && !e.repeat && !e.ctrlKey && !e.metaKey && gesture()) {
      e.preventDefault();
      return;
    }
    const key = set1[e.code];
    if (!key || !run || e.repeat) return;
    e.preventDefault();
    run.module._web_key(key[0], key[1], e.type === 'keydown' ? 1 : 0);
  }
  window.addEventListener('keydown', onKey);
  window.addEventListener('keyup', onKey);
  screenBox.addEventListener('pointerdown', (e) => {
    if (e.target !== fullButton) gesture();
  });

  // ------------------------------------------------------------ sound
  let audio = null;  // the AudioContext, made in the first gesture
  function openAudio() {
    if (audio || !options.sound) return;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    try {
      // At the card's own rate the browser resamples once, at its output.
      audio = new Context({ sampleRate: kSampleHz, latencyHint: 'interactive' });
    } catch (e) {
      audio = new Context({ latencyHint: 'interactive' });
    }
    status.sound = audio.state;
    audio.onstatechange = () => (status.sound = audio.state);
  }

  // ------------------------------------------------------------ a run
  let run = null;
  let nextModule = null;  // the next run's instance, made ahead so a start is at once

  // The host's own messages (a fault of the emulated PC) arrive as lines on
  // standard error.
  function makeModule() {
    const handlers = { errors: [] };
    return createRetrace({ retrace: handlers, print: () => {}, printErr: (line) => handlers.errors.push(line) })
      .then((module) => ({ module, handlers }));
  }

  // Starts on the first click or key, and again after the intro ended.
  function gesture() {
    if (!['prompt', 'ended', 'fault'].includes(status.state)) return false;
    openAudio();
    if (audio && audio.state !== 'running') audio.resume();
    start();
    return true;
  }

  function start() {
    const problem = tailProblem(options.tail);
    if (problem) return fail(problem);
    setState('starting');
    say('');
    (nextModule || makeModule()).then(begin, (e) => fail(String(e)));
    nextModule = null;
  }

  function begin({ module, handlers }) {
    const r = {
      module, wake: null, time: 0, samples: 0, pending: [], pendingFrames: 0,
      ring: [], ringNext: 0, audioStart: null, clockStart: performance.now() / 1000, pausedFor: 0,
      text: '', ended: false,
    };
    run = r;
    textOut.textContent = '';
    status.frames = 0;
    status.shown = 0;
    lastShown = null;
    out.fillStyle = '#000';
    out.fillRect(0, 0, canvas.width, canvas.height);
    handlers.frame = (number, pixels, dac, seconds) => {
      // Kept in a ring until its time comes (the machine runs ahead of the sound).
      let slot = r.ring[r.ringNext];
      if (!slot) slot = r.ring[r.ringNext] = { pixels: new Uint8Array(kWidth * kHeight), dac: new Uint8Array(768) };
      slot.pixels.set(pixels);
      slot.dac.set(dac);
      slot.number = number;
      slot.time = seconds;
      r.ringNext = (r.ringNext + 1) % kRingFrames;
      r.time = seconds;
      status.frames = number;
    };
    handlers.audio = (samples) => {
      if (!audio) return;
      r.pending.push(Int16Array.from(samples));
      r.pendingFrames += samples.length / 2;
    };
    handlers.stdout = (bytes) => {
      r.text += String.fromCharCode.apply(null, bytes);
    };
    handlers.frameDone = (wakeUp) => {
      if (r.time < r.target && performance.now() < r.burstEnd) wakeUp();
      else r.wake = wakeUp;
    };
    handlers.exit = (code) => finish(r, handlers.errors.length ? 'fault' : 'ended', code, handlers.errors.join('\n'));
    setState('running');
    nextModule = makeModule();
    const tail = allocTail(module, options.tail);
    r.target = 0;
    r.burstEnd = 0;
    guard(r, () => module._web_run(tail, audio ? 1 : 0, 0));
    requestAnimationFrame(tick);
  }

  function allocTail(module, tail) {
    const p = module._malloc(tail.length + 1);
    for (let i = 0; i < tail.length; ++i) module.HEAPU8[p + i] = tail.charCodeAt(i);
    module.HEAPU8[p + tail.length] = 0;
    return p;
  }

  // Runs machine code; an exception out of it is a fault of the machine.
  function guard(r, step) {
    try {
      step();
    } catch (e) {
      if (!r.ended) finish(r, 'fault', null, String(e));
    }
  }

  function finish(r, state, code, message) {
    r.ended = true;
    r.wake = null;
    if (run === r) run = null;
    status.exitCode = code;
    status.text = r.text;
    status.fault = message;
    textOut.textContent = r.text;
    if (state === 'fault') {
      say(message + '\nClick or press a key to start again.');
      setState('fault');
      return;
    }
    setState('ended');
    say((r.text ? '' : 'The intro has ended. ') + 'Click or press a key to start again.');
  }

  // The machine's clock that is due now (s since power-on), and the time of
  // what is heard (or seen, without sound).
  function clocks(r) {
    if (audio) {
      if (r.audioStart === null) r.audioStart = audio.currentTime + kFirstLead;
      const latency = audio.outputLatency || audio.baseLatency || 0;
      return { target: audio.currentTime - r.audioStart + kAhead, heard: audio.currentTime - latency - r.audioStart };
    }
    const now = performance.now() / 1000 - r.clockStart - r.pausedFor;
    return { target: now, heard: now };
  }

  function tick() {
    const r = run;
    if (!r || r.ended) return;
    requestAnimationFrame(tick);
    if (document.hidden) return;
    let c = clocks(r);
    if (audio && r.time < c.target - kAhead) {
      // Behind the sound already scheduled (a stall): start the sound anew
      // from here rather than race; the picture follows the same clock.
      r.audioStart += c.target - kAhead - r.time + kFirstLead;
      c = clocks(r);
    }
    r.target = c.target;
    r.burstEnd = performance.now() + kBurstMs;
    if (r.wake && r.time < r.target) {
      const wake = r.wake;
      r.wake = null;
      guard(r, wake);
    }
    scheduleSound(r);
    status.heard = c.heard;
    show(r, c.heard);
  }

  function scheduleSound(r) {
    if (!audio || r.pendingFrames === 0) return;
    const buffer = audio.createBuffer(2, r.pendingFrames, kSampleHz);
    const left = buffer.getChannelData(0), right = buffer.getChannelData(1);
    let i = 0;
    for (const chunk of r.pending) {
      for (let j = 0; j < chunk.length; j += 2, ++i) {
        left[i] = chunk[j] / 32768;
        right[i] = chunk[j + 1] / 32768;
      }
    }
    const node = audio.createBufferSource();
    node.buffer = buffer;
    node.connect(audio.destination);
    node.start(Math.max(audio.currentTime, r.audioStart + r.samples / kSampleHz));
    r.samples += r.pendingFrames;
    r.pending = [];
    r.pendingFrames = 0;
  }

  // The newest frame whose time has come; older ones are dropped.
  function show(r, heard) {
    let best = null;
    for (const f of r.ring) if (f && f.time <= heard && (!best || f.time > best.time)) best = f;
    if (best && best !== lastShown) draw(best);
  }

  // A hidden tab pauses picture and sound together.
  let hiddenAt = 0;
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) {
      hiddenAt = performance.now() / 1000;
      if (audio && run) audio.suspend();
    } else {
      if (run) run.pausedFor += performance.now() / 1000 - hiddenAt;
      if (audio && run) audio.resume();
    }
  });

  function fail(message) {
    setState('fault');
    status.fault = message;
    say(message);
  }

  // ------------------------------------------------------------ the test hook
  // ?capture=N&at=a,b&seconds=S runs N frames at once without prompt or
  // pacing, presses the space bar after frame N as `retrace --frames N` does,
  // and leaves in window.retraceCapture the chosen frames' indices and DAC and
  // the first S seconds of the card's samples (base64), for comparison with
  // the native recorder.
  function base64(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }

  function capture() {
    setState('capturing');
    const picked = {};
    const want = new Set(options.pick);
    const limit = Math.floor(options.seconds * kSampleHz) * 2;
    const samples = new Int16Array(limit);
    let taken = 0, made = 0, text = '';
    makeModule().then(({ module, handlers }) => {
      handlers.frame = (number, pixels, dac) => {
        status.frames = number;
        if (want.has(number)) picked[number] = { pixels: base64(pixels), dac: base64(dac) };
      };
      handlers.audio = (s) => {
        made += s.length / 2;
        const n = Math.min(s.length, limit - taken);
        samples.set(s.subarray(0, n), taken);
        taken += n;
      };
      handlers.stdout = (bytes) => (text += String.fromCharCode.apply(null, bytes));
      handlers.frameDone = (wakeUp) => wakeUp();
      const done = (code, fault) => {
        window.retraceCapture = {
          exitCode: code, fault, frames: status.frames, soundFrames: made, text, picked,
          samples: base64(new Uint8Array(samples.buffer, 0, taken * 2)),
        };
        setState('captured');
      };
      handlers.exit = (code) => done(code, handlers.errors.join('\n'));
      try {
        module._web_run(allocTail(module, options.tail), options.sound ? 1 : 0, options.capture);
      } catch (e) {
        done(null, String(e));
      }
    });
  }

  // ------------------------------------------------------------ go
  layout();
  if (options.capture) {
    capture();
  } else {
    setState('prompt');
    say('Click or press a key to start' + (options.sound ? '' : ' (no sound)') + '.\nThe space bar ends the intro.');
    nextModule = makeModule();
  }
})();
