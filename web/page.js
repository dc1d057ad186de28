// page.js — the page around the web face: the canvas, the Test and Setup buttons, input,
// sound, the settings kept in the browser, a dropped desktop picture. Each run is a fresh
// instance of the module (createZandrel from zandrel.js); what the instance calls on the
// page is Module.zandrelPage (platform/host/web.cpp).
'use strict';

(function () {
  const kIniKey = 'zandrel.control.ini';   // the bytes of control.ini, one character each
  const kSettingsDir = '/settings';
  const params = new URLSearchParams(location.search);

  const body = document.body;
  const canvas = document.getElementById('screen');
  // desynchronized: the canvas hands its frames to the display without a commit of the page
  // (the main thread's rendering work per frame); the saver draws 20 frames a second.
  const ctx = canvas.getContext('2d', { alpha: false, desynchronized: true });
  const statusLine = document.getElementById('status');
  const buttons = { test: document.getElementById('test'), setup: document.getElementById('setup') };

  // What the tests and the benchmarks read.
  const stats = {
    firstFrameMs: null,     // performance.now() when a run first drew (from navigation)
    frames: 0,              // frames drawn in the current run
    frameHashes: null,      // SHA-256 of each whole frame (RGBA) with ?frames=1
    runs: 0, lastExit: null, errors: [],
    soundsPlayed: 0,        // sounds that reached Web Audio
    audio: [],              // the current run's sounds in Web Audio (see soundStart)
  };
  window.zandrelStats = stats;

  let running = null;       // the page side of the current run, or null
  let desktop = null;       // {width, height, rgba} of a dropped picture
  let audio = null;         // the AudioContext, made on the first click or key
  let lastPointer = null;   // [x, y] on the screen, where the pointer was last seen

  // ------------------------------------------------------------------ settings
  function bytesToString(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i += 4096)
      s += String.fromCharCode.apply(null, bytes.subarray(i, i + 4096));
    return s;
  }
  function stringToBytes(s) {
    const b = new Uint8Array(s.length);
    for (let i = 0; i < s.length; ++i) b[i] = s.charCodeAt(i) & 0xFF;
    return b;
  }
  function loadSettings(FS) {
    // Private, as a settings folder must be (one that others could write is refused).
    FS.mkdir(kSettingsDir, 0o700);
    const stored = localStorage.getItem(kIniKey);
    if (stored !== null) FS.writeFile(kSettingsDir + '/control.ini', stringToBytes(stored));
  }
  function saveSettings(FS) {
    try {
      const bytes = FS.readFile(kSettingsDir + '/control.ini');
      localStorage.setItem(kIniKey, bytesToString(bytes));
    } catch (e) {
      // No control.ini was written: nothing to keep.
    }
  }

  // ------------------------------------------------------------------ screen
  let scale = 1;
  function fit() {
    const stage = document.getElementById('stage');
    const w = canvas.width, h = canvas.height;
    scale = Math.max(1, Math.floor(Math.min(stage.clientWidth / w, stage.clientHeight / h)));
    canvas.style.width = (w * scale) + 'px';
    canvas.style.height = (h * scale) + 'px';
  }
  window.addEventListener('resize', fit);

  function screenPoint(ev) {
    const r = canvas.getBoundingClientRect();
    return [Math.floor((ev.clientX - r.left) / scale), Math.floor((ev.clientY - r.top) / scale)];
  }

  // ------------------------------------------------------------------ input
  // Physical keys (KeyboardEvent.code) to the old virtual keys, on the US layout.
  const kKeys = {
    Enter: 0x0D, NumpadEnter: 0x0D, Escape: 0x1B, Tab: 0x09, Backspace: 0x08, Space: 0x20,
    ArrowLeft: 0x25, ArrowUp: 0x26, ArrowRight: 0x27, ArrowDown: 0x28, Home: 0x24, End: 0x23,
    PageUp: 0x21, PageDown: 0x22, Insert: 0x2D, Delete: 0x2E,
    ShiftLeft: 0x10, ShiftRight: 0x10, ControlLeft: 0x11, ControlRight: 0x11,
    AltLeft: 0x12, AltRight: 0x12,
    Semicolon: 0xBA, Equal: 0xBB, Comma: 0xBC, Minus: 0xBD, Period: 0xBE, Slash: 0xBF,
    Backquote: 0xC0, BracketLeft: 0xDB, Backslash: 0xDC, BracketRight: 0xDD, Quote: 0xDE,
  };
  function virtualKey(code) {
    let m = /^Key([A-Z])$/.exec(code);
    if (m) return m[1].charCodeAt(0);
    m = /^Digit([0-9])$/.exec(code);
    if (m) return m[1].charCodeAt(0);
    m = /^F([0-9]{1,2})$/.exec(code);
    if (m && +m[1] >= 1 && +m[1] <= 12) return 0x6F + +m[1];
    return kKeys[code] || 0;
  }
  function modifiers(ev) {
    return (ev.shiftKey ? 1 : 0) | (ev.ctrlKey ? 2 : 0) | (ev.altKey ? 4 : 0);
  }
  function queue(record) {
    if (!running) return;
    running.input.push(record);
    running.wake();
  }

  canvas.addEventListener('mousemove', (ev) => {
    lastPointer = screenPoint(ev);
    queue([0, lastPointer[0], lastPointer[1], 0, 0, modifiers(ev)]);
  });
  canvas.addEventListener('mousedown', (ev) => {
    ev.preventDefault();
    canvas.focus();
    const p = screenPoint(ev);
    queue([1, p[0], p[1], ev.button, 0, modifiers(ev)]);
  });
  window.addEventListener('mouseup', (ev) => {
    if (!running) return;
    const p = screenPoint(ev);
    queue([2, p[0], p[1], ev.button, 0, modifiers(ev)]);
  });
  canvas.addEventListener('contextmenu', (ev) => ev.preventDefault());
  function onKey(down) {
    return (ev) => {
      if (!running) return;
      const vk = virtualKey(ev.code);
      if (!vk) return;
      // While the module runs its keys are its own: Escape, Tab, F1 and Alt included.
      ev.preventDefault();
      ev.stopPropagation();
      queue([down ? 3 : 4, 0, 0, 0, vk, modifiers(ev)]);
    };
  }
  window.addEventListener('keydown', onKey(true), true);
  window.addEventListener('keyup', onKey(false), true);

  // ------------------------------------------------------------------ sound
  // Browsers let a page play sound only after a click or a key: the first one makes the
  // AudioContext. While nothing plays the context is suspended, so the browser's audio
  // threads rest; a start resumes it (once a context has run, the page may resume it).
  let audioAllowed = false;   // the context has run once: the browser lets this page play
  function wakeAudio() {
    if (!audio && (window.AudioContext || window.webkitAudioContext)) {
      audio = new (window.AudioContext || window.webkitAudioContext)();
      audio.addEventListener('statechange', () => {
        if (audio.state !== 'running') return;
        audioAllowed = true;
        restAudio();
      });
    }
    if (audio && !audioAllowed && audio.state === 'suspended') audio.resume();
  }
  window.addEventListener('pointerdown', wakeAudio, true);
  window.addEventListener('keydown', wakeAudio, true);
  function restAudio() {
    if (audio && !playing && audio.state === 'running') audio.suspend();
  }

  // What Web Audio did, for the tests: one entry per sound started, its name and length
  // (ms), and on the AudioContext's clock how long it had played when the module stopped or
  // cut it (stopped, else null) and when Web Audio said it ended (ended).
  let playing = null;         // {source, entry} of the sound that plays
  function heardMs(p) { return Math.round((audio.currentTime - p.startedAt) * 1000); }
  function soundStop() {
    if (!playing) return;
    const p = playing;
    playing = null;
    p.entry.stopped = heardMs(p);
    try {
      p.source.stop();
    } catch (e) {
      // It had ended already.
    }
  }
  // A sound's samples as an AudioBuffer, made once per sound in a run (r.sounds).
  function soundBuffer(memory, at, bytes, rate, bits, channels) {
    const key = at + ':' + bytes;
    let buffer = running && running.sounds.get(key);
    if (buffer) return buffer;
    const frameBytes = (bits / 8) * channels;
    const frames = Math.floor(bytes / frameBytes);
    if (frames <= 0) return null;
    buffer = audio.createBuffer(channels, frames, rate);
    const view = new DataView(memory, at, bytes);
    for (let c = 0; c < channels; ++c) {
      const out = buffer.getChannelData(c);
      for (let i = 0; i < frames; ++i) {
        const b = i * frameBytes + c * (bits / 8);
        out[i] = bits === 8 ? (view.getUint8(b) - 128) / 128 : view.getInt16(b, true) / 32768;
      }
    }
    if (running) running.sounds.set(key, buffer);
    return buffer;
  }
  function soundStart(name, memory, at, bytes, rate, bits, channels, loop) {
    soundStop();   // a new sound cuts the one before, as sndPlaySound does
    if (audio && audio.state === 'running') audioAllowed = true;
    if (!audio || !audioAllowed) return;
    const buffer = soundBuffer(memory, at, bytes, rate, bits, channels);
    if (!buffer) return;
    if (audio.state === 'suspended') audio.resume();
    const source = audio.createBufferSource();
    source.buffer = buffer;
    source.loop = loop;
    source.connect(audio.destination);
    const p = { source, startedAt: audio.currentTime,
                entry: { name, ms: Math.round(buffer.duration * 1000), stopped: null, ended: null } };
    source.onended = () => {
      p.entry.ended = heardMs(p);
      source.disconnect();
      if (playing === p) playing = null;
      restAudio();
    };
    source.start();
    playing = p;
    stats.audio.push(p.entry);
    stats.soundsPlayed += 1;
  }
  stats.audioState = () => (audio ? audio.state : 'none');

  // ------------------------------------------------------------------ desktop picture
  function desktopFile() {
    const d = desktop;
    const out = new Uint8Array(8 + d.rgba.length);
    const v = new DataView(out.buffer);
    v.setUint32(0, d.width, true);
    v.setUint32(4, d.height, true);
    out.set(d.rgba, 8);
    return out;
  }
  window.addEventListener('dragover', (ev) => ev.preventDefault());
  window.addEventListener('drop', async (ev) => {
    ev.preventDefault();
    const file = ev.dataTransfer && ev.dataTransfer.files[0];
    if (!file) return;
    try {
      const bitmap = await createImageBitmap(file);
      const w = Math.min(bitmap.width, 4096), h = Math.min(bitmap.height, 4096);
      const off = document.createElement('canvas');
      off.width = w;
      off.height = h;
      const c = off.getContext('2d');
      c.drawImage(bitmap, 0, 0);
      desktop = { width: w, height: h, rgba: c.getImageData(0, 0, w, h).data };
      statusLine.textContent = 'Desktop: ' + file.name + ' (the next run starts over it).';
    } catch (e) {
      statusLine.textContent = file.name + ' is not a picture the browser can read.';
    }
  });

  // ------------------------------------------------------------------ frames
  async function hashFrame(rgba) {
    const digest = await crypto.subtle.digest('SHA-256', rgba);
    return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
  }

  // ------------------------------------------------------------------ a run
  function setState(state, text) {
    body.dataset.state = state;
    if (text !== undefined) statusLine.textContent = text;
  }

  async function run(cmd) {
    if (running || typeof createZandrel !== 'function') return;
    const env = { ZANDREL_SETTINGS_DIR: kSettingsDir };
    // Page parameters for the host settings a browser run can use.
    if (params.get('time')) env.ZANDREL_TIME = params.get('time');
    if (params.get('screen')) env.ZANDREL_SCREEN = params.get('screen');
    if (params.get('trace') === '1') env.ZANDREL_TRACE = '/zandrel/trace.txt';
    const keepHashes = params.get('frames') === '1';
    const r = {
      input: [], wakeUp: null, timer: 0, frame: null, FS: null, module: null, hashes: [],
      image: null, imageAt: 0, sounds: new Map(),
      wake() {
        if (!r.wakeUp) return;
        const w = r.wakeUp;
        r.wakeUp = null;
        clearTimeout(r.timer);
        try {
          w();
        } catch (e) {
          // The module ended while resumed here: exit unwinds through this call.
          if (!(e && e.name === 'ExitStatus')) throw e;
        }
      },
    };
    running = r;
    stats.frames = 0;
    stats.audio = [];
    stats.frameHashes = keepHashes ? r.hashes : null;
    stats.runs += 1;
    setState('running', cmd === '/s' ? 'Running the saver: move the mouse or press a key to end it.'
                                     : 'Setup is open.');
    canvas.focus();

    const page = {
      sleep(ms, wakeUp) {
        r.wakeUp = wakeUp;
        r.timer = setTimeout(() => r.wake(), ms);
      },
      takeInput(heap, at, max) {
        const n = Math.min(max, r.input.length);
        for (let i = 0; i < n; ++i) heap.set(r.input[i], at + i * 6);
        r.input.splice(0, n);
        return n;
      },
      // The rectangle's RGBA bytes lie at `at` in the instance's memory: the ImageData is a
      // view of them, made again only when the rectangle's size (or the memory) changes.
      draw(memory, at, left, top, width, height) {
        let img = r.image;
        if (!img || img.width !== width || img.height !== height || r.imageAt !== at ||
            img.data.buffer !== memory) {
          img = new ImageData(new Uint8ClampedArray(memory, at, width * height * 4), width, height);
          r.image = img;
          r.imageAt = at;
        }
        ctx.putImageData(img, left, top);
        if (stats.firstFrameMs === null) stats.firstFrameMs = performance.now();
        stats.frames += 1;
        if (keepHashes) {
          if (!r.frame) r.frame = new Uint8ClampedArray(canvas.width * canvas.height * 4);
          for (let y = 0; y < height; ++y)
            r.frame.set(img.data.subarray(y * width * 4, (y + 1) * width * 4),
                        ((top + y) * canvas.width + left) * 4);
          const slot = r.hashes.length;
          r.hashes.push(null);
          hashFrame(r.frame.slice()).then((h) => { r.hashes[slot] = h; });
        }
      },
      showPointer(shown) { canvas.classList.toggle('nopointer', !shown); },
      pointer() { return lastPointer; },
      soundStart, soundStop,
      // The module has ended: once its main has returned, the page is the page again.
      ended(code) { setTimeout(() => finish(code), 0); },
    };

    const screen = (env.ZANDREL_SCREEN || '640x480').split('x').map(Number);
    if (screen.length === 2 && screen[0] > 0 && screen[1] > 0) {
      canvas.width = screen[0];
      canvas.height = screen[1];
      fit();
    }
    const finish = (code, why) => {
      if (running !== r) return;
      soundStop();
      if (r.FS) saveSettings(r.FS);
      running = null;
      stats.lastExit = code;
      setState('idle', why || 'The run ended (exit code ' + code + ').');
      for (const b of Object.values(buttons)) b.disabled = false;
    };
    try {
      await createZandrel({
        arguments: [cmd],
        zandrelPage: page,
        noInitialRun: false,
        preRun: [(m) => {
          stats.instantiatedMs = performance.now();
          r.FS = m.FS;
          traceFS = m.FS;
          for (const [k, v] of Object.entries(env)) m.ENV[k] = v;
          loadSettings(m.FS);
          m.FS.mkdir('/zandrel');
          if (desktop) m.FS.writeFile('/zandrel/desktop.rgba', desktopFile());
        }],
        print: (line) => console.log(line),
        printErr: (line) => console.warn(line),
        onAbort: (what) => {
          stats.errors.push(String(what));
          finish(-1, 'The run stopped: ' + what);
        },
      });
    } catch (e) {
      finish(-1, 'The run could not start: ' + e);
    }
  }

  // The trace of the current (or last) run with ?trace=1; it never holds what was typed.
  let traceFS = null;
  window.zandrelTrace = function () {
    try {
      return traceFS ? bytesToString(traceFS.readFile('/zandrel/trace.txt')) : '';
    } catch (e) {
      return '';
    }
  };

  // ?bench=step: the animation step timed in an instance whose main does not run.
  async function benchStep() {
    const m = await createZandrel({ noInitialRun: true, zandrelPage: {} });
    stats.stepUs = m._zandrel_step_bench(3000);
  }

  buttons.test.addEventListener('click', () => run('/s'));
  buttons.setup.addEventListener('click', () => run('/c'));
  window.addEventListener('pagehide', () => { if (running && running.FS) saveSettings(running.FS); });

  // Called once zandrel.js has loaded: a link may start a run (?cmd=/s or ?cmd=/c).
  window.zandrelPageReady = function () {
    stats.scriptLoadedMs = performance.now();
    fit();
    if (params.get('bench') === 'step') {
      benchStep();
      return;
    }
    const cmd = params.get('cmd');
    if (cmd === '/s' || cmd === '/c') run(cmd);
  };
  window.zandrelRun = run;
})();
