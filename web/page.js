// page.js — the page around the web face: the canvas, the Test, Setup and Full screen
// buttons, input (a phone's keyboard too), sound, the settings kept in the browser, a dropped
// desktop picture, the idle start and the offline copy. Each run is a fresh instance of the
// module (createZandrel from zandrel.js); what the instance calls on the page is
// Module.zandrelPage (platform/host/web.cpp). Between runs the canvas shows the desktop the
// next run starts over, drawn by an instance whose main does not run.
'use strict';

(function () {
  const kIniKey = 'zandrel.control.ini';   // the bytes of control.ini, one character each
  const kIdleKey = 'zandrel.idle.minutes'; // the idle start's minutes; absent: it is off
  const kSettingsDir = '/settings';
  // The smallest and largest side a screen can have (kMinScreenSide and kMaxScreenSide in
  // platform/host/config.h, which refuses any other).
  const kScreenSide = [160, 4096];
  const params = new URLSearchParams(location.search);
  // A page opened from a file cannot fetch its WebAssembly: it must be served.
  const served = location.protocol === 'http:' || location.protocol === 'https:';
  // The WebAssembly is fetched and compiled once for all the page's instances (each run, the
  // desktop between runs), which instantiate it afresh: the page's first script started that
  // (index.html), and a failed try is made again when an instance is next asked for (a page
  // opened as a file would only be refused it, with an error). Where it cannot be compiled
  // ahead, an instance loads it itself.
  let compiled = window.zandrelWasm || null;   // a promise of the compiled module
  if (compiled) compiled.catch(() => { compiled = null; });
  function compileWasm() {
    if (!compiled && served && WebAssembly.compileStreaming) {
      compiled = WebAssembly.compileStreaming(fetch('zandrel.wasm'));
      compiled.catch(() => { compiled = null; });
    }
    return compiled;
  }
  compileWasm();
  // createZandrel's options for an instance of the module compiled ahead.
  function instanceOptions(options) {
    const ahead = compileWasm();
    if (!ahead) return options;
    return Object.assign(options, {
      instantiateWasm(imports, receive) {
        if (stats.askedMs === null) stats.askedMs = performance.now();
        // Instantiated at once, in the task that sees the compile end, and the module started
        // in the same task: no frame of the page is drawn between the two.
        ahead.then((module) => [new WebAssembly.Instance(module, imports), module])
          .catch((e) => {
            console.warn('The WebAssembly compiled ahead could not be used (' + e + '): it is loaded again.');
            return WebAssembly.instantiateStreaming(fetch('zandrel.wasm'), imports)
              .then((r) => [r.instance, r.module]);
          })
          .then(([instance, module]) => receive(instance, module))
          .catch((e) => {
            const what = 'the WebAssembly could not be loaded: ' + e;
            if (options.onAbort) options.onAbort(what);
            else console.error('An instance of the program cannot start: ' + what);
          });
        return {};
      },
    });
  }

  const body = document.body;
  const canvas = document.getElementById('screen');
  // desynchronized: the canvas hands its frames to the display without a commit of the page
  // (the main thread's rendering work per frame); the saver draws 20 frames a second.
  const ctx = canvas.getContext('2d', { alpha: false, desynchronized: true });
  const stage = document.getElementById('stage');
  const statusLine = document.getElementById('status');
  const buttons = { test: document.getElementById('test'), setup: document.getElementById('setup'),
                    fullscreen: document.getElementById('fullscreen') };
  const keysField = document.getElementById('keys');
  const idleBox = document.getElementById('idle');
  const idleMinutesField = document.getElementById('idle-minutes');

  // What the tests and the benchmarks read.
  const stats = {
    firstFrameMs: null,     // performance.now() when a run first drew (from navigation)
    scriptLoadedMs: null,   // ... when the page's scripts had run
    compiledMs: null,       // ... when the WebAssembly was first compiled
    askedMs: null,          // ... when a run's instance first asked for it (its runtime made)
    instantiatedMs: null,   // ... when a run's instance was ready, before the module starts
    frames: 0,              // frames drawn in the current run
    frameHashes: null,      // SHA-256 of each whole frame (RGBA) with ?frames=1
    runs: 0, lastExit: null, lastStart: null, errors: [],
    desktopsDrawn: 0,       // times the desktop was drawn between runs
    soundsPlayed: 0,        // sounds that reached Web Audio
    audio: [],              // the current run's sounds in Web Audio (see soundStart)
  };
  window.zandrelStats = stats;
  if (compiled) compiled.then(() => { if (stats.compiledMs === null) stats.compiledMs = performance.now(); }, () => {});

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
  // The screen fills the stage at a whole number of the display's own pixels to one of its
  // own, no fewer than make one page pixel (devicePixelRatio, rounded down: a display at 125%
  // shows the screen at one of its pixels to one, not at one and a quarter, which would draw
  // every fourth column twice). A stage too small for that scales the screen down smoothly.
  const wholeDevicePixels = () => Math.max(1, Math.floor(window.devicePixelRatio || 1));
  function fit() {
    const w = canvas.width, h = canvas.height;
    const ratio = window.devicePixelRatio || 1;
    const box = stage.getBoundingClientRect();   // in fractions of a pixel, as laid out
    const room = Math.min(box.width / w, box.height / h);
    // A hair's room for the layout's rounding: a screen the stage's own size fits at one.
    const devicePixels = Math.floor(room * ratio + 1e-6);
    const whole = devicePixels >= wholeDevicePixels();
    const scale = whole ? devicePixels / ratio : Math.max(room, 0.01);
    canvas.classList.toggle('smooth', !whole);
    canvas.style.width = (w * scale) + 'px';
    canvas.style.height = (h * scale) + 'px';
  }
  // Between runs the canvas shows the desktop at the size the next run takes: a phone turned
  // over gets it again at its new shape.
  let resized = 0;
  function stageChanged() {
    fit();
    if (running) return;
    clearTimeout(resized);
    resized = setTimeout(() => {
      const want = pageScreen();
      if (running || (want[0] === canvas.width && want[1] === canvas.height)) return;
      setScreenSize(want);
      drawDesktop();
    }, 100);
  }
  window.addEventListener('resize', stageChanged);
  // A page zoomed, or its window moved to a display of another density, keeps whole pixels:
  // the page's size need not change, the number of the display's pixels to one of it does.
  function watchPixelRatio() {
    matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`).addEventListener('change', () => {
      fit();
      watchPixelRatio();
    }, { once: true });
  }
  watchPixelRatio();
  // The bar wraps on a narrow page, and the keyboard of a phone takes room: the stage changes
  // size without the window doing so.
  if (window.ResizeObserver) new ResizeObserver(stageChanged).observe(stage);

  function screenPoint(ev) {
    const r = canvas.getBoundingClientRect();
    return [Math.floor((ev.clientX - r.left) * canvas.width / r.width),
            Math.floor((ev.clientY - r.top) * canvas.height / r.height)];
  }

  // The screen's size for a run in the page: ?screen=WxH, else 640 by 480 where the stage has
  // room for it. On a smaller stage (a phone) the screen takes the stage's shape, as large as
  // Setup's dialogs need to show whole, and at one page pixel to one of its own where the
  // stage allows.
  const kPageScreen = [640, 480];
  // The configuration dialog lies at 55,28 and is 454 by 309 pixels on any screen (its
  // template places it); the change-password dialog and the password prompt are smaller.
  const kDialogRoom = [520, 352];
  const screenSide = (n) => Math.min(kScreenSide[1], Math.max(kScreenSide[0], Math.floor(n)));
  function pageScreen() {
    const given = (params.get('screen') || '').split('x').map(Number);
    if (given.length === 2 && given.every((n) => Number.isInteger(n) && n >= kScreenSide[0] &&
                                                  n <= kScreenSide[1]))
      return given;
    const box = stage.getBoundingClientRect();
    const roomW = Math.floor(box.width), roomH = Math.floor(box.height);
    if (!roomW || !roomH || (roomW >= kPageScreen[0] && roomH >= kPageScreen[1])) return kPageScreen;
    const scale = Math.min(1, roomW / kDialogRoom[0], roomH / kDialogRoom[1]);
    return [screenSide(roomW / scale), screenSide(roomH / scale)];
  }
  function setScreenSize([w, h]) {
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    fit();
  }

  // ------------------------------------------------------------------ input
  // Keys by their place (KeyboardEvent.code) to the old virtual keys, as on the US layout.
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

  // Pointer events, so that a finger is a mouse: a tap is a click, a drag a movement.
  canvas.addEventListener('pointermove', (ev) => {
    lastPointer = screenPoint(ev);
    queue([0, lastPointer[0], lastPointer[1], 0, 0, modifiers(ev)]);
  });
  let pressed = 0;          // the buttons pressed on the screen, bit 1 << button
  canvas.addEventListener('pointerdown', (ev) => {
    ev.preventDefault();
    // A finger on the screen of a run brings up the phone's keyboard (its field), so that
    // the password prompt a tap may bring has the keyboard it needs.
    if (running && ev.pointerType === 'touch') keysField.focus({ preventScroll: true });
    else canvas.focus();
    const p = screenPoint(ev);
    lastPointer = p;
    if (running) pressed |= 1 << ev.button;
    queue([1, p[0], p[1], ev.button, 0, modifiers(ev)]);
  });
  // A button let go anywhere, once it was pressed on the screen (a tap on the page's own
  // field is none of the module's business).
  window.addEventListener('pointerup', (ev) => {
    if (!running || !(pressed & (1 << ev.button))) return;
    pressed &= ~(1 << ev.button);
    const p = screenPoint(ev);
    queue([2, p[0], p[1], ev.button, 0, modifiers(ev)]);
  });
  canvas.addEventListener('contextmenu', (ev) => ev.preventDefault());
  // Keys a phone's keyboard names without a physical code.
  const kNamedKeys = { Enter: 0x0D, Backspace: 0x08, Tab: 0x09, Escape: 0x1B };
  // The character a key press makes on the user's own layout (KeyboardEvent.key) as the
  // record's character, in Windows-1252; 0 when it makes none (a dead key, a named key, a
  // character outside the set) or when Ctrl or Alt is held without AltGr, whose characters
  // the platform makes itself.
  function typedCharacter(ev) {
    const altGr = ev.getModifierState && ev.getModifierState('AltGraph');
    if ((ev.ctrlKey || ev.altKey) && !altGr) return 0;
    const c = ev.key.normalize('NFC');
    if ([...c].length !== 1) return 0;
    const code = c.charCodeAt(0);
    if (code >= 0x20 && code < 0x7F) return code;
    return kAnsiUpper.get(c) || 0;
  }
  function onKey(down) {
    return (ev) => {
      if (!running) return;
      const ch = down ? typedCharacter(ev) : 0;
      // A letter is the virtual key its layout names it by (Z on a German keyboard's Y key);
      // other keys by their place on the keyboard; a key with no place of the US keyboard
      // that types a character is the key the platform keeps for another layout's.
      const letter = [...ev.key].length === 1 && /^[a-z]$/i.test(ev.key) ? ev.key.toUpperCase() : '';
      const vk = (letter && letter.charCodeAt(0)) || virtualKey(ev.code) || kNamedKeys[ev.key] ||
                 (ch ? kVkOtherLayout : 0);
      if (!vk) return;
      // While the module runs its keys are its own: Escape, Tab, F1 and Alt included.
      ev.preventDefault();
      ev.stopPropagation();
      // AltGr comes as Ctrl and Alt held together, as the period's platform reported it.
      const altGr = ev.getModifierState && ev.getModifierState('AltGraph');
      queue([down ? 3 : 4, 0, 0, ch, vk, modifiers(ev) | (altGr ? 6 : 0)]);
    };
  }
  window.addEventListener('keydown', onKey(true), true);
  window.addEventListener('keyup', onKey(false), true);

  // A phone's keyboard comes up for a text field only, and sends characters rather than keys:
  // the field forwards each as the key that makes it on the US layout (with Shift where it
  // takes one) and keeps nothing. A character of the rest of Windows' Western European set
  // (Windows-1252: é, ü, ß, €...) comes on the key the platform keeps for a character of
  // another layout (0xDF), with the character named in its record. What has no character
  // there is left out.
  const kShiftedDigits = ')!@#$%^&*(';
  const kOemKeys = [[0xBA, ';:'], [0xBB, '=+'], [0xBC, ',<'], [0xBD, '-_'], [0xBE, '.>'],
                    [0xBF, '/?'], [0xC0, '`~'], [0xDB, '[{'], [0xDC, '\\|'], [0xDD, ']}'],
                    [0xDE, '\'"']];
  const kVkOtherLayout = 0xDF;
  // The upper half of Windows-1252, as the browser decodes it (its C1 controls are the bytes
  // the set leaves undefined).
  const kAnsiUpper = new Map();
  {
    const decoder = new TextDecoder('windows-1252');
    for (let b = 0x80; b <= 0xFF; ++b) {
      const c = decoder.decode(Uint8Array.of(b));
      if (c.length === 1 && !(c.charCodeAt(0) >= 0x80 && c.charCodeAt(0) < 0xA0)) kAnsiUpper.set(c, b);
    }
  }
  // [virtual key, Shift, the record's character (0: the key's own)], or null.
  function keyForCharacter(c) {
    if (c >= 'a' && c <= 'z') return [c.toUpperCase().charCodeAt(0), false, 0];
    if (c >= 'A' && c <= 'Z') return [c.charCodeAt(0), true, 0];
    if (c >= '0' && c <= '9') return [c.charCodeAt(0), false, 0];
    if (c === ' ') return [0x20, false, 0];
    const d = kShiftedDigits.indexOf(c);
    if (d >= 0) return [0x30 + d, true, 0];
    for (const [vk, pair] of kOemKeys) {
      if (pair[0] === c) return [vk, false, 0];
      if (pair[1] === c) return [vk, true, 0];
    }
    const ansi = kAnsiUpper.get(c);
    return ansi ? [kVkOtherLayout, false, ansi] : null;
  }
  function pressKey(vk, shift, ch = 0) {
    if (shift) queue([3, 0, 0, 0, 0x10, 1]);
    queue([3, 0, 0, ch, vk, shift ? 1 : 0]);
    queue([4, 0, 0, 0, vk, shift ? 1 : 0]);
    if (shift) queue([4, 0, 0, 0, 0x10, 0]);
  }
  function typeCharacters(text) {
    let left = 0;
    // One character for a letter and its accent, as a keyboard may send them apart.
    for (const c of text.normalize('NFC')) {
      const key = keyForCharacter(c);
      if (key) pressKey(...key);
      else ++left;
    }
    if (left) {
      statusLine.textContent = 'Some of what was typed was left out: only the letters and signs ' +
        'of Western European languages (the Windows-1252 set) can be typed here.';
    }
  }
  keysField.addEventListener('beforeinput', (ev) => {
    if (!ev.cancelable) return;   // a composition: its text comes with the input event
    ev.preventDefault();
    if (!running) return;
    if (ev.inputType === 'insertText' || ev.inputType === 'insertReplacementText') {
      typeCharacters(ev.data || (ev.dataTransfer && ev.dataTransfer.getData('text/plain')) || '');
    } else if (ev.inputType.startsWith('deleteContentBackward')) {
      pressKey(0x08, false);
    } else if (ev.inputType === 'insertLineBreak') {
      pressKey(0x0D, false);
    }
  });
  // Its Enter is the module's: the field's form is never sent.
  keysField.form.addEventListener('submit', (ev) => ev.preventDefault());
  keysField.addEventListener('input', () => {
    const text = keysField.value;
    keysField.value = '';
    if (running && text) typeCharacters(text);
  });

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
      drawDesktop();
    } catch (e) {
      statusLine.textContent = file.name + ' is not a picture the browser can read.';
    }
  });

  // ------------------------------------------------------------------ frames
  async function hashFrame(rgba) {
    const digest = await crypto.subtle.digest('SHA-256', rgba);
    return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
  }

  // ------------------------------------------------------------------ the desktop between runs
  // An instance of the module whose main does not run draws the desktop the next run starts
  // over (the dropped picture, else the drawn default) at the page's screen size.
  let desktopModule = null;   // a promise of that instance
  async function drawDesktop() {
    if (typeof createZandrel !== 'function' || running) return;
    if (!desktopModule) {
      desktopModule = createZandrel(instanceOptions({ noInitialRun: true, zandrelPage: {},
                                                      printErr: (line) => console.warn(line) }));
    }
    let m;
    try {
      m = await desktopModule;
    } catch (e) {
      desktopModule = null;
      return;
    }
    if (running) return;
    try {
      m.FS.mkdir('/zandrel');
    } catch (e) {
      // It is there from the last time.
    }
    if (desktop) m.FS.writeFile('/zandrel/desktop.rgba', desktopFile());
    else if (m.FS.analyzePath('/zandrel/desktop.rgba').exists) m.FS.unlink('/zandrel/desktop.rgba');
    const w = canvas.width, h = canvas.height;
    const at = m._zandrel_desktop_rgba(w, h);
    if (!at) return;
    ctx.putImageData(new ImageData(new Uint8ClampedArray(m.HEAPU8.buffer, at, w * h * 4).slice(), w, h), 0, 0);
    stats.desktopsDrawn += 1;
  }

  // ------------------------------------------------------------------ the fonts
  // The fonts text is drawn with (zandrel-fonts.bin, platform/host/web_fonts.cpp) are not part
  // of the first download: they are fetched once, when a run first needs text (Setup at its
  // start, the saver at its first input, which may bring the password prompt), and put among
  // the files of each instance that asks. One that cannot be fetched is asked for again.
  let fontsBytes = null;    // a promise of the file's bytes
  function fonts() {
    if (!fontsBytes) {
      fontsBytes = fetch('zandrel-fonts.bin').then((res) => {
        if (!res.ok) throw new Error('the server answered ' + res.status);
        return res.arrayBuffer();
      }).then((b) => new Uint8Array(b));
      fontsBytes.catch(() => { fontsBytes = null; });
    }
    return fontsBytes;
  }
  function fontsFailed(e) {
    console.error('The fonts could not be loaded (text is drawn as boxes): ' + e);
  }

  // ------------------------------------------------------------------ a run
  function setState(state, text) {
    body.dataset.state = state;
    if (text !== undefined) statusLine.textContent = text;
  }

  // cmd: '/s' or '/c'. how.screen: [w, h] for this run (else the page's size); how.fullScreen:
  // the stage is full screen, and leaving it ends the saver; how.from: the control that gets
  // the focus back at the end; how.idle: started by the idle timer.
  async function run(cmd, how = {}) {
    if (running || !served || typeof createZandrel !== 'function') return;
    stopIdleTimer();
    const env = { ZANDREL_SETTINGS_DIR: kSettingsDir };
    // Page parameters for the host settings a browser run can use.
    if (params.get('time')) env.ZANDREL_TIME = params.get('time');
    if (params.get('trace') === '1') env.ZANDREL_TRACE = '/zandrel/trace.txt';
    const keepHashes = params.get('frames') === '1';
    const r = {
      input: [], wakeUp: null, timer: 0, frame: null, FS: null, module: null, hashes: [], fontsIn: false,
      image: null, imageAt: 0, sounds: new Map(), cmd, fullScreen: !!how.fullScreen,
      from: how.from || buttons.test, iniBefore: localStorage.getItem(kIniKey),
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
    pressed = 0;
    stats.frames = 0;
    stats.audio = [];
    stats.frameHashes = keepHashes ? r.hashes : null;
    stats.runs += 1;
    stats.lastStart = how.idle ? 'idle' : r.fullScreen ? 'fullscreen' : cmd;
    setState('running', cmd === '/s' ? 'The saver runs: move the mouse, press a key or tap to end it.'
                                     : 'Setup is open.');
    canvas.focus();
    // Measured in the run's own layout (on a small screen the paragraph gives way to it).
    const screenSize = how.screen || pageScreen();
    env.ZANDREL_SCREEN = screenSize.join('x');

    const page = {
      sleep(ms, wakeUp) {
        // The web test, making the list of the functions that wait (cmake/web_waits.txt),
        // is told the call stack of each wait.
        if (window.zandrelSawWait) window.zandrelSawWait(new Error().stack);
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
      // The program waits (Asyncify) until the fonts file is among its files, or cannot come;
      // input does not wake it meanwhile.
      fetchFonts(wakeUp) {
        if (r.fontsIn) return wakeUp();
        fonts().then((bytes) => {
          if (running !== r) return;
          r.FS.writeFile('/zandrel/fonts.bin', bytes);
          r.fontsIn = true;
        }).catch(fontsFailed).finally(() => {
          if (running !== r) return;
          try {
            wakeUp();
          } catch (e) {
            // The module ended while resumed here: exit unwinds through this call.
            if (!(e && e.name === 'ExitStatus')) throw e;
          }
        });
      },
      showPointer(shown) { canvas.classList.toggle('nopointer', !shown); },
      pointer() { return lastPointer; },
      soundStart, soundStop,
      // The module has ended: once its main has returned, the page is the page again.
      ended(code) { setTimeout(() => finish(code), 0); },
    };

    setScreenSize(screenSize);
    // The page as it was before the run: the page's screen size, the desktop drawn again, the
    // status in plain words, the focus on the control that started the run.
    const finish = (code, why) => {
      if (running !== r) return;
      soundStop();
      if (r.FS) saveSettings(r.FS);
      running = null;
      stats.lastExit = code;
      keysField.blur();
      if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
      let text = why;
      if (!text && cmd === '/s') text = 'The saver ended.';
      if (!text) text = localStorage.getItem(kIniKey) !== r.iniBefore ? 'Settings saved.' : 'Settings not changed.';
      setState('idle', text);
      // Measured in the page's layout between runs, the paragraph back.
      setScreenSize(pageScreen());
      drawDesktop();
      const back = r.from && document.contains(r.from) && !r.from.disabled ? r.from : buttons.test;
      back.focus();
      startIdleTimer();
    };
    // Setup opens its dialog at once: its fonts come before it starts.
    const fontsAtStart = cmd === '/s' ? null : await fonts().catch((e) => { fontsFailed(e); return null; });
    try {
      await createZandrel(instanceOptions({
        arguments: [cmd],
        zandrelPage: page,
        noInitialRun: false,
        preRun: [(m) => {
          if (stats.instantiatedMs === null) stats.instantiatedMs = performance.now();
          r.FS = m.FS;
          r.module = m;
          traceFS = m.FS;
          for (const [k, v] of Object.entries(env)) m.ENV[k] = v;
          loadSettings(m.FS);
          m.FS.mkdir('/zandrel');
          if (desktop) m.FS.writeFile('/zandrel/desktop.rgba', desktopFile());
          if (fontsAtStart) {
            m.FS.writeFile('/zandrel/fonts.bin', fontsAtStart);
            r.fontsIn = true;
          }
        }],
        print: (line) => console.log(line),
        printErr: (line) => console.warn(line),
        onAbort: (what) => {
          console.error('The run stopped: ' + what);
          stats.errors.push(String(what));
          finish(-1, 'The saver stopped because of an error in the page: ' + what);
        },
      }));
    } catch (e) {
      console.warn('The saver could not start: ' + e);
      finish(-1, 'The saver could not be loaded. Reload the page to try again.');
    }
  }

  // ------------------------------------------------------------------ full screen
  // The stage takes the whole display and the screen its size (within a screen's limits), at
  // as few of the display's pixels to one of its own as fit() allows. Leaving full screen
  // ends the saver as a key would: Shift, which every close trigger answers and no dialog does.
  async function runFullScreen() {
    if (running || !served) return;
    if (!stage.requestFullscreen) {
      statusLine.textContent = 'This browser cannot show the page full screen.';
      return;
    }
    try {
      await stage.requestFullscreen({ navigationUI: 'hide' });
    } catch (e) {
      statusLine.textContent = 'The browser did not let the page go full screen.';
      return;
    }
    // One of the screen's pixels to as many of the display's as fit() shows it at.
    const box = stage.getBoundingClientRect();
    const per = (window.devicePixelRatio || 1) / wholeDevicePixels();
    const w = (box.width || screen.width) * per, h = (box.height || screen.height) * per;
    run('/s', { screen: [screenSide(w), screenSide(h)], fullScreen: true,
                from: buttons.fullscreen });
  }
  document.addEventListener('fullscreenchange', () => {
    fit();
    if (!document.fullscreenElement && running && running.fullScreen) {
      running.fullScreen = false;
      pressKey(0x10, false);
    }
  });

  // ------------------------------------------------------------------ the idle start
  // After N minutes without input on the page, the saver starts by itself, as the period's
  // idle timer started it. N is kept beside control.ini; ?idle=N sets it for this page alone
  // (a kiosk's address), in minutes, fractions allowed.
  function storedIdleMinutes() {
    const n = Number(localStorage.getItem(kIdleKey));
    return Number.isFinite(n) && n > 0 ? n : 0;
  }
  let idleMinutes = storedIdleMinutes();
  if (params.has('idle')) {
    const n = Number(params.get('idle'));
    idleMinutes = Number.isFinite(n) && n > 0 ? n : 0;
  }
  let idleTimer = 0, idleDeadline = 0;
  function stopIdleTimer() {
    clearTimeout(idleTimer);
    idleTimer = 0;
  }
  function startIdleTimer() {
    stopIdleTimer();
    if (!(idleMinutes > 0) || running || !served) return;
    idleDeadline = performance.now() + idleMinutes * 60000;
    idleTimer = setTimeout(idleCheck, idleMinutes * 60000);
  }
  // A timer of a tab in the background may come late, never early; one that comes early
  // after a reset of the deadline waits for the rest.
  function idleCheck() {
    idleTimer = 0;
    if (running) return;
    const left = idleDeadline - performance.now();
    if (left > 20) {
      idleTimer = setTimeout(idleCheck, left);
      return;
    }
    // The focus goes back where it was, when that was one of the page's controls.
    const focused = document.activeElement;
    run('/s', { idle: true, from: focused && focused.matches('#bar button, #bar input') ? focused : buttons.test });
  }
  for (const type of ['pointermove', 'pointerdown', 'keydown', 'wheel', 'touchstart', 'input'])
    window.addEventListener(type, () => { if (!running && idleTimer) startIdleTimer(); },
                            { capture: true, passive: true });
  function showIdleOption() {
    idleBox.checked = idleMinutes > 0;
    if (idleMinutes > 0) idleMinutesField.value = String(idleMinutes);
  }
  function idleOptionChanged() {
    const n = Math.round(Number(idleMinutesField.value));
    const minutes = Number.isFinite(n) ? Math.min(999, Math.max(1, n)) : 5;
    idleMinutesField.value = String(minutes);
    idleMinutes = idleBox.checked ? minutes : 0;
    if (idleMinutes) localStorage.setItem(kIdleKey, String(minutes));
    else localStorage.removeItem(kIdleKey);
    statusLine.textContent = idleMinutes
      ? `The saver starts by itself after ${minutes} minute${minutes === 1 ? '' : 's'} without input on this page.`
      : 'The saver does not start by itself.';
    startIdleTimer();
  }
  idleBox.addEventListener('change', idleOptionChanged);
  idleMinutesField.addEventListener('change', () => { if (idleBox.checked) idleOptionChanged(); });

  // The trace of the current (or last) run with ?trace=1; it never holds what was typed.
  let traceFS = null;
  window.zandrelTrace = function () {
    try {
      return traceFS ? bytesToString(traceFS.readFile('/zandrel/trace.txt')) : '';
    } catch (e) {
      return '';
    }
  };

  // ?bench=step: the animation step timed in an instance whose main does not run, once at
  // once (stepUs) and again at each call of stepBench(steps), between the native program's
  // rounds.
  async function benchStep() {
    const m = await createZandrel(instanceOptions({ noInitialRun: true, zandrelPage: {} }));
    stats.stepBench = (steps) => m._zandrel_step_bench(steps);
    stats.stepUs = stats.stepBench(3000);
  }

  buttons.test.addEventListener('click', () => run('/s', { from: buttons.test }));
  buttons.setup.addEventListener('click', () => run('/c', { from: buttons.setup }));
  buttons.fullscreen.addEventListener('click', runFullScreen);
  window.addEventListener('pagehide', () => { if (running && running.FS) saveSettings(running.FS); });

  // ------------------------------------------------------------------ start
  showIdleOption();
  setScreenSize(pageScreen());
  if (!served) {
    // Opened as a file: the browser refuses the page its WebAssembly, so say what to do.
    // Nothing can run, by itself either: no control is offered.
    for (const b of [...Object.values(buttons), idleBox, idleMinutesField]) b.disabled = true;
    statusLine.textContent = 'This page must be served, not opened as a file. In the source ' +
      'folder run tools/web.sh and open the address it prints.';
  } else if ('serviceWorker' in navigator) {
    // The page's files kept for offline use (sw.js), fetched once the page has loaded so that
    // they do not compete with its own; the page works without it.
    window.addEventListener('load', () => setTimeout(() => {
      navigator.serviceWorker.register('sw.js').catch((e) => {
        console.warn('The page will not work offline: ' + e);
      });
    }, 500));
  }

  // Called at the end of the page's script, after the program's JavaScript (cmake/web_page.cmake
  // puts both into the page): a link may start a run (?cmd=/s or ?cmd=/c).
  window.zandrelPageReady = function () {
    stats.scriptLoadedMs = performance.now();
    fit();
    if (!served) return;
    if (params.get('bench') === 'step') {
      benchStep();
      return;
    }
    const cmd = params.get('cmd');
    if (cmd === '/s' || cmd === '/c') {
      run(cmd);
      return;
    }
    drawDesktop();
    startIdleTimer();
  };
  window.zandrelRun = run;
})();
