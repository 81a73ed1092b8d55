// The page around the machine: first look, start, picture, sound, pacing,
// keys and the player's controls.
//
// Time is the machine's: frame n and sample k carry the emulated clock's
// seconds since power-on. With sound the audio clock is the master: sample k
// plays at audioStart + k / 49,716 on the AudioContext's clock, and each
// display refresh shows the newest frame whose time is heard when that
// refresh reaches the screen. The AudioContext's own time moves in steps of
// its render quantum (10 or 20 ms); the time that is heard is read from its
// output timestamp and carried on by performance.now(), so it advances at
// every refresh and no refresh repeats a frame without cause. The machine runs
// a little ahead of what is heard, so the sound is scheduled before it is due;
// frames it made that are already late when the display refreshes are never
// drawn, so the intro keeps its speed on any display rate. Without sound (none
// wanted, none allowed by the browser) performance.now() is the clock.
'use strict';

(function () {
  const kWidth = 320, kHeight = 400;          // the scanned-out frame
  const kSampleHz = 49716;                      // the OPL2's rate: 14.31818 MHz / 288
  const kMaxTail = 126;                         // DOS keeps 126 bytes before the CR
  const kAhead = 0.08;                          // s of sound scheduled before it plays
  const kFirstLead = 0.05;                      // s between the start and the first sample
  const kBurstMs = 40;                          // longest the machine runs in one go
  const kRingFrames = 32;                       // frames kept until their time comes
  const kSoundWaitMs = 300;                     // how long a start waits for the sound to run
  const kRelock = 0.03;                         // s the heard time may drift before it is taken afresh
  const kControlsMs = 2500;                     // the control bar stays this long after the pointer moved
  const kNoticeMs = 1500;                       // a notice (volume, mute) stays this long
  const kVolumeStep = 10;                       // per cent, as in the native window

  const $ = (id) => document.getElementById(id);
  const screenBox = $('screen'), canvas = $('picture'), prompt = $('prompt'), message = $('message');
  const textOut = $('text'), noticeBox = $('notice'), controls = $('controls'), poster = $('poster');
  const params = new URLSearchParams(location.search);
  // A touch screen is tapped; "Tap" is what its visitor does.
  const touch = matchMedia('(pointer: coarse)').matches || (navigator.maxTouchPoints || 0) > 0;
  const startWords = touch ? 'Tap' : 'Click or press a key';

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
  // The test hook's parameters carry a prefix no visitor types by chance.
  const kMaxCaptureFrames = 20000;  // about 285 s, run at once: the tab is busy that long
  const kMaxCaptureSeconds = 300;   // of samples kept, 60 MB
  const kParameters = ['tail', 'nosound', 'test-capture', 'test-at', 'test-seconds'];
  // A whole number from `low` to `high` as the address writes it, or null.
  function wholeNumber(text, low, high) {
    if (!/^[0-9]+$/.test(text)) return null;
    const n = Number(text);
    return n >= low && n <= high ? n : null;
  }
  // Every parameter read and range-checked; `problem` says what is wrong.
  function readOptions() {
    const o = { sound: !params.has('nosound'), tail: commandTail(), capture: 0, pick: [], seconds: 2, problem: '' };
    for (const name of params.keys()) {
      if (!kParameters.includes(name)) {
        o.problem = 'The address asks for "' + name + '", which this page does not know (it knows ?tail=WORDS and ?nosound).';
        return o;
      }
    }
    const bad = (name, what) => { o.problem = 'The address gives ' + name + '=' + params.get(name) + '; ' + what + '.'; return o; };
    if (params.has('test-capture')) {
      o.capture = wholeNumber(params.get('test-capture'), 1, kMaxCaptureFrames);
      if (o.capture === null) return bad('test-capture', 'it takes a number of frames from 1 to ' + kMaxCaptureFrames);
    } else if (params.has('test-at') || params.has('test-seconds')) {
      o.problem = 'The address gives test-at or test-seconds without test-capture.';
      return o;
    }
    if (params.has('test-at')) {
      o.pick = params.get('test-at').split(',').map((w) => wholeNumber(w, 1, o.capture));
      if (o.pick.includes(null)) return bad('test-at', 'it takes frame numbers from 1 to ' + o.capture + ', separated by commas');
    }
    if (params.has('test-seconds')) {
      const text = params.get('test-seconds');
      o.seconds = /^[0-9]+(\.[0-9]+)?$/.test(text) ? Number(text) : NaN;
      if (!(o.seconds > 0 && o.seconds <= kMaxCaptureSeconds))
        return bad('test-seconds', 'it takes a number of seconds above 0 and up to ' + kMaxCaptureSeconds);
    }
    return o;
  }
  const options = readOptions();

  // ------------------------------------------------------------ what tests and people see
  // frames: made by the machine; shown: the number of the frame on the canvas;
  // draws: how many times the canvas was drawn; sound: the AudioContext's state;
  // clock: what paces the run ('sound', or 'time' when there is none);
  // shownTime and heard: the machine's time (s) of the frame on the canvas and
  // of the sound at the speakers when that refresh is seen.
  const status = {
    state: 'loading', frames: 0, shown: 0, draws: 0, sound: 'none', clock: 'none', shownTime: 0, heard: 0,
    paused: false, volume: 100, muted: false, exitCode: null, text: '', fault: '',
  };
  window.retraceStatus = status;
  function setState(s) {
    status.state = s;
    document.body.dataset.state = s;
  }
  function say(words) {
    message.textContent = words;
    prompt.hidden = words === '' && textOut.textContent === '';
  }
  let noticeTimer = 0;
  function notice(words, ms) {
    noticeBox.textContent = words;
    noticeBox.hidden = false;
    clearTimeout(noticeTimer);
    if (ms) noticeTimer = setTimeout(() => (noticeBox.hidden = true), ms);
  }
  function clearNotice() {
    clearTimeout(noticeTimer);
    noticeBox.hidden = true;
  }
  function flag(name, on) {
    if (on) document.body.dataset[name] = '';
    else delete document.body.dataset[name];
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
  let posterShown = false;  // the still frame of the first look is on the canvas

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
    else if (posterShown) showPoster();
  }

  function enlarge() {
    out.imageSmoothingEnabled = false;
    out.drawImage(source, 0, 0, canvas.width, canvas.height);
  }

  // A frame's colours into `words` (an ImageData's, 320 x 400).
  function paint(words, pixels, dac) {
    for (let i = 0; i < 256; ++i) {
      // 6-bit DAC values widened as (v << 2) | (v >> 4); ImageData is RGBA in
      // memory, so little-endian ABGR as a word.
      const r = (dac[3 * i] << 2) | (dac[3 * i] >> 4);
      const g = (dac[3 * i + 1] << 2) | (dac[3 * i + 1] >> 4);
      const b = (dac[3 * i + 2] << 2) | (dac[3 * i + 2] >> 4);
      palette[i] = 0xff000000 | (b << 16) | (g << 8) | r;
    }
    for (let i = 0; i < pixels.length; ++i) words[i] = palette[pixels[i]];
  }

  function draw(f) {
    paint(image32, f.pixels, f.dac);
    sourceCtx.putImageData(image, 0, 0);
    enlarge();
    lastShown = f;
    status.shown = f.number;
    status.shownTime = f.time;
    ++status.draws;
  }

  // The first look: a frame of the intro, made by the native build of the same
  // sources when the page was put together, behind the prompt.
  function showPoster() {
    if (!poster.complete || !poster.naturalWidth || lastShown) return;
    sourceCtx.drawImage(poster, 0, 0);
    enlarge();
    posterShown = true;
  }
  poster.addEventListener('load', showPoster);

  function blank() {
    lastShown = null;
    posterShown = false;
    out.fillStyle = '#000';
    out.fillRect(0, 0, canvas.width, canvas.height);
  }

  // ------------------------------------------------------------ fullscreen
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (screenBox.requestFullscreen) screenBox.requestFullscreen().catch(() => {});
  }
  screenBox.addEventListener('dblclick', toggleFullscreen);
  window.addEventListener('resize', layout);
  // The box changes with what stands beside it, too (the maker's panel).
  new ResizeObserver(layout).observe(screenBox);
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
  const kSpace = set1.Space;

  // The keys the page keeps, as the native window keeps them; with Ctrl, Alt
  // or the logo key held a key is the program's.
  const pageKeys = {
    F11: toggleFullscreen, Pause: togglePause, KeyP: togglePause, KeyM: toggleMute,
    Minus: () => changeVolume(-kVolumeStep), NumpadSubtract: () => changeVolume(-kVolumeStep),
    Equal: () => changeVolume(kVolumeStep), NumpadAdd: () => changeVolume(kVolumeStep),
  };
  const kept = new Set();  // page keys held down: their release stays with the page too
  const repeating = new Set(['Minus', 'NumpadSubtract', 'Equal', 'NumpadAdd']);

  function pageKey(e) {
    if (e.code === 'F11') return pageKeys.F11;
    if (e.ctrlKey || e.altKey || e.metaKey || !run) return null;
    return pageKeys[e.code] || null;
  }

  function onKey(e) {
    const down = e.type === 'keydown';
    if (down && !e.repeat && !e.ctrlKey && !e.metaKey && e.code !== 'F11' && gesture()) {
      e.preventDefault();
      return;
    }
    if (!down && kept.delete(e.code)) {
      e.preventDefault();
      return;
    }
    const action = down ? pageKey(e) : null;
    if (action) {
      e.preventDefault();
      kept.add(e.code);
      if (!e.repeat || repeating.has(e.code)) action();
      return;
    }
    if (down) wakeSound();
    const key = set1[e.code];
    if (!key || !run || e.repeat) return;
    e.preventDefault();
    run.module._web_key(key[0], key[1], down ? 1 : 0);
  }
  window.addEventListener('keydown', onKey);
  window.addEventListener('keyup', onKey);

  // A tap or click on the picture: the start, or (while it runs) the control bar.
  // pointerup and touchend are user activations; pointerdown from a touch is
  // not, and a sound started there would stay suspended.
  function onRelease(e) {
    if (controls.contains(e.target)) return;
    if (gesture()) return;
    if (run) {
      wakeSound();
      showControls();
    }
  }
  screenBox.addEventListener('pointerup', onRelease);
  screenBox.addEventListener('touchend', onRelease);

  // ------------------------------------------------------------ controls
  let controlsTimer = 0;
  function showControls() {
    document.body.dataset.controls = 'shown';
    clearTimeout(controlsTimer);
    controlsTimer = setTimeout(() => {
      if (!status.paused) document.body.dataset.controls = 'hidden';
    }, kControlsMs);
  }
  screenBox.addEventListener('pointermove', showControls);
  function button(id, action) {
    $(id).addEventListener('click', (e) => {
      e.stopPropagation();
      action();
      showControls();
    });
  }
  button('pause', togglePause);
  button('mute', toggleMute);
  button('quieter', () => changeVolume(-kVolumeStep));
  button('louder', () => changeVolume(kVolumeStep));
  button('fullscreen', toggleFullscreen);
  button('end', () => {
    // The space bar, as a visitor without a keyboard presses it.
    if (!run) return;
    if (status.paused) togglePause();
    run.module._web_key(kSpace[0], kSpace[1], 1);
    run.module._web_key(kSpace[0], kSpace[1], 0);
  });

  function togglePause() {
    if (!run) return;
    status.paused = !status.paused;
    flag('paused', status.paused);
    if (status.paused) notice('Paused: P or the button goes on');
    else clearNotice();
    showControls();
    holdOrGo();
  }

  // ------------------------------------------------------------ sound
  let audio = null;  // the AudioContext, made in the first gesture
  let output = null;  // its gain: the volume
  function openAudio() {
    if (audio || !options.sound) return;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    try {
      // At the card's own rate the browser resamples once, at its output.
      audio = new Context({ sampleRate: kSampleHz, latencyHint: 'interactive' });
    } catch (e) {
      try {
        audio = new Context({ latencyHint: 'interactive' });
      } catch (e2) {
        audio = null;
        return;
      }
    }
    output = audio.createGain();
    output.connect(audio.destination);
    applyLevel();
    status.sound = audio.state;
    audio.onstatechange = () => (status.sound = audio.state);
  }

  // Any later gesture may let a sound the browser held back start.
  function wakeSound() {
    if (audio && audio.state !== 'running' && !held) audio.resume().catch(() => {});
  }

  function applyLevel() {
    if (output) output.gain.value = status.muted ? 0 : status.volume / 100;
    $('volume').textContent = status.muted ? 'muted' : status.volume + ' %';
    flag('muted', status.muted);
  }
  function changeVolume(step) {
    if (!run || !audio) return;
    status.volume = Math.min(100, Math.max(0, status.volume + step));
    status.muted = false;
    applyLevel();
    notice('Volume ' + status.volume + ' %', kNoticeMs);
  }
  function toggleMute() {
    if (!run || !audio) return;
    status.muted = !status.muted;
    applyLevel();
    notice(status.muted ? 'Muted' : 'Volume ' + status.volume + ' %', kNoticeMs);
  }

  // ------------------------------------------------------------ a run
  let run = null;
  let nextModule = null;  // the next run's instance, made ahead so a start is at once

  // A page written with other assets (retrace --write-page) carries them in
  // an element of its own: {"blobs": {"<hw::blob number>": "<base64>"}} (and
  // the pages' source for the maker, maker.js).
  const kAssets = (() => {
    const e = document.getElementById('retrace-assets');
    return e ? JSON.parse(e.textContent).blobs : {};
  })();
  function giveAssets(module) {
    for (const [blob, text] of Object.entries(kAssets)) {
      const bytes = Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
      const p = module._malloc(bytes.length || 1);
      module.HEAPU8.set(bytes, p);
      module._web_use_blob(Number(blob), p, bytes.length);
      module._free(p);
    }
  }

  // The host's own messages (a fault of the emulated PC) arrive as lines on
  // standard error.
  function makeModule() {
    const handlers = { errors: [] };
    return createRetrace({ retrace: handlers, print: () => {}, printErr: (line) => handlers.errors.push(line) })
      .then((module) => {
        giveAssets(module);
        return { module, handlers };
      });
  }

  // Starts on the first tap, click or key, and again after the intro ended.
  function gesture() {
    if (!['prompt', 'ended', 'fault'].includes(status.state)) return false;
    openAudio();
    if (audio && audio.state !== 'running') audio.resume().catch(() => {});
    start();
    return true;
  }

  function start() {
    const problem = tailProblem(options.tail);
    if (problem) return fail(problem);
    setState('starting');
    say('');
    (nextModule || makeModule()).then(begin, (e) =>
      fail('The emulated PC did not start (' + e + ').\nReload the page to try again.'));
    nextModule = null;
  }

  function begin({ module, handlers }) {
    const r = {
      module, wake: null, time: 0, samples: 0, pending: [], pendingFrames: 0,
      ring: [], ringNext: 0, audioStart: null, lock: null, clockStart: 0, pausedFor: 0,
      clock: audio ? 'wait' : 'time', began: performance.now(), refreshMs: 1000 / 60, lastRefresh: null,
      text: '', ended: false,
    };
    run = r;
    textOut.textContent = '';
    status.frames = 0;
    status.shown = 0;
    status.clock = r.clock;
    status.paused = false;
    flag('paused', false);
    flag('sound', !!audio);
    clearNotice();
    blank();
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
    showControls();
    if (r.clock === 'time') r.clockStart = performance.now() / 1000;
    nextModule = makeModule();
    const tail = allocTail(module, options.tail);
    r.target = 0;
    r.burstEnd = 0;
    if (window.retraceMaker) window.retraceMaker.prepare(module);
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

  function finish(r, state, code, fault) {
    r.ended = true;
    r.wake = null;
    if (run === r) run = null;
    status.exitCode = code;
    status.text = r.text;
    status.fault = fault;
    status.paused = false;
    flag('paused', false);
    clearNotice();
    textOut.textContent = r.text;
    if (state === 'fault') {
      setState('fault');
      say(fault + '\n' + startWords + ' to start again.');
      return;
    }
    setState('ended');
    say((r.text ? '' : 'The intro has ended.\n') + startWords + ' to start again.');
  }

  // ------------------------------------------------------------ clocks
  // Which clock paces the run. A sound that the browser has not let run
  // within kSoundWaitMs gives way to performance.now(); it takes over again
  // when a later gesture lets it run.
  function chooseClock(r, now) {
    if (!audio || r.clock === 'sound') return;
    if (audio.state === 'running') {
      // The sound goes on from where the machine is: what was not played
      // is not played late.
      r.audioStart = audio.currentTime + kFirstLead - r.time;
      r.lock = null;
      if (r.clock === 'time') notice('Sound on', kNoticeMs);
      r.clock = 'sound';
    } else if (r.clock === 'wait' && now - r.began > kSoundWaitMs) {
      r.clock = 'time';
      r.clockStart = now / 1000;
      notice('No sound: the browser has not let it start. ' + (touch ? 'Tap' : 'Click') + ' the picture to try again.');
    }
    status.clock = r.clock;
  }

  // The audio clock (s) heard at performance time `at` (ms): the output
  // timestamp carried on by performance.now(), locked to follow it slowly so
  // it advances smoothly at every refresh.
  function heardAt(r, at) {
    const ts = audio.getOutputTimestamp ? audio.getOutputTimestamp() : null;
    const latency = audio.outputLatency || audio.baseLatency || 0;
    let raw = ts && ts.performanceTime > 0 ? ts.contextTime + (at - ts.performanceTime) / 1000
                                            : audio.currentTime - latency;
    // Nothing is heard beyond what has been rendered.
    raw = Math.min(raw, audio.currentTime);
    const offset = raw - at / 1000;
    if (r.lock === null || Math.abs(offset - r.lock) > kRelock) r.lock = offset;
    else r.lock += (offset - r.lock) * 0.05;
    return at / 1000 + r.lock;
  }

  // The machine's time that should be made by now (s since power-on), and
  // the time heard (or seen) when the refresh at `now` reaches the screen.
  function clocks(r, now) {
    const seen = now + r.refreshMs;
    if (r.clock === 'sound') {
      return { target: audio.currentTime - r.audioStart + kAhead, heard: heardAt(r, seen) - r.audioStart };
    }
    if (r.clock === 'wait') return { target: 0, heard: -1 };
    const t = (seen / 1000) - r.clockStart - r.pausedFor;
    return { target: t, heard: t };
  }

  function tick(now) {
    const r = run;
    if (!r || r.ended) return;
    requestAnimationFrame(tick);
    if (held) return;
    // The refresh period, from the refreshes' own times.
    if (r.lastRefresh !== null && now > r.lastRefresh && now - r.lastRefresh < 100)
      r.refreshMs += (now - r.lastRefresh - r.refreshMs) * 0.1;
    r.lastRefresh = now;
    chooseClock(r, now);
    let c = clocks(r, now);
    if (r.clock === 'sound' && r.time < c.target - kAhead) {
      // Behind the sound already scheduled (a stall): start the sound anew
      // from here rather than race; the picture follows the same clock.
      r.audioStart += c.target - kAhead - r.time + kFirstLead;
      r.lock = null;
      c = clocks(r, now);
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
    if (r.clock !== 'sound') {
      // Not heard: counted, so the sound goes on at the right sample later.
      r.samples += r.pendingFrames;
      r.pending = [];
      r.pendingFrames = 0;
      return;
    }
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
    node.connect(output);
    node.start(Math.max(audio.currentTime, r.audioStart + r.samples / kSampleHz));
    r.samples += r.pendingFrames;
    r.pending = [];
    r.pendingFrames = 0;
  }

  // The newest frame whose time has come; older ones are dropped, and the
  // picture never steps back.
  function show(r, heard) {
    let best = null;
    for (const f of r.ring) if (f && f.time <= heard && (!best || f.time > best.time)) best = f;
    if (best && best !== lastShown && (!lastShown || best.number > lastShown.number)) draw(best);
  }

  // A hidden tab or a pause holds picture and sound together.
  let held = false, heldAt = 0;
  function holdOrGo() {
    const hold = document.hidden || status.paused;
    if (hold === held) return;
    held = hold;
    const now = performance.now() / 1000;
    if (hold) {
      heldAt = now;
      if (audio && run) audio.suspend();
    } else {
      if (run) {
        run.pausedFor += now - heldAt;
        run.lock = null;
      }
      if (audio && run) audio.resume();
    }
  }
  document.addEventListener('visibilitychange', holdOrGo);

  function fail(words) {
    setState('fault');
    status.fault = words;
    say(words);
  }

  // ------------------------------------------------------------ the test hook
  // ?test-capture=N&test-at=a,b&test-seconds=S runs N frames at once without prompt or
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
        if (window.retraceMaker) window.retraceMaker.prepare(module);
        module._web_run(allocTail(module, options.tail), options.sound ? 1 : 0, options.capture);
      } catch (e) {
        done(null, String(e));
      }
    });
  }

  // ------------------------------------------------------------ the maker
  // The maker's panel (maker.js) restarts the intro with its texts: the run
  // under way is dropped, and the next one starts a frame later, once the
  // dropped run's tick has seen it go.
  window.retracePage = {
    // A frame as the first look shows one: a PNG (as a data: address) of its
    // 320 x 400 pixels in their colours.
    still(pixels, dac) {
      const c = document.createElement('canvas');
      c.width = kWidth;
      c.height = kHeight;
      const ctx = c.getContext('2d');
      const picture = ctx.createImageData(kWidth, kHeight);
      paint(new Uint32Array(picture.data.buffer), pixels, dac);
      ctx.putImageData(picture, 0, 0);
      return c.toDataURL('image/png');
    },
    restart() {
      if (['capturing', 'captured', 'starting'].includes(status.state)) return;
      if (run) {
        run.ended = true;
        run.wake = null;
        run = null;
      }
      openAudio();
      requestAnimationFrame(() => start());
    },
  };
  if (window.retraceMaker && !options.capture) window.retraceMaker.start(makeModule);

  // ------------------------------------------------------------ go
  layout();
  showPoster();
  if (options.problem) {
    fail(options.problem);
  } else if (options.capture) {
    capture();
  } else if (typeof WebAssembly !== 'object') {
    fail('This browser cannot run WebAssembly, which the emulated PC needs.\nOpen the page in a current browser.');
  } else {
    setState('prompt');
    say(startWords + ' to start' + (options.sound ? '' : ' (no sound)') + '.\n' +
        (touch ? 'The ■ button' : 'The space bar') + ' ends the intro.');
    nextModule = makeModule();
  }
})();
