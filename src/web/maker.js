// The maker's panel: the scroll text and the pages' source edited beside the
// running intro, checked as they are typed by the same checker as retrace
// --assets (compiled into the page's module), the intro restarted with them
// (from the start, or from the scroll text's place under the cursor with the
// scroller's state as the codes before it leave it: web_maker_play_from), and
// RETRACE.EXE and this page written with them. Everything happens in the
// page; nothing is sent anywhere.
//
// It runs before page.js (make_page puts both in one script): it keeps the
// page's own text as it came, before the page script touches the document,
// for the page it writes. page.js calls window.retraceMaker.prepare(module)
// before each run.
(function () {
  const kPageSource = '<!DOCTYPE html>\n' + document.documentElement.outerHTML;
  const kScrollBlob = 3, kPagesBlob = 4;  // hw::blob's ScrollText and PageText
  const kCheckMs = 250;                   // a pause in typing this long checks the text
  // How the scroll text reads is worked out between the intro's frames, in
  // slices of at most this long (the scroller's frames a call, calls a slice).
  const kSliceMs = 6, kSliceFrames = 500;
  const kAssetsStart = '<script id="retrace-assets" type="application/json">';
  const kPosterStart = '<img id="poster" src="';
  const kStillBurstMs = 20;               // longest the first look's run keeps the page busy at once

  let checker = null;   // a module instance of its own: checks, and writes RETRACE.EXE
  let makeModule = null;  // page.js's way of making a module, with the page's own files
  let edited = false;   // the panel's texts, not the page's own, go to the runs
  let playFrom = 0;     // where in the scroll text the next run begins
  const texts = { scroll: '', pages: '' };
  const good = { scroll: true, pages: true };

  const bytesOf = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0) & 0xff);
  const textOf = (bytes) => Array.from(bytes, (b) => String.fromCharCode(b)).join('');

  function call(module, kind, text) {
    const bytes = bytesOf(text);
    const p = module._malloc(bytes.length || 1);
    module.HEAPU8.set(bytes, p);
    const messages = module.UTF8ToString(module._web_maker_check(kind, p, bytes.length));
    module._free(p);
    return messages;
  }

  // Gives a run's module the panel's texts.
  function prepare(module) {
    if (!edited) return;
    call(module, 0, texts.scroll);
    call(module, 1, texts.pages);
    module._web_maker_play_from(playFrom);
  }

  function blobOf(module, blob) {
    const p = module._web_maker_blob(blob), n = module._web_maker_blob_size(blob);
    return module.HEAPU8.slice(p, p + n);
  }

  function base64(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }

  // RETRACE.EXE with the panel's texts, or null and the reason.
  function exe() {
    const n = checker._web_maker_exe();
    if (!n) return { bytes: null, problem: checker.UTF8ToString(checker._web_maker_messages()) };
    const p = checker._web_maker_exe_bytes();
    return { bytes: checker.HEAPU8.slice(p, p + n), problem: '' };
  }

  // The first look of the page the panel writes: frame `frame` of the intro
  // with the panel's texts (and the files the page carried), as a PNG data:
  // address. A module of its own plays it from power-on, without a sound
  // card, as retrace --write-page draws a set's, in bursts between which the
  // running intro goes on; it is left where it stands once the frame is made.
  function stillFrame(frame) {
    return makeModule().then(({ module, handlers }) => new Promise((resolve, reject) => {
      for (const blob of [kScrollBlob, kPagesBlob]) {
        const bytes = blobOf(checker, blob);
        const p = module._malloc(bytes.length || 1);
        module.HEAPU8.set(bytes, p);
        module._web_use_blob(blob, p, bytes.length);
        module._free(p);
      }
      let still = null, burstEnd = 0;
      handlers.frame = (number, pixels, dac) => {
        if (number === frame) still = window.retracePage.still(pixels, dac);
      };
      handlers.audio = handlers.stdout = () => {};
      handlers.frameDone = (wakeUp) => {
        if (still) return resolve(still);
        if (performance.now() < burstEnd) return wakeUp();
        setTimeout(() => {
          burstEnd = performance.now() + kStillBurstMs;
          try {
            wakeUp();
          } catch (e) {
            reject(e);
          }
        }, 0);
      };
      handlers.exit = (code) => reject(new Error('the intro ended (' + code + ') before frame ' + frame +
                                                 (handlers.errors.length ? ': ' + handlers.errors.join(' ') : '')));
      const tail = module._malloc(1);
      module.HEAPU8[tail] = 0;  // no words after the program's name
      burstEnd = performance.now() + kStillBurstMs;
      module._web_run(tail, 0, 0);
    }));
  }

  // This page with the panel's texts (and the files the page carried), its
  // first look drawn with them: a promise of its text.
  function page() {
    const given = document.getElementById('retrace-assets');
    const blobs = given ? JSON.parse(given.textContent).blobs : {};
    blobs[kScrollBlob] = base64(blobOf(checker, kScrollBlob));
    blobs[kPagesBlob] = base64(blobOf(checker, kPagesBlob));
    const end = '</scr' + 'ipt>';
    const element = kAssetsStart + JSON.stringify({ blobs, pagesSource: base64(bytesOf(pagesBox.value)) }) + end;
    // The element sits in the head; the scripts (this one holds its name)
    // are in the body.
    const head = kPageSource.indexOf('</head>');
    const start = kPageSource.slice(0, head).indexOf(kAssetsStart);
    let text = kPageSource.slice(0, head) + element + '\n' + kPageSource.slice(head);
    if (start >= 0) {
      const after = kPageSource.indexOf(end, start) + end.length;
      text = kPageSource.slice(0, start) + element + kPageSource.slice(after);
    }
    const poster = text.indexOf(kPosterStart) + kPosterStart.length;
    const frame = Number(document.getElementById('poster').dataset.frame);
    return stillFrame(frame).then((url) => text.slice(0, poster) + url + text.slice(text.indexOf('"', poster)));
  }

  function download(name, bytes, type) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([bytes], { type }));
    a.download = name;
    document.body.appendChild(a);
    a.click();
    setTimeout(() => { URL.revokeObjectURL(a.href); a.remove(); }, 0);
  }

  // ------------------------------------------------------------ the panel
  const panel = document.createElement('section');
  panel.id = 'maker';
  panel.hidden = true;
  // Where it stands (beside the picture, or below it on a narrow screen) is
  // page.css's: the picture's box makes room for it.
  panel.innerHTML = `
    <h2 style="margin:0 0 .5em">Make your own</h2>
    <p style="margin:0 0 .5em">Codes: C0-C5 colour, S0 stop, S1-S3 speed, W1/W2 direction, Z the end.
      Pages: # title, &gt; centred line, --- next page, ; comment.</p>
    <label>Scroll text<textarea id="maker-scroll" rows="10" spellcheck="false"></textarea></label>
    <ul id="maker-scroll-messages"></ul>
    <label>Pages<textarea id="maker-pages" rows="10" spellcheck="false"></textarea></label>
    <ul id="maker-pages-messages"></ul>
    <p><button id="maker-restart">Restart</button>
      <button id="maker-from-cursor">Restart from the cursor</button></p>
    <p><button id="maker-exe">Download RETRACE.EXE</button>
      <button id="maker-page">Download this page</button></p>
    <p id="maker-problem"></p>`;
  for (const t of panel.querySelectorAll('textarea'))
    t.setAttribute('style', 'display:block;width:100%;box-sizing:border-box;font:13px monospace;' +
      'background:#000;color:#cfc;margin-top:.3em');
  const toggle = document.createElement('button');
  toggle.id = 'maker-toggle';
  toggle.textContent = 'Make your own';
  // What is typed or clicked in the panel is not for the intro.
  for (const type of ['keydown', 'keyup', 'pointerup', 'touchend', 'click'])
    for (const e of [panel, toggle]) e.addEventListener(type, (ev) => ev.stopPropagation());

  const $ = (id) => panel.querySelector('#' + id);
  const scrollBox = $('maker-scroll'), pagesBox = $('maker-pages');

  // "LINE:COLUMN: what" lines as a list; a click puts the cursor there.
  function show(list, box, messages) {
    list.textContent = '';
    for (const line of messages.split('\n').filter((l) => l)) {
      const li = document.createElement('li');
      li.textContent = line;
      li.className = /^\d+:\d+: warning:/.test(line) ? 'warning' : 'error';
      li.style.color = li.className === 'warning' ? '#fd6' : '#f88';
      li.style.cursor = 'pointer';
      li.addEventListener('click', () => {
        const m = /^(\d+):(\d+):/.exec(line);
        if (!m) return;
        const lines = box.value.split('\n');
        let at = 0;
        for (let k = 0; k < Number(m[1]) - 1 && k < lines.length; ++k) at += lines[k].length + 1;
        at += Number(m[2]) - 1;
        box.focus();
        box.setSelectionRange(at, at);
      });
      list.appendChild(li);
    }
  }

  // The readability warnings of a scroll text without errors, added to its
  // messages when they are ready; a newer text drops the check under way.
  let readability = 0;  // the check under way (a count of those started)
  const readabilityTime = { busyMs: 0, slices: 0, longestMs: 0, done: false };
  function checkReadability(messages) {
    const mine = ++readability;
    Object.assign(readabilityTime, { busyMs: 0, slices: 0, longestMs: 0, done: false });
    const slice = () => {
      if (mine !== readability) return;
      const start = performance.now();
      let warnings = 0;
      do {
        warnings = checker._web_maker_readability(kSliceFrames);
      } while (!warnings && performance.now() - start < kSliceMs);
      const took = performance.now() - start;
      readabilityTime.busyMs += took;
      readabilityTime.longestMs = Math.max(readabilityTime.longestMs, took);
      readabilityTime.slices += 1;
      if (!warnings) {
        setTimeout(slice, 0);
        return;
      }
      readabilityTime.done = true;
      show($('maker-scroll-messages'), scrollBox, messages + checker.UTF8ToString(warnings));
    };
    setTimeout(slice, 0);
  }

  function check(which) {
    const box = which === 'scroll' ? scrollBox : pagesBox;
    texts[which] = box.value;
    const messages = call(checker, which === 'scroll' ? 0 : 1, box.value);
    show($('maker-' + which + '-messages'), box, messages);
    good[which] = !/^\d+:\d+: (?!warning:)/m.test(messages) && !/^(?!\d+:\d+:)\S/m.test(messages);
    if (which === 'scroll') {
      if (good.scroll) checkReadability(messages);
      else ++readability;
    }
    return good[which];
  }

  // The place the cursor stands on, as the scroller would reach it: a
  // code's digit belongs to its code.
  function cursorPlace() {
    let at = scrollBox.selectionStart || 0;
    if (at > 0 && 'CSW'.includes(scrollBox.value[at - 1])) --at;
    return at;
  }

  function restart(from) {
    if (!good.scroll || !good.pages) return;
    edited = true;
    playFrom = from;
    if (window.retracePage) window.retracePage.restart();
  }

  let timer = 0;
  for (const [box, which] of [[scrollBox, 'scroll'], [pagesBox, 'pages']]) {
    box.addEventListener('input', () => {
      clearTimeout(timer);
      timer = setTimeout(() => {
        // The running intro shows the text at once, from where it was changed.
        if (check(which)) restart(which === 'scroll' ? cursorPlace() : 0);
      }, kCheckMs);
    });
  }
  $('maker-restart').addEventListener('click', () => restart(0));
  $('maker-from-cursor').addEventListener('click', () => restart(cursorPlace()));
  $('maker-exe').addEventListener('click', () => {
    const made = exe();
    $('maker-problem').textContent = made.problem;
    if (made.bytes) download('RETRACE.EXE', made.bytes, 'application/octet-stream');
  });
  // What to publish with a downloaded page: the files its footer links by a
  // plain name (the sound emulator's source and notice, which its licence
  // offers beside the page), as --write-page puts them beside a page it writes.
  function publishNote() {
    const names = [...document.querySelectorAll('#licence a[href]')]
      .map((a) => a.getAttribute('href'))
      .filter((name) => !/[/:?#\\]/.test(name));
    return names.length ? 'Publish it with ' + names.join(' and ') + ' beside it, as its footer offers them ' +
      '(they are beside this page).' : '';
  }
  $('maker-page').addEventListener('click', () => {
    $('maker-problem').textContent = 'Drawing the page\u2019s first look\u2026';
    page().then((text) => {
      $('maker-problem').textContent = publishNote();
      download('retrace.html', text, 'text/html');
    }, (e) => ($('maker-problem').textContent = 'The page was not written: ' + e.message));
  });
  toggle.addEventListener('click', () => {
    panel.hidden = !panel.hidden;
    toggle.textContent = panel.hidden ? 'Make your own' : 'Close';
    if (panel.hidden) delete document.body.dataset.maker;
    else document.body.dataset.maker = 'open';
  });

  function ready(module) {
    checker = module;
    const scroll = blobOf(module, kScrollBlob);
    scrollBox.value = texts.scroll = textOf(scroll);
    // A written page brings the source of its pages; the built one has the
    // build's.
    const given = document.getElementById('retrace-assets');
    const source = given && JSON.parse(given.textContent).pagesSource;
    pagesBox.value = texts.pages = source ? atob(source) : module.UTF8ToString(module._web_maker_pages_source());
    // The button in the title's line, where it covers nothing of the page's.
    document.querySelector('header').append(toggle);
    document.body.append(panel);
  }

  window.retraceMaker = {
    prepare,
    // Called by page.js with its way of making a module (with the page's
    // own files given to it).
    start(make) {
      makeModule = make;
      makeModule().then(({ module }) => ready(module));
    },
    // For the tests: what the buttons would download.
    exeBase64: () => { const made = exe(); return made.bytes ? base64(made.bytes) : made.problem; },
    page,
    publishNote,
    check: (which) => { check(which); return $('maker-' + which + '-messages').textContent; },
    // For the tests and measurements: the last readability check's cost.
    readabilityTime: () => Object.assign({}, readabilityTime),
  };
})();
