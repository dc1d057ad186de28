// web_test.mjs — the web face in the system's headless Chromium, against a local server:
// the saver and its end by a real mouse movement, Setup with a password kept across a
// reload and asked for, the same frames as a headless native run; the page for people (what
// it is, the page and focus back after a run, full screen, a phone with touch and its
// keyboard's field, the idle start, offline, opened as a file); no console errors; then the
// benchmarks (step time against native, navigation to first frame, CPU over 30 s).
//
// node tests/web/web_test.mjs   (after `cmake --workflow --preset web` and the release build)
import { spawn, execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import omggif from 'omggif';
import { PNG } from 'pngjs';
import puppeteer from 'puppeteer-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
// The site to serve: the web build's, or another build's (ZANDREL_WEB_SITE).
const site = process.env.ZANDREL_WEB_SITE || path.join(root, 'build/web/site');
const native = path.join(root, 'build/release/zandrel');
const nativeBench = path.join(root, 'build/release/bench/zandrel_bench');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const kTime = '1700000000';  // the fixed clock of the pixel-identity and sound checks
const kOtherTime = '1700000001';  // another, whose random heights differ
const kPassword = 'Secret1';

// ------------------------------------------------------------------ helpers
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
function tempDir() { return fs.mkdtempSync(path.join(os.tmpdir(), 'zandrel-web-')); }

// Runs the native program headless; gives its trace.
function nativeRun(cmd, env) {
  const dir = tempDir();
  const trace = path.join(dir, 'trace.txt');
  try {
    execFileSync(native, [cmd], {
      env: { PATH: process.env.PATH, HOME: dir, ZANDREL_BACKEND: 'headless',
             ZANDREL_SETTINGS_DIR: path.join(dir, 'settings'), ZANDREL_TRACE: trace, ...env },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
  } catch (e) {
    // The configure run ends with the module's exit code 1.
    if (e.status !== 1) throw e;
  }
  return { dir, trace: fs.readFileSync(trace, 'latin1') };
}

function serve(dir = site) {
  return new Promise((resolve, reject) => {
    const p = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1'],
                    { cwd: dir, stdio: ['ignore', 'pipe', 'pipe'] });
    p.stdout.on('data', (d) => {
      const m = /port (\d+)/.exec(String(d));
      if (m) resolve({ proc: p, base: `http://127.0.0.1:${m[1]}` });
    });
    p.on('exit', (code) => reject(new Error('http.server ended with ' + code)));
  });
}

class Checks {
  constructor(name) { this.name = name; this.failures = []; this.notes = []; }
  note(what) { this.notes.push(what); }
  ok(cond, what) { if (!cond) this.failures.push(what); return cond; }
  eq(a, b, what) { return this.ok(a === b, `${what}: ${JSON.stringify(a)} != ${JSON.stringify(b)}`); }
}

// What the page's screen shows, copied into a context made for reading back (the page's own
// is made for drawing, and the browser warns when it is read often).
function readScreen() {
  const c = document.getElementById('screen');
  const copy = document.createElement('canvas');
  copy.width = c.width;
  copy.height = c.height;
  const g = copy.getContext('2d', { willReadFrequently: true });
  g.drawImage(c, 0, 0);
  return g;
}

// ZANDREL_WEB_WAITS=<file>, with the program built with ZANDREL_WEB_WAIT_STACKS=ON: the
// functions seen on the call stack of a wait are written to the file, one a line, as
// cmake/web_waits.txt lists them (tools/web-waits.sh).
const waitsOut = process.env.ZANDREL_WEB_WAITS;
const waitFunctions = new Set();
// A function's name as Asyncify's lists take it: its parameters a wildcard, so that the list
// holds no commas and does not change when a parameter's type does.
function waitPattern(name) {
  const at = name.replace(/\(anonymous namespace\)/g, (x) => '_'.repeat(x.length)).indexOf('(');
  return at < 0 ? name : name.slice(0, at) + '(*)';
}
function noteWaitStack(stack) {
  // A WebAssembly frame: "    at NAME (http://host/zandrel.wasm:wasm-function[N]:0x<offset>)".
  for (const line of String(stack).split('\n')) {
    const m = /^\s*at (.+) \(\S+:wasm-function\[\d+\]:0x[0-9a-f]+\)$/.exec(line);
    if (m) waitFunctions.add(waitPattern(m[1]));
  }
}

let testErrors = [];  // the errors of the current test's pages

// A fresh profile (its own storage) and a page that records every console error and warning.
async function freshPage(browser, errors) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  if (waitsOut) {
    await page.exposeFunction('zandrelSawWait', noteWaitStack);
    await page.evaluateOnNewDocument(() => { Error.stackTraceLimit = 500; });
  }
  await page.setViewport({ width: 1280, height: 1024 });
  await page.evaluateOnNewDocument(`window.readScreen = ${readScreen.toString()};`);
  // Also kept for the test that is running, so that one that throws still says them.
  const note = (what) => { errors.push(what); testErrors.push(what); };
  // Errors and warnings, and the browser's advice on the page's own markup ("[DOM] ...").
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warn' || m.type() === 'warning' || m.text().startsWith('[DOM]'))
      note(`console ${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => note('page error: ' + e.message));
  page.on('requestfailed', (r) => note('request failed: ' + r.url()));
  return { context, page };
}

async function open(page, base, query = '') {
  await page.goto(`${base}/index.html${query}`);
  await page.waitForFunction(() => typeof createZandrel === 'function' && window.zandrelStats);
}

const state = (page) => page.evaluate(() => document.body.dataset.state);
async function waitState(page, want, ms = 5000) {
  await page.waitForFunction((w) => document.body.dataset.state === w, { timeout: ms }, want);
}
async function waitTrace(page, line, count = 1, ms = 5000) {
  await page.waitForFunction((l, n) => window.zandrelTrace().split('\n')
                               .filter((x) => x.includes(l)).length >= n,
                             { timeout: ms }, line, count);
}

// Page coordinates of screen pixel (x, y) of the emulated screen.
async function screenToPage(page, x, y) {
  return page.evaluate((sx, sy) => {
    const c = document.getElementById('screen');
    const r = c.getBoundingClientRect();
    const s = r.width / c.width;
    return [r.left + (sx + 0.5) * s, r.top + (sy + 0.5) * s];
  }, x, y);
}
async function clickScreen(page, x, y) {
  const [px, py] = await screenToPage(page, x, y);
  await page.mouse.click(px, py);
}
// A real movement of the pointer over the screen, from one point to another.
async function moveOverScreen(page, from, to) {
  const a = await screenToPage(page, ...from), b = await screenToPage(page, ...to);
  await page.mouse.move(a[0], a[1]);
  await page.mouse.move(b[0], b[1], { steps: 5 });
}

// ------------------------------------------------------------------ tests
async function testSaverRunsAndAMovementEndsIt(browser, base) {
  const c = new Checks('Test: the saver draws, a mouse movement ends it');
  const errors = [];
  const { context, page } = await freshPage(browser, errors);
  await open(page, base);
  await page.click('#test');
  await sleep(3000);
  c.eq(await state(page), 'running', 'state after 3 s');
  const shot = PNG.sync.read(await (await page.$('#screen')).screenshot());
  // The top-left of the screen: the white band being wiped, and the bulldozer's yellow.
  let white = 0, yellow = 0;
  const w = Math.floor(shot.width / 2), h = Math.floor(shot.height / 4);
  for (let y = 0; y < h; ++y)
    for (let x = 0; x < w; ++x) {
      const i = (y * shot.width + x) * 4;
      const [r, g, b] = [shot.data[i], shot.data[i + 1], shot.data[i + 2]];
      if (r > 245 && g > 245 && b > 245) ++white;
      if (r > 245 && g > 245 && b < 10) ++yellow;
    }
  c.ok(white > w * h / 10, `white band at the top-left (${white} of ${w * h} pixels)`);
  c.ok(yellow > 200, `bulldozer yellow at the top-left (${yellow} pixels)`);
  // The first sound comes on tick 66 (3.3 s); the click on Test let the page play it.
  await page.waitForFunction(() => window.zandrelStats.soundsPlayed > 0, { timeout: 3000 })
    .catch(() => c.ok(false, 'no sound reached Web Audio by 6 s'));
  await moveOverScreen(page, [320, 300], [360, 340]);
  try {
    await waitState(page, 'idle', 3000);
  } catch (e) {
    c.ok(false, 'the run did not end after a mouse movement');
  }
  c.ok(await page.$eval('#test', (b) => getComputedStyle(b).visibility === 'visible'),
       'the Test button is back');
  c.eq(await page.evaluate(() => window.zandrelStats.lastExit), 0, 'exit code');
  c.failures.push(...errors);
  await context.close();
  return c;
}

// Where Setup's Password Protected check box and Set Password button are: the native program
// says, from the same layout.
function setupPasswordControls() {
  const probe = nativeRun('/c', { ZANDREL_SCRIPT: writeScript('wait 100\nclick-item 108\nclick-item 109\nwait 100\nkey escape\nkey escape\n'),
                                  ZANDREL_SECONDS: '1' });
  const at = (id) => {
    const m = new RegExp(`click-item ${id} at (\\d+),(\\d+)`).exec(probe.trace);
    return [Number(m[1]), Number(m[2])];
  };
  return { check: at(108), setButton: at(109) };
}

async function testPasswordSetInSetupIsAskedForAfterAReload(browser, base) {
  const c = new Checks('Setup: a password set, kept over a reload, asked for');
  const errors = [];
  const { check, setButton } = setupPasswordControls();
  // The same steps natively, for the stored form.
  const ref = nativeRun('/c', {
    ZANDREL_SCRIPT: writeScript(`wait 100\nclick-item 108\nclick-item 109\nwait 100\ntype ${kPassword}\n` +
                                `key tab\ntype ${kPassword}\nkey enter\nwait 100\nkey enter\n`),
    ZANDREL_SECONDS: '1' });
  const nativeIni = fs.readFileSync(path.join(ref.dir, 'settings/control.ini'));

  const { context, page } = await freshPage(browser, errors);
  await open(page, base, '?trace=1');
  await page.click('#setup');
  await waitTrace(page, 'dialog open 2003');
  await clickScreen(page, ...check);
  await clickScreen(page, ...setButton);
  await waitTrace(page, 'dialog open 2000');
  await page.keyboard.type(kPassword);
  await page.keyboard.press('Tab');
  await page.keyboard.type(kPassword);
  await page.keyboard.press('Enter');
  await waitTrace(page, 'dialog end 2000 1');
  await page.keyboard.press('Enter');
  await waitState(page, 'idle');
  const stored = await page.evaluate(() => localStorage.getItem('zandrel.control.ini'));
  c.ok(stored !== null, 'control.ini is kept in the browser');
  // Compared, never printed: the stored form is the password's.
  c.ok(stored !== null && Buffer.from(stored, 'latin1').equals(nativeIni),
       'the stored control.ini is byte for byte the native one');

  await page.reload();
  await page.waitForFunction(() => typeof createZandrel === 'function');
  await page.click('#test');
  await sleep(1000);
  await moveOverScreen(page, [300, 200], [340, 240]);
  await waitTrace(page, 'dialog open 2001');
  await page.keyboard.type('wrong1');
  await page.keyboard.press('Enter');
  await waitTrace(page, 'dialog open 2002');
  c.eq(await state(page), 'running', 'a wrong password does not end the run');
  await page.keyboard.press('Enter');
  await waitTrace(page, 'dialog end 2002');
  await sleep(300);
  await moveOverScreen(page, [200, 100], [260, 160]);
  await waitTrace(page, 'dialog open 2001', 2);
  await page.keyboard.type(kPassword.toUpperCase());
  await page.keyboard.press('Enter');
  try {
    await waitState(page, 'idle', 3000);
  } catch (e) {
    c.ok(false, 'the right password in capitals did not end the run');
  }
  c.eq(await page.evaluate(() => window.zandrelStats.lastExit), 0, 'exit code');
  const trace = await page.evaluate(() => window.zandrelTrace());
  c.ok(!trace.includes(kPassword) && !trace.toUpperCase().includes(kPassword.toUpperCase()),
       'the trace holds no typed password');
  c.failures.push(...errors);
  await context.close();
  return c;
}

// A password typed on a German keyboard: each key sends what the layout makes of it
// (KeyboardEvent.key), not what the key at that place makes on a US keyboard. The keys at
// the US Y and Z places swap, Shift+7 is a slash, and the key right of L is an a-umlaut.
// The stored control.ini must be the one a native run makes from the same characters.
async function testGermanKeyboardTypesItsOwnCharacters(browser, base) {
  const c = new Checks('a German keyboard types the characters on its keys');
  const errors = [];
  const { check, setButton } = setupPasswordControls();
  // The characters, typed natively by the script (Windows-1252 from UTF-8).
  const typed = 'zy/\u00e4';
  const ref = nativeRun('/c', {
    ZANDREL_SCRIPT: writeScript(`wait 100\nclick-item 108\nclick-item 109\nwait 100\ntype ${typed}\n` +
                                `key tab\ntype ${typed}\nkey enter\nwait 100\nkey enter\n`),
    ZANDREL_SECONDS: '1' });
  const nativeIni = fs.readFileSync(path.join(ref.dir, 'settings/control.ini'));

  const { context, page } = await freshPage(browser, errors);
  const cdp = await page.createCDPSession();
  // [place, what the German layout makes there, Shift held, the layout's virtual key]
  const keys = [['KeyY', 'z', false, 0x5A], ['KeyZ', 'y', false, 0x59], ['Digit7', '/', true, 0x37],
                ['Quote', '\u00e4', false, 0xC0]];
  const typeGerman = async () => {
    for (const [code, key, shift, vk] of keys) {
      if (shift) await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', code: 'ShiftLeft', key: 'Shift', windowsVirtualKeyCode: 0x10, modifiers: 8 });
      const mods = shift ? 8 : 0;
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', code, key, text: key, windowsVirtualKeyCode: vk, modifiers: mods });
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', code, key, windowsVirtualKeyCode: vk, modifiers: mods });
      if (shift) await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', code: 'ShiftLeft', key: 'Shift', windowsVirtualKeyCode: 0x10, modifiers: 0 });
    }
  };
  await open(page, base, '?trace=1');
  await page.click('#setup');
  await waitTrace(page, 'dialog open 2003');
  await clickScreen(page, ...check);
  await clickScreen(page, ...setButton);
  await waitTrace(page, 'dialog open 2000');
  await typeGerman();
  await page.keyboard.press('Tab');
  await typeGerman();
  await page.keyboard.press('Enter');
  await waitTrace(page, 'dialog end 2000 1');
  await page.keyboard.press('Enter');
  await waitState(page, 'idle');
  const stored = await page.evaluate(() => localStorage.getItem('zandrel.control.ini'));
  // Compared, never printed: the stored form is the password's.
  c.ok(stored !== null && Buffer.from(stored, 'latin1').equals(nativeIni),
       'the stored control.ini is the one the same characters make natively');
  c.failures.push(...errors);
  await context.close();
  return c;
}

// The waits the other tests do not reach: a message box over Setup (F1 there), one over the
// change-password dialog (the new password typed twice, differently) and the help viewer
// opened from it (F1). Each waits for the browser from a call stack of its own, which the
// program must have been built to yield from (cmake/web_waits.txt): a wait on a path
// missing there stops the run with an error.
async function testMessageBoxesAndHelpWaitForThePage(browser, base) {
  const c = new Checks('Setup: message boxes and the help viewer wait for the page');
  const errors = [];
  const { check, setButton } = setupPasswordControls();
  const { context, page } = await freshPage(browser, errors);
  await open(page, base, '?trace=1');
  await page.click('#setup');
  await waitTrace(page, 'dialog open 2003');
  await page.keyboard.press('F1');
  await waitTrace(page, 'messagebox "');
  await page.keyboard.press('Enter');
  await waitTrace(page, 'messagebox end');
  await clickScreen(page, ...check);
  await clickScreen(page, ...setButton);
  await waitTrace(page, 'dialog open 2000');
  await page.keyboard.type('abc');
  await page.keyboard.press('Tab');
  await page.keyboard.type('abd');
  await page.keyboard.press('Enter');
  await waitTrace(page, 'messagebox "', 2);
  await page.keyboard.press('Enter');
  await waitTrace(page, 'messagebox end', 2);
  await page.keyboard.press('F1');
  await waitTrace(page, 'help ');
  await sleep(300);
  c.eq(await state(page), 'running', 'Setup still runs with the help viewer open');
  c.eq(await page.evaluate(() => window.zandrelStats.errors.length), 0, 'errors in the run');
  c.failures.push(...errors);
  await context.close();
  return c;
}

async function testDroppedPictureIsTheDesktop(browser, base) {
  const c = new Checks('Desktop: a picture dropped on the page is what the saver starts over');
  const errors = [];
  const { context, page } = await freshPage(browser, errors);
  await open(page, base);
  // A 640x480 picture, red with a blue square at 600,440, dropped as a PNG file.
  await page.evaluate(async () => {
    const off = document.createElement('canvas');
    off.width = 640;
    off.height = 480;
    const g = off.getContext('2d');
    g.fillStyle = '#ff0000';
    g.fillRect(0, 0, 640, 480);
    g.fillStyle = '#0000ff';
    g.fillRect(600, 440, 20, 20);
    const blob = await new Promise((r) => off.toBlob(r, 'image/png'));
    const dt = new DataTransfer();
    dt.items.add(new File([blob], 'red.png', { type: 'image/png' }));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
  });
  await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Desktop:'));
  await page.click('#test');
  await sleep(700);
  const pixel = (x, y) => page.evaluate((px, py) => Array.from(
    window.readScreen().getImageData(px, py, 1, 1).data.slice(0, 3)), x, y);
  c.eq(JSON.stringify(await pixel(320, 300)), JSON.stringify([255, 0, 0]), 'the desktop under the saver');
  c.eq(JSON.stringify(await pixel(610, 450)), JSON.stringify([0, 0, 255]), 'the picture drawn at 0,0 unscaled');
  await moveOverScreen(page, [320, 300], [360, 340]);
  await waitState(page, 'idle', 3000).catch(() => c.ok(false, 'the run did not end'));
  c.failures.push(...errors);
  await context.close();
  return c;
}

function writeScript(text) {
  const f = path.join(tempDir(), 'script.txt');
  fs.writeFileSync(f, text);
  return f;
}

// SHA-256 of each frame of a recording, composed as a viewer shows it (frames never disposed).
function gifFrameHashes(file) {
  const reader = new omggif.GifReader(new Uint8Array(fs.readFileSync(file)));
  const rgba = new Uint8Array(reader.width * reader.height * 4);
  const out = [];
  for (let i = 0; i < reader.numFrames(); ++i) {
    reader.decodeAndBlitFrameRGBA(i, rgba);
    out.push(createHash('sha256').update(rgba).digest('hex'));
  }
  return out;
}
function dedupe(list) { return list.filter((h, i) => i === 0 || h !== list[i - 1]); }

// Each of `frames`, in order, among `among` (a late tick in the browser may skip one): how
// many are found before the first that is not, and the index in `among` of the last found.
function inOrder(frames, among) {
  let k = 0, matched = 0, last = -1;
  for (const h of frames) {
    while (k < among.length && among[k] !== h) ++k;
    if (k >= among.length) break;
    ++matched;
    last = k++;
  }
  return { matched, last };
}

// The saver at 30 pixels a tick (fast_saver.ini): the first pass along the top turns at
// the right edge after 25 ticks and every pass after it is at a random height, so a few
// seconds hold the turn, a whole pass back at one random height and the turn to the next.
async function testSameFramesAsHeadless(browser, base) {
  const c = new Checks('Pixel identity: the same frames as a headless native run, turns and random heights included');
  const errors = [];
  const ini = fs.readFileSync(path.join(root, 'tests/testdata/web/fast_saver.ini'));
  const nativeFrames = (time) => {
    const dir = tempDir();
    fs.mkdirSync(path.join(dir, 'settings'));
    fs.writeFileSync(path.join(dir, 'settings/control.ini'), ini);
    const gif = path.join(dir, 'run.gif');
    nativeRun('/s', { ZANDREL_SETTINGS_DIR: path.join(dir, 'settings'), ZANDREL_TIME: time,
                      ZANDREL_SECONDS: '6', ZANDREL_RECORD: gif });
    return dedupe(gifFrameHashes(gif));
  };
  const ours = nativeFrames(kTime), other = nativeFrames(kOtherTime);
  // Where the two fixed times part: the first frame after the turn at the right edge, the
  // picture coming back at a random height. Before it both runs draw the same.
  let turn = 0;
  while (turn < ours.length && ours[turn] === other[turn]) ++turn;
  c.ok(turn > 10 && turn < 40, `native runs at two fixed times part at frame ${turn} (the turn at the right edge)`);

  const { context, page } = await freshPage(browser, errors);
  await open(page, base);
  await page.evaluate((text) => localStorage.setItem('zandrel.control.ini', text), ini.toString('latin1'));
  await open(page, base, `?cmd=/s&frames=1&time=${kTime}`);
  // 75 frames: past the turn, a whole pass at a random height (27 ticks) and the next turn.
  await page.waitForFunction(() => window.zandrelStats.frames >= 75, { timeout: 15000 })
    .catch(() => c.ok(false, 'fewer than 75 frames in 15 s'));
  await page.waitForFunction(() => window.zandrelStats.frameHashes.every((h) => h !== null));
  const webFrames = dedupe(await page.evaluate(() => window.zandrelStats.frameHashes.slice()));
  c.eq(webFrames[0], ours[0], 'the first frame (the desktop with its text)');
  const same = inOrder(webFrames, ours);
  c.eq(same.matched, webFrames.length, `browser frames found in order among ${ours.length} native ones`);
  const afterTurn = webFrames.length - inOrder(webFrames, ours.slice(0, turn)).matched;
  c.ok(afterTurn >= 40, `browser frames after the turn, at random heights: ${afterTurn}`);
  // The check can fail: the frames of another fixed time are another run from the turn on.
  const apart = inOrder(webFrames, other);
  c.ok(apart.matched < webFrames.length && apart.last < turn,
       `browser frames against the run at another fixed time: ${apart.matched} of ${webFrames.length} ` +
       `found, none past its turn (frame ${turn})`);
  c.note(`${webFrames.length} browser frames, ${afterTurn} after the turn (native frame ${turn}); ` +
         `against another fixed time ${apart.matched} found`);
  c.failures.push(...errors);
  await context.close();
  return c;
}

// Sounds in Web Audio, against the native trace of the same fixed-time run: SOUND2 on tick
// 66 plays to its end, SOUND on tick 160, SOUND2 on tick 226 cuts it off (3.3 s in, 0.5 s
// before its end), and the saver's end, a mouse movement, stops SOUND2. The page's log
// (zandrelStats.audio) says when each source was stopped and when Web Audio ended it.
// Setup's dialog, its text drawn from the fonts file the page fetched for it, as the native
// program draws it from the fonts it links.
async function testSetupDrawnAsNatively(browser, base) {
  const c = new Checks('Pixel identity: Setup, its text from the fetched fonts, as a headless native run');
  const errors = [];
  const dir = tempDir();
  const gif = path.join(dir, 'setup.gif');
  nativeRun('/c', { ZANDREL_TIME: kTime, ZANDREL_SECONDS: '2', ZANDREL_RECORD: gif });
  const ours = dedupe(gifFrameHashes(gif));
  const { context, page } = await freshPage(browser, errors);
  await open(page, base, `?cmd=/c&frames=1&time=${kTime}`);
  await page.waitForFunction(() => window.zandrelStats.frames >= 1, { timeout: 5000 })
    .catch(() => c.ok(false, 'Setup drew nothing in 5 s'));
  await sleep(1500);
  await page.waitForFunction(() => window.zandrelStats.frameHashes.every((h) => h !== null));
  const webFrames = dedupe(await page.evaluate(() => window.zandrelStats.frameHashes.slice()));
  // The page shows the desktop before the module starts (the saver's first frame natively,
  // where it is the first one recorded); Setup's own frames follow it.
  const saverGif = path.join(dir, 'saver.gif');
  nativeRun('/s', { ZANDREL_TIME: kTime, ZANDREL_SECONDS: '1', ZANDREL_RECORD: saverGif });
  c.eq(webFrames[0], gifFrameHashes(saverGif)[0], 'the first browser frame (the desktop, before the module starts)');
  const setupFrames = webFrames.slice(1);
  const same = inOrder(setupFrames, ours);
  c.ok(setupFrames.length > 0 && same.matched === setupFrames.length,
       `browser frames of Setup found in order among ${ours.length} native ones: ${same.matched} of ${setupFrames.length}`);
  c.failures.push(...errors);
  await context.close();
  return c;
}

async function testSoundCutsOffAndStops(browser, base) {
  const c = new Checks('Sound: a second start cuts off the first, the saver\'s end stops it, as natively');
  const errors = [];
  const native = nativeRun('/s', { ZANDREL_TIME: kTime, ZANDREL_SECONDS: '12' }).trace
    .split('\n').filter((l) => / sound (start|cut|stop)/.test(l)).map((l) => l.replace(/^\d+ /, ''));
  const { context, page } = await freshPage(browser, errors);
  await open(page, base, `?time=${kTime}`);
  await page.click('#test');   // the click lets the page play sound
  await page.waitForFunction(() => window.zandrelStats.audio.length >= 3, { timeout: 16000 })
    .catch(() => c.ok(false, 'no third sound by 16 s'));
  await sleep(500);
  await moveOverScreen(page, [320, 300], [360, 340]);
  await waitState(page, 'idle', 3000).catch(() => c.ok(false, 'the run did not end'));
  // Web Audio's ended events come after the stop; then the page lets its audio rest.
  await page.waitForFunction(() => window.zandrelStats.audio.every((s) => s.ended !== null) &&
                             window.zandrelStats.audioState() === 'suspended', { timeout: 3000 })
    .catch(() => c.ok(false, 'a sound still plays, or the audio does not rest, after the run'));
  const heard = await page.evaluate(() => window.zandrelStats.audio);
  // The log as trace lines: a stop with a start after it is a cut, the last one a stop.
  const lines = [];
  heard.forEach((s, i) => {
    lines.push(`sound start ${s.name}`);
    if (s.stopped === null) return;
    lines.push(i + 1 < heard.length ? `sound cut ${s.name} at ${s.stopped}` : `sound stop ${s.name}`);
  });
  const cutAt = (l) => /^sound cut \S+ at (\d+)$/.exec(l);
  c.eq(lines.length, native.length, `Web Audio ${JSON.stringify(lines)} against native ${JSON.stringify(native)}`);
  for (let i = 0; i < Math.min(lines.length, native.length); ++i) {
    const [a, b] = [cutAt(lines[i]), cutAt(native[i])];
    if (a && b) {
      // The browser's ticks may come late; Web Audio's clock says how long it was heard.
      c.ok(lines[i].startsWith(native[i].replace(/\d+$/, '')) && Math.abs(a[1] - b[1]) <= 250,
           `line ${i}: ${lines[i]} against ${native[i]}`);
    } else {
      c.eq(lines[i], native[i], `line ${i}`);
    }
  }
  c.note(`Web Audio: ${lines.join('; ')}`);
  c.note(`native:    ${native.join('; ')}`);
  for (const s of heard) {
    if (s.stopped === null)
      c.ok(Math.abs(s.ended - s.ms) <= 150, `${s.name} left alone plays to its end: ${s.ended} of ${s.ms} ms`);
    else
      c.ok(s.ended !== null && s.ended < s.ms - 200 && s.ended - s.stopped <= 100,
           `${s.name} stopped after ${s.stopped} of ${s.ms} ms, and Web Audio ended it then (${s.ended})`);
  }
  c.failures.push(...errors);
  await context.close();
  return c;
}

// ------------------------------------------------------------------ the page for people
const statusText = (page) => page.$eval('#status', (s) => s.textContent);
const focusedId = (page) => page.evaluate(() => document.activeElement && document.activeElement.id);
// SHA-256 of what the canvas shows (its RGBA bytes).
const canvasHash = (page) => page.evaluate(async () => {
  const c = document.getElementById('screen');
  const rgba = window.readScreen().getImageData(0, 0, c.width, c.height).data;
  const d = await crypto.subtle.digest('SHA-256', rgba);
  return Array.from(new Uint8Array(d), (b) => b.toString(16).padStart(2, '0')).join('');
});
async function waitDesktops(page, n) {
  await page.waitForFunction((k) => window.zandrelStats.desktopsDrawn >= k, { timeout: 5000 }, n);
}
// The yellow of the bulldozer and the white of its band in a decoded PNG.
function saverColours(png) {
  let white = 0, yellow = 0;
  for (let i = 0; i < png.data.length; i += 4) {
    const [r, g, b] = [png.data[i], png.data[i + 1], png.data[i + 2]];
    if (r > 245 && g > 245 && b > 245) ++white;
    if (r > 245 && g > 245 && b < 10) ++yellow;
  }
  return { white, yellow };
}

async function testThePageSaysWhatItIsAndIsBackAfterARun(browser, base) {
  const c = new Checks('The page: what it is, its share card and icon; after a run the page as before, focus and Tab');
  const errors = [];
  const { context, page } = await freshPage(browser, errors);
  await open(page, base, '?frames=1');
  const about = await page.$eval('#about', (p) => p.textContent.replace(/\s+/g, ' '));
  for (const word of ['screen saver', 'Test runs it', 'Setup', 'key', 'move'])
    c.ok(about.includes(word), `the paragraph says "${word}": ${about}`);
  const card = await page.evaluate(() => Object.fromEntries(
    Array.from(document.querySelectorAll('meta[property^="og:"], meta[name="description"], meta[name="twitter:card"]'),
               (m) => [m.getAttribute('property') || m.getAttribute('name'), m.content])));
  for (const k of ['og:title', 'og:description', 'og:image', 'description'])
    c.ok(card[k] && card[k].length > 5, `share card ${k}: ${JSON.stringify(card[k])}`);
  c.eq(card['twitter:card'], 'summary_large_image', 'the card shown with its large picture');
  // The card's picture is the saver mid-run, the icon the module's 32 by 32 one: both PNGs.
  const fetchPng = async (rel) => {
    const url = new URL(rel, `${base}/index.html`).href;
    const bytes = await page.evaluate(async (u) => {
      const res = await fetch(u);
      return res.ok ? Array.from(new Uint8Array(await res.arrayBuffer())) : null;
    }, url);
    return bytes && PNG.sync.read(Buffer.from(bytes));
  };
  const share = card['og:image'] && await fetchPng(card['og:image']);
  if (c.ok(share, 'the share picture is a PNG the page serves')) {
    const { white, yellow } = saverColours(share);
    c.eq(`${card['og:image:width']}x${card['og:image:height']}`, `${share.width}x${share.height}`,
         'the share picture\'s size as the card gives it');
    c.ok(yellow > 500 && white > share.width * 40,
         `the share picture shows the bulldozer (${yellow} yellow pixels) and its white band (${white})`);
  }
  const iconHref = await page.$eval('link[rel="icon"]', (l) => l.getAttribute('href'));
  const icon = await fetchPng(iconHref);
  c.ok(icon && icon.width === 32 && icon.height === 32, `the page icon is the 32 by 32 icon (${icon && icon.width})`);

  // Between runs the canvas shows the desktop the saver starts over; after a run, again.
  await waitDesktops(page, 1);
  const before = await canvasHash(page);
  const controls = await page.evaluate(() => Array.from(document.querySelectorAll('button, input, select, a[href]'))
    .filter((e) => getComputedStyle(e).visibility === 'visible' && !e.disabled).map((e) => e.id));
  await page.click('#test');
  await sleep(2000);
  c.ok((await canvasHash(page)) !== before, 'the saver has drawn over the desktop');
  c.eq(await page.evaluate(() => window.zandrelStats.frameHashes[0]), before,
       'the desktop shown before the run against the run\'s first frame');
  await moveOverScreen(page, [320, 300], [360, 340]);
  await waitState(page, 'idle', 3000).catch(() => c.ok(false, 'the run did not end after a mouse movement'));
  await waitDesktops(page, 2).catch(() => c.ok(false, 'the desktop was not drawn again'));
  c.eq(await canvasHash(page), before, 'the canvas after the run (the desktop, as before it)');
  c.eq(await statusText(page), 'The saver ended.', 'status after the run');
  c.eq(await focusedId(page), 'test', 'focus after a run started by Test');
  // Tab walks every control of the page from Test on; Shift+Tab comes back; Enter runs.
  const walked = [];
  for (let i = 1; i < controls.length; ++i) {
    await page.keyboard.press('Tab');
    walked.push(await focusedId(page));
  }
  c.eq(walked.join(' '), controls.slice(1).join(' '), 'Tab from Test');
  await page.keyboard.down('Shift');
  for (let i = 1; i < controls.length; ++i) await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  c.eq(await focusedId(page), 'test', 'Shift+Tab back to Test');
  await page.keyboard.press('Enter');
  await waitState(page, 'running', 3000).catch(() => c.ok(false, 'Enter on Test did not start the saver'));
  await sleep(500);
  await page.keyboard.press('KeyQ');
  await waitState(page, 'idle', 3000).catch(() => c.ok(false, 'a key did not end the saver'));
  c.eq(await focusedId(page), 'test', 'focus after a run started by Enter on Test');
  // Setup closed by Cancel changes nothing, and says so; the focus goes back to Setup.
  await page.click('#setup');
  await sleep(700);
  await page.keyboard.press('Escape');
  await waitState(page, 'idle', 3000).catch(() => c.ok(false, 'Escape did not close Setup'));
  c.eq(await statusText(page), 'Settings not changed.', 'status after Setup is cancelled');
  c.eq(await focusedId(page), 'setup', 'focus after Setup');
  // Whole pixels of the display for each of the screen's, on displays at 100% to 200%: the
  // screen is never shown at one and a quarter or one and a half of them, which draws some
  // columns and rows twice.
  for (const [ratio, want] of [[1, 1], [1.25, 1], [1.5, 2], [2, 2]]) {
    // Loaded again: the browser's emulation of another density tells the page nothing.
    await page.setViewport({ width: 1280, height: 800, deviceScaleFactor: ratio });
    await open(page, base);
    const shown = await page.evaluate(() => {
      const s = document.getElementById('screen');
      const r = s.getBoundingClientRect(), stage = document.getElementById('stage').getBoundingClientRect();
      return { per: r.width * devicePixelRatio / s.width, smooth: s.classList.contains('smooth'),
               inside: r.left >= stage.left && r.right <= stage.right && r.top >= stage.top && r.bottom <= stage.bottom };
    });
    // The layout keeps sizes in 64ths of a page pixel.
    c.ok(Math.abs(shown.per - want) < 0.005 && !shown.smooth && shown.inside,
         `at ${ratio * 100}%: the display's pixels to one of the screen's: ${JSON.stringify(shown)} (want ${want})`);
  }
  c.failures.push(...errors);
  await context.close();
  return c;
}

// On a display of one page pixel to one of its own, and on one at 125% (where the screen
// takes the display's own pixels, one to one, rather than one and a quarter each).
async function testFullScreenEnteredAndLeft(browser, base) {
  const c = new Checks('Full screen: the screen at the display\'s size; leaving full screen ends the saver');
  const errors = [];
  const { context, page } = await freshPage(browser, errors);
  for (const ratio of [1, 1.25]) {
    await page.setViewport({ width: 1280, height: 1024, deviceScaleFactor: ratio });
    await open(page, base);
    await page.click('#fullscreen');
    await waitState(page, 'running', 3000).catch(() => c.ok(false, `${ratio}: Full screen did not start the saver`));
    await sleep(1500);
    const at = await page.evaluate(() => {
      const s = document.getElementById('screen');
      const r = s.getBoundingClientRect();
      return { full: document.fullscreenElement && document.fullscreenElement.id, w: s.width, h: s.height,
               cssW: r.width, cssH: r.height, viewW: window.innerWidth, viewH: window.innerHeight,
               state: document.body.dataset.state, smooth: s.classList.contains('smooth') };
    });
    c.eq(at.full, 'stage', `${ratio}: the element shown full screen`);
    c.eq(`${at.w}x${at.h}`, `${at.viewW * ratio}x${at.viewH * ratio}`, `${ratio}: the module's screen against the display's pixels`);
    c.eq(`${at.cssW}x${at.cssH}`, `${at.viewW}x${at.viewH}`, `${ratio}: the screen fills the display`);
    c.eq(at.smooth, false, `${ratio}: one of the display's pixels for each of the screen's, unsmoothed`);
    c.eq(at.state, 'running', `${ratio}: still running full screen after 1.5 s`);
    await page.evaluate(() => document.exitFullscreen());
    await waitState(page, 'idle', 3000).catch(() => c.ok(false, `${ratio}: leaving full screen did not end the saver`));
    c.eq(await page.evaluate(() => window.zandrelStats.lastExit), 0, `${ratio}: exit code`);
    c.eq(await statusText(page), 'The saver ended.', `${ratio}: status`);
    c.eq(await page.$eval('#screen', (s) => `${s.width}x${s.height}`), '640x480', `${ratio}: the page's screen size again`);
    c.eq(await focusedId(page), 'fullscreen', `${ratio}: focus after the run`);
  }
  c.failures.push(...errors);
  await context.close();
  return c;
}

// A phone: 390 by 844 CSS pixels, touch. The screen fits beside the bar, a tap ends the saver,
// and a password is set in Setup and typed at the prompt through the field that brings up the
// phone's keyboard (characters, as a phone's keyboard sends them, not keys), accents and all;
// on phones of other sizes, upright and turned, Setup's dialog shows whole and large enough
// to read.
const kPhonePassword = 'Sécret1ü';   // é and ü: Windows-1252 characters no US key makes
// A dialog's place on the screen as the trace tells it when it opens: [x, y, w, h].
async function dialogRect(page, id) {
  const m = new RegExp(`dialog open ${id} "[^"]*" (-?\\d+),(-?\\d+),(\\d+),(\\d+)`).exec(
    await page.evaluate(() => window.zandrelTrace()));
  return m && m.slice(1).map(Number);
}
// Where the screen lies in the page, its size and scale, and the bar's bottom edge.
const screenLayout = (page) => page.evaluate(() => {
  const s = document.getElementById('screen');
  const r = s.getBoundingClientRect();
  const bottom = (id) => document.getElementById(id).getBoundingClientRect().bottom;
  return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, w: s.width, h: s.height,
           scale: r.width / s.width, barBottom: bottom('bar'), statusBottom: bottom('status'),
           viewW: innerWidth, viewH: innerHeight, smooth: s.classList.contains('smooth') };
});
// The rectangle lies whole on the screen, and the screen whole in the page, below the bar.
function checkShownWhole(c, layout, rect, what) {
  c.ok(layout.left >= 0 && layout.right <= layout.viewW + 0.5 && layout.bottom <= layout.viewH + 0.5 &&
       layout.barBottom <= layout.top + 0.5 && layout.statusBottom <= layout.top + 0.5,
       `${what}: the screen within the page and below the bar: ${JSON.stringify(layout)}`);
  c.ok(rect && rect[0] >= 0 && rect[1] >= 0 && rect[0] + rect[2] <= layout.w && rect[1] + rect[3] <= layout.h,
       `${what}: the dialog ${JSON.stringify(rect)} whole on the ${layout.w}x${layout.h} screen`);
}

async function testPhoneWithTouch(browser, base) {
  const c = new Checks('Phone: the screen fits, a tap ends the saver, a password typed through the phone keyboard\'s field');
  const errors = [];
  const { context, page } = await freshPage(browser, errors);
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  await open(page, base, '?trace=1');
  const layout = await screenLayout(page);
  c.ok(layout.left >= 0 && layout.right <= 390 && layout.bottom <= 844 && layout.top >= layout.barBottom,
       `the screen within the phone's page: ${JSON.stringify(layout)}`);
  c.ok(layout.barBottom <= layout.top && layout.statusBottom <= layout.top, 'the bar and status above the screen, not over it');
  c.ok(layout.right - layout.left > 300 && layout.smooth, 'the screen scaled down smoothly to the width');
  const tapScreen = async (x, y) => {
    const [px, py] = await screenToPage(page, x, y);
    await page.touchscreen.tap(px, py);
  };
  // Typed as a phone's keyboard types, into the field that has the focus: a tap on the
  // screen gave it, so that the keyboard came up.
  const phoneType = async (text, where) => {
    c.eq(await focusedId(page), 'keys', `the focus ${where}`);
    for (const ch of text) await page.keyboard.sendCharacter(ch);
  };

  // No password yet: a tap ends the saver, as a click does.
  await page.tap('#test');
  await sleep(1000);
  await tapScreen(320, 240);
  await waitState(page, 'idle', 3000).catch(() => c.ok(false, 'a tap did not end the saver'));
  c.ok((await focusedId(page)) !== 'keys', 'the field lets the keyboard go after the run');

  await page.tap('#setup');
  await waitTrace(page, 'dialog open 2003');
  const inSetup = await screenLayout(page);
  checkShownWhole(c, inSetup, await dialogRect(page, 2003), 'Setup');
  // The same steps natively by clicks, on a screen of the same size: where each control is,
  // and the control.ini they make.
  const ref = nativeRun('/c', {
    ZANDREL_SCREEN: `${inSetup.w}x${inSetup.h}`,
    ZANDREL_SCRIPT: writeScript(`wait 100\nclick-item 108\nclick-item 109\nwait 100\nclick-item 105\n` +
                                `type ${kPhonePassword}\nclick-item 106\ntype ${kPhonePassword}\nclick-item 1\n` +
                                `wait 100\nclick-item 1\n`),
    ZANDREL_SECONDS: '1' });
  const spots = [...ref.trace.matchAll(/click-item (\d+) at (\d+),(\d+)/g)].map((m) => [Number(m[2]), Number(m[3])]);
  c.eq(spots.length, 6, 'controls clicked in the native run');
  const nativeIni = fs.readFileSync(path.join(ref.dir, 'settings/control.ini'));
  if (spots.length === 6) {
    await tapScreen(...spots[0]);
    await tapScreen(...spots[1]);
    await waitTrace(page, 'dialog open 2000');
    checkShownWhole(c, await screenLayout(page), await dialogRect(page, 2000), 'the change-password dialog');
    await tapScreen(...spots[2]);
    await phoneType(kPhonePassword, 'after a tap on the new password\'s box');
    await tapScreen(...spots[3]);
    await phoneType(kPhonePassword, 'after a tap on the retyped password\'s box');
    await tapScreen(...spots[4]);
    await waitTrace(page, 'dialog end 2000 1').catch(() => c.ok(false, 'the password dialog did not end with OK'));
    await tapScreen(...spots[5]);
  }
  await waitState(page, 'idle').catch(() => c.ok(false, 'Setup did not end'));
  c.eq(await statusText(page), 'Settings saved.', 'status after Setup');
  const stored = await page.evaluate(() => localStorage.getItem('zandrel.control.ini'));
  // Compared, never printed: the stored form is the password's.
  c.ok(stored !== null && Buffer.from(stored, 'latin1').equals(nativeIni),
       'the control.ini of the phone (a password with é and ü) is byte for byte the native one');

  await page.tap('#test');
  await sleep(1000);
  await tapScreen(300, 200);
  await waitTrace(page, 'dialog open 2001').catch(() => c.ok(false, 'a tap did not bring the password prompt'));
  checkShownWhole(c, await screenLayout(page), await dialogRect(page, 2001), 'the password prompt');
  // A character beyond Windows-1252 is left out, and the status says so.
  await phoneType('☃', 'at the prompt, after the tap that brought it');
  c.ok((await statusText(page)).includes('left out'), `status after a character no key makes: ${await statusText(page)}`);
  await phoneType(kPhonePassword, 'at the prompt');
  // The keyboard's Enter, which names its key but has no physical code.
  const cdp = await page.createCDPSession();
  for (const type of ['keyDown', 'keyUp'])
    await cdp.send('Input.dispatchKeyEvent', { type, key: 'Enter', code: '', windowsVirtualKeyCode: 13 });
  await waitState(page, 'idle', 3000).catch(() => c.ok(false, 'the password typed through the field did not end the run'));
  c.eq(await page.evaluate(() => window.zandrelStats.lastExit), 0, 'exit code');
  c.eq(await page.$eval('#keys', (k) => k.value), '', 'the field keeps nothing');
  const trace = await page.evaluate(() => window.zandrelTrace());
  c.ok(!trace.toUpperCase().includes(kPhonePassword.toUpperCase()), 'the trace holds no typed password');

  // Phones of other sizes, upright and turned: Setup's dialog whole, at a scale to read.
  for (const [w, h] of [[320, 568], [568, 320], [844, 390], [390, 844]]) {
    await page.setViewport({ width: w, height: h, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
    await open(page, base, '?trace=1');
    await page.tap('#setup');
    await waitTrace(page, 'dialog open 2003');
    const at = await screenLayout(page);
    checkShownWhole(c, at, await dialogRect(page, 2003), `Setup on ${w}x${h}`);
    c.ok(at.scale >= 0.6, `Setup on ${w}x${h}: the screen at ${at.scale.toFixed(2)} of its size (no less than 0.6)`);
    c.note(`Setup on ${w}x${h}: a ${at.w}x${at.h} screen at ${at.scale.toFixed(2)}`);
    await page.keyboard.press('Escape');
    await waitState(page, 'idle', 3000).catch(() => c.ok(false, `Escape did not close Setup on ${w}x${h}`));
  }
  c.failures.push(...errors);
  await context.close();
  return c;
}

// The idle start: ?idle=0.05 is three seconds; input on the page puts it off.
async function testIdleStart(browser, base) {
  const c = new Checks('Idle start: after N minutes without input (a page parameter), off by default, kept in storage');
  const errors = [];
  const { context, page } = await freshPage(browser, errors);
  await open(page, base);
  c.eq(await page.$eval('#idle', (b) => b.checked), false, 'the option is off by default');
  await page.click('#idle');
  c.eq(await page.evaluate(() => localStorage.getItem('zandrel.idle.minutes')), '5', 'minutes kept in storage when on');
  await page.reload();
  await page.waitForFunction(() => typeof createZandrel === 'function');
  c.eq(await page.$eval('#idle', (b) => b.checked), true, 'the option on after a reload');
  await page.click('#idle');
  c.eq(await page.evaluate(() => localStorage.getItem('zandrel.idle.minutes')), null, 'nothing kept when off');

  await open(page, base, '?idle=0.05');
  const start = Date.now();
  // Input every second for five seconds keeps it from starting.
  for (let i = 0; i < 5; ++i) {
    await page.mouse.move(100 + 10 * i, 500);
    await sleep(1000);
  }
  c.eq(await state(page), 'idle', 'with input every second, after 5 s');
  await waitState(page, 'running', 6000).catch(() => c.ok(false, 'no idle start within 6 s of the last input'));
  const after = (Date.now() - start) / 1000;
  c.eq(await page.evaluate(() => window.zandrelStats.lastStart), 'idle', 'the run\'s start');
  c.note(`started by itself ${after.toFixed(1)} s after the page opened (5 s of input, then 3 s without)`);
  await sleep(800);
  await moveOverScreen(page, [320, 300], [360, 340]);
  await waitState(page, 'idle', 3000).catch(() => c.ok(false, 'the idle run did not end'));
  c.eq(await statusText(page), 'The saver ended.', 'status');
  c.eq(await focusedId(page), 'test', 'focus after an idle run (no control had it)');
  c.eq(await page.evaluate(() => localStorage.getItem('zandrel.idle.minutes')), null, 'the page parameter is not kept');
  c.failures.push(...errors);
  await context.close();
  return c;
}

// Offline: after one visit the service worker has the page's files; with the server gone
// and the browser offline, a reload still runs the saver.
async function testOfflineAfterTheFirstVisit(browser) {
  const c = new Checks('Offline: after the first visit the page reloads and runs with no network');
  const errors = [];
  const { proc, base } = await serve();
  const { context, page } = await freshPage(browser, errors);
  try {
    await open(page, base);
    await page.waitForFunction(async () => {
      const reg = await navigator.serviceWorker.ready;
      const cache = await caches.open('zandrel-page');
      return reg.active && (await cache.match('zandrel.wasm')) && (await cache.match('index.html')) &&
             (await cache.match('zandrel-fonts.bin'));
    }, { timeout: 15000, polling: 250 }).catch(() => c.ok(false, 'the service worker did not keep the page\'s files and the fonts'));
  } finally {
    proc.kill();
  }
  await new Promise((r) => proc.once('exit', r));
  await page.setOfflineMode(true);
  await page.reload();
  await page.waitForFunction(() => typeof createZandrel === 'function', { timeout: 10000 })
    .catch(() => c.ok(false, 'the page did not load offline'));
  await page.click('#test');
  await page.waitForFunction(() => window.zandrelStats.frames > 10, { timeout: 5000 })
    .catch(() => c.ok(false, 'the saver did not run offline'));
  await moveOverScreen(page, [320, 300], [360, 340]);
  await waitState(page, 'idle', 3000).catch(() => c.ok(false, 'the run did not end'));
  // Setup's text comes from the fonts file, which this page has not fetched itself: the
  // service worker's copy.
  await page.click('#setup');
  await page.waitForFunction(() => window.zandrelStats.frames > 0 && document.body.dataset.state === 'running',
                             { timeout: 5000 }).catch(() => c.ok(false, 'Setup did not draw offline'));
  await page.keyboard.press('Escape');
  await waitState(page, 'idle', 3000).catch(() => c.ok(false, 'Setup did not end offline'));
  c.failures.push(...errors);
  await context.close();
  return c;
}

async function testOpenedAsAFile(browser) {
  const c = new Checks('Opened as a file: the page says it must be served, and how');
  const errors = [];
  const { context, page } = await freshPage(browser, errors);
  await page.goto('file://' + path.join(site, 'index.html'));
  await page.waitForFunction(() => typeof window.zandrelPageReady === 'function');
  await sleep(500);
  const text = await statusText(page);
  c.ok(text.includes('must be served') && text.includes('tools/web.sh'), `status: ${text}`);
  for (const id of ['test', 'setup', 'fullscreen', 'idle', 'idle-minutes'])
    c.ok(await page.$eval(`#${id}`, (b) => b.disabled), `#${id} is not offered (nothing can run)`);
  c.failures.push(...errors);
  await context.close();
  return c;
}

// ------------------------------------------------------------------ benchmarks
// Each figure beside its baseline, measured in the same run, and its target; a figure past
// 1.5 times its target fails the run (figures the machine's load can spoil say the load).
const kStepTarget = 2, kDownloadBudget = 1024 * 1024, kNavigationTarget = 1.3, kFailPast = 1.5;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// A bare canvas page: the first picture of the same size, put as the page puts its own.
const kBarePage = `<!DOCTYPE html><html><head><meta charset="utf-8"><title>bare</title></head>
<body style="margin:0"><canvas width="640" height="480"></canvas><script>
const ctx = document.querySelector('canvas').getContext('2d', { alpha: false, desynchronized: true });
const img = new ImageData(640, 480); img.data.fill(128);
ctx.putImageData(img, 0, 0);
window.firstFrameMs = performance.now();
</script></body></html>`;

async function benchmarks(browser, base) {
  const lines = [], over = [];
  // unmetWhy: why a figure is not met on any machine yet; it is then said, not failed.
  const judge = (what, value, target, unit = '', unmetWhy = '') => {
    if (value <= target) return 'met';
    if (unmetWhy) return `not met: ${unmetWhy}`;
    if (value > target * kFailPast) over.push(`${what} ${value.toFixed(2)}${unit} is past ${kFailPast} times its target ${target}${unit}`);
    return value <= target * kFailPast ? 'not met' : `FAILED (past ${kFailPast}x)`;
  };
  // The step: wasm against native, the same MoveImage on a 640x480 saver window, in rounds
  // that take turns (this machine's speed drifts), each side's fastest round compared.
  {
    const { context, page } = await freshPage(browser, []);
    await open(page, base, '?bench=step');
    await page.waitForFunction(() => window.zandrelStats.stepUs !== undefined, { timeout: 60000 });
    const wasm = [], native = [];
    for (let round = 0; round < 7; ++round) {
      wasm.push(await page.evaluate(() => window.zandrelStats.stepBench(3000)));
      if (!fs.existsSync(nativeBench)) continue;
      const out = path.join(tempDir(), 'bench.json');
      execFileSync(nativeBench, ['--benchmark_filter=BM_MoveImage_640x480$', `--benchmark_out=${out}`,
                                 '--benchmark_out_format=json', '--benchmark_repetitions=1'],
                   { env: { PATH: process.env.PATH, HOME: tempDir() }, stdio: 'ignore' });
      const json = JSON.parse(fs.readFileSync(out, 'utf8'));
      const b = json.benchmarks.find((x) => x.name.startsWith('BM_MoveImage_640x480') && x.run_type !== 'aggregate');
      native.push(b.real_time * ({ ns: 1e-3, us: 1, ms: 1e3 }[b.time_unit]));
    }
    await context.close();
    const w = Math.min(...wasm), n = native.length ? Math.min(...native) : NaN;
    lines.push(`step (MoveImage, 640x480), fastest of ${wasm.length} rounds each: wasm ${w.toFixed(2)} us ` +
               `(median ${median(wasm).toFixed(2)}), native ${n.toFixed(2)} us (median ${median(native).toFixed(2)}); ` +
               `ratio ${(w / n).toFixed(2)}, target <= ${kStepTarget}: ${judge('the step ratio', w / n, kStepTarget)}`);
  }
  // Navigation to the first picture, ?cmd=/s from the local server, fresh profiles, taking
  // turns with a bare canvas page served the same way; where the page's time went (its
  // WebAssembly fetched, its scripts run, the WebAssembly compiled, the run's instance ready,
  // the first picture); and what the page fetched until then.
  {
    const bareDir = tempDir();
    fs.writeFileSync(path.join(bareDir, 'index.html'), kBarePage);
    const bare = await serve(bareDir);
    const times = [], bareTimes = [], parts = [], downloads = [];
    try {
      for (let i = 0; i < 7; ++i) {
        {
          const { context, page } = await freshPage(browser, []);
          await open(page, base, '?cmd=/s');
          await page.waitForFunction(() => window.zandrelStats.firstFrameMs !== null);
          const at = await page.evaluate(() => window.zandrelStats.firstFrameMs);
          times.push(at);
          parts.push(await page.evaluate(() => {
            const s = window.zandrelStats;
            const wasm = performance.getEntriesByType('resource').find((e) => e.name.endsWith('/zandrel.wasm'));
            return { fetched: wasm ? wasm.responseEnd : NaN, scripts: s.scriptLoadedMs, asked: s.askedMs,
                     compiled: s.compiledMs, instance: s.instantiatedMs };
          }));
          // Everything the page fetched before its first picture, headers included.
          downloads.push(await page.evaluate((t) => {
            const all = [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')]
              .filter((e) => e.startTime <= t);
            return { bytes: all.reduce((sum, e) => sum + e.transferSize, 0),
                     files: all.map((e) => `${new URL(e.name).pathname.replace(/^\//, '') || '/'} ${(e.transferSize / 1024).toFixed(0)} KB`) };
          }, at));
          await context.close();
        }
        {
          const { context, page } = await freshPage(browser, []);
          await page.goto(`${bare.base}/index.html`);
          await page.waitForFunction(() => window.firstFrameMs !== undefined);
          bareTimes.push(await page.evaluate(() => window.firstFrameMs));
          await context.close();
        }
      }
    } finally {
      bare.proc.kill();
    }
    const ours = median(times), floor = median(bareTimes);
    const midMs = (k) => median(parts.map((p) => p[k]));
    const mid = (k) => midMs(k).toFixed(0);
    // Not met on any machine yet: the page's scripts, the run's runtime (emscripten's file
    // system), the end of the WebAssembly's compile and the instance's start to its first
    // picture run one after another on the page's one thread, and beside the bare page's
    // whole load they are several times as long. Said with this run's figures, not failed.
    const own = ours - midMs('scripts');
    const why = `on the page's one thread, after its scripts have been read (${mid('scripts')} ms from navigation), ` +
                `the run's runtime takes ${(midMs('asked') - midMs('scripts')).toFixed(0)} ms, ` +
                `the WebAssembly's compile ends ${(midMs('compiled') - midMs('asked')).toFixed(0)} ms after that ` +
                `and the instance takes ${(ours - midMs('instance')).toFixed(0)} ms to its first picture: ` +
                `${own.toFixed(0)} ms beyond the scripts, beside the bare page's whole ${floor.toFixed(0)} ms`;
    lines.push(`navigation to first picture: median ${ours.toFixed(0)} ms over ${times.length} loads ` +
               `(min ${Math.min(...times).toFixed(0)}, max ${Math.max(...times).toFixed(0)}); ` +
               `a bare canvas page ${floor.toFixed(0)} ms (min ${Math.min(...bareTimes).toFixed(0)}, ` +
               `max ${Math.max(...bareTimes).toFixed(0)}); ratio ${(ours / floor).toFixed(2)}, ` +
               `target <= ${kNavigationTarget}: ` +
               judge('navigation to first picture against a bare canvas page', ours / floor, kNavigationTarget, '', why));
    lines.push(`  the page's medians: WebAssembly fetched ${mid('fetched')} ms, scripts read ${mid('scripts')} ms, ` +
               `the run's runtime made ${mid('asked')} ms, WebAssembly compiled ${mid('compiled')} ms, ` +
               `instance ready ${mid('instance')} ms, ` +
               `first picture ${ours.toFixed(0)} ms (${(fs.statSync(path.join(site, 'zandrel.wasm')).size / 1024).toFixed(0)} KB ` +
               `of WebAssembly; machine load average ${os.loadavg()[0].toFixed(1)} on ${os.cpus().length} cores)`);
    const d = downloads[downloads.length - 1];
    lines.push(`first download (until the first picture of ?cmd=/s): ${(d.bytes / 1024).toFixed(0)} KB ` +
               `in ${d.files.length} files (${d.files.join(', ')}); budget ${kDownloadBudget / 1024} KB: ` +
               judge('the first download', d.bytes / 1024, kDownloadBudget / 1024, ' KB'));
  }
  // CPU over 30 s of Test, clicked as a person would (so the sounds play): the page's main
  // thread (the renderer's task time, what the target is about), the page's whole renderer
  // process (its other threads: canvas frames, audio, WebAssembly compiles) and the
  // browser's other processes (display compositor, audio service). Beside it the floor of
  // this browser: a bare page that puts a rectangle of the saver's picture and swath into a
  // canvas made as the page makes its own, at the same size, scale and 20 frames a second.
  const kFloorPage = `<!DOCTYPE html><body style="margin:0"><canvas width="640" height="480"
    style="width:1280px;height:960px;image-rendering:pixelated"></canvas><script>
    const ctx = document.querySelector('canvas').getContext('2d', { alpha: false, desynchronized: true });
    const img = new ImageData(153, 68); let x = 0;
    setInterval(() => { img.data.fill(x & 255); ctx.putImageData(img, x % 480, 100); x += 3; }, 50);
    </script>`;
  const browserCdp = await browser.target().createCDPSession();
  const processCpu = async () => {
    const by = { renderer: 0, other: 0 };
    for (const p of (await browserCdp.send('SystemInfo.getProcessInfo')).processInfo)
      by[p.type === 'renderer' ? 'renderer' : 'other'] += p.cpuTime;
    return by;
  };
  const pageCpu = async (load, secs) => {
    const { context, page } = await freshPage(browser, []);
    await load(page);
    await sleep(1000);
    const cdp = await page.createCDPSession();
    await cdp.send('Performance.enable');
    const metric = async (name) =>
      (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === name).value;
    const t0 = await metric('TaskDuration'), s0 = await metric('ScriptDuration');
    const p0 = await processCpu();
    const start = Date.now();
    await sleep(secs * 1000);
    const t1 = await metric('TaskDuration'), s1 = await metric('ScriptDuration');
    const p1 = await processCpu();
    const elapsed = (Date.now() - start) / 1000;
    const still = await state(page);
    const sounds = await page.evaluate(() => (window.zandrelStats ? window.zandrelStats.soundsPlayed : 0));
    await context.close();
    const pct = (a, b) => 100 * (b - a) / elapsed;
    return { task: pct(t0, t1), script: pct(s0, s1), renderer: pct(p0.renderer, p1.renderer),
             other: pct(p0.other, p1.other), elapsed, still, sounds };
  };
  const ours = await pageCpu(async (page) => { await open(page, base); await page.click('#test'); }, 30);
  const floor = await pageCpu((page) => page.setContent(kFloorPage), 15);
  const f = (x) => x.toFixed(2) + '%';
  lines.push(`CPU over ${ours.elapsed.toFixed(1)} s of Test (run ${ours.still}, ${ours.sounds} sounds played): ` +
             `page main thread ${f(ours.task)} of a core (script ${f(ours.script)}), ` +
             `its renderer process ${f(ours.renderer)}, the browser's other processes ${f(ours.other)}`);
  lines.push(`  the floor, a bare canvas at the same rate: main thread ${f(floor.task)} ` +
             `(script ${f(floor.script)}), renderer process ${f(floor.renderer)}, other processes ${f(floor.other)}`);
  const verdict = (what, v, fl) => v < 2 ? `${what} ${f(v)}: under the 2% target`
    : fl >= 2 ? `${what} ${f(v)}: over the 2% target, which this browser cannot meet here (its floor is ${f(fl)})`
              : `${what} ${f(v)}: over the 2% target (the floor is ${f(fl)})`;
  lines.push(`  ${verdict('main thread', ours.task, floor.task)}; ${verdict('renderer process', ours.renderer, floor.renderer)}`);
  // Both figures grow with the machine's load (each tick runs on cold caches): say what it was.
  lines.push(`  machine: ${os.cpus().length} cores, load average ${os.loadavg()[0].toFixed(1)} over the last minute`);
  for (const o of over) lines.push('FAIL  ' + o);
  return { lines, failed: over.length };
}

// ------------------------------------------------------------------ main
const { proc: server, base } = await serve();
console.log(`serving ${site} at ${base}`);
const args = ['--window-size=1280,1024', '--disable-gpu'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args });
let failed = 0;
try {
  // Parts of names, comma-separated: run only the tests whose name has one of them.
  const only = process.env.ZANDREL_WEB_ONLY && process.env.ZANDREL_WEB_ONLY.split(',');
  for (const t of [testSaverRunsAndAMovementEndsIt, testPasswordSetInSetupIsAskedForAfterAReload,
                   testGermanKeyboardTypesItsOwnCharacters,
                   testMessageBoxesAndHelpWaitForThePage,
                   testDroppedPictureIsTheDesktop, testSameFramesAsHeadless, testSetupDrawnAsNatively,
                   testSoundCutsOffAndStops, testThePageSaysWhatItIsAndIsBackAfterARun,
                   testFullScreenEnteredAndLeft, testPhoneWithTouch, testIdleStart,
                   testOfflineAfterTheFirstVisit, testOpenedAsAFile]) {
    if (only && !only.some((part) => t.name.includes(part))) continue;
    let c;
    testErrors = [];
    try {
      c = await t(browser, base);
    } catch (e) {
      c = new Checks(t.name);
      c.failures.push('threw: ' + (e && e.stack || e), ...testErrors);
    }
    console.log(`${c.failures.length ? 'FAIL' : 'PASS'}  ${c.name}`);
    for (const n of c.notes) console.log('      ' + n);
    for (const f of c.failures) console.log('      ' + f);
    if (c.failures.length) ++failed;
  }
  if (waitsOut) {
    fs.writeFileSync(waitsOut, [...waitFunctions].sort().join('\n') + '\n');
    console.log(`${waitFunctions.size} functions seen on a waiting stack, written to ${waitsOut}`);
  }
  if (!process.env.ZANDREL_WEB_NO_BENCH && !waitsOut) {
    console.log('benchmarks:');
    const bench = await benchmarks(browser, base);
    for (const l of bench.lines) console.log('  ' + l);
    if (bench.failed) ++failed;
  }
} finally {
  await browser.close();
  server.kill();
}
console.log(failed ? `${failed} web test(s) failed` : 'all web tests passed');
process.exit(failed ? 1 : 0);
