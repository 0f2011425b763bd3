// The web edition on touch screens as a reader with a finger meets it, in Debian's
// Chromium (headless) with touch emulated:
//   node touch_test.mjs SITE_FOLDER NATIVE_BUILD TMP
// Every touch is a raw touch event (CDP Input.dispatchTouchEvent), and the page is read
// only through CDP Runtime.evaluate without a user gesture: a page that a test has
// evaluated in (puppeteer's evaluate) holds a user activation that a real first tap
// would not have. Each check runs in a fresh browser profile:
// - the first tap starts the intro, its sound running within a second, and the start
//   picture said "tap";
// - EXIT tapped with a finger (and clicked with a mouse held 100 ms) shows the closing
//   picture, which is still there two seconds later; the next tap reads again;
// - a finger that lifts leaves no hover glow on what it pressed;
// - the resume offer over the ticker says "Tap here" and a tap on it takes it;
// - a word composed by an input method (composition updates, then the commit) arrives
//   in the search line once;
// - the small-screen offer's web page opens after one visit with the server stopped;
// - no page element covers the picture or another page control, on phones held either
//   way and a tablet, with the reader's search key showing.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { serve } from './serve.mjs';

const [site, build, tmp] = process.argv.slice(2);
const W = 800;
const TEXT_WINDOW = { w: 729, h: 387, x: 24, y: 169 };
const STRIP = { x: 24, y: 569, w: 730, h: 12 };
const YELLOW = [252, 254, 176];  // the resume offer's ink
const STATE_KEY = 'veldrune-state';
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
}

// The native in-process render of the reader's text window in a state, as RGB bytes.
function nativeRender(name, section, topLine, offset, query) {
  const file = path.join(tmp, `${name}.ppm`);
  const r = spawnSync(path.join(build, 'tests', 'veldrune_frame_render'),
    [file, `${section}`, `${topLine}`, `${offset}`, ...(query ? [query] : [])], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`in-process render failed: ${r.stdout}${r.stderr}`);
  const data = fs.readFileSync(file);
  let at = 0;
  for (let fields = 0; fields < 4; ++fields) {
    while (/\s/.test(String.fromCharCode(data[at]))) ++at;
    while (!/\s/.test(String.fromCharCode(data[at]))) ++at;
  }
  return data.subarray(at + 1);
}

const pixel = (rgba, x, y) => { const i = 4 * (y * W + x); return [rgba[i], rgba[i + 1], rgba[i + 2]]; };
function differing(rgba, other, { w, h, x, y }, otherIsRgb = false) {
  let n = 0;
  for (let row = y; row < y + h; ++row)
    for (let col = x; col < x + w; ++col) {
      const a = pixel(rgba, col, row);
      const j = (otherIsRgb ? 3 : 4) * (row * W + col);
      if (a[0] !== other[j] || a[1] !== other[j + 1] || a[2] !== other[j + 2]) ++n;
    }
  return n;
}
// The columns of a box that hold a pixel of the colour: [first, last], or [-1, -1].
function columnsOf(rgba, { x, y, w, h }, rgb) {
  let first = -1, last = -1;
  for (let col = x; col < x + w; ++col)
    for (let row = y; row < y + h; ++row) {
      const p = pixel(rgba, col, row);
      if (p[0] === rgb[0] && p[1] === rgb[1] && p[2] === rgb[2]) {
        if (first < 0) first = col;
        last = col;
        break;
      }
    }
  return [first, last];
}
const barsAtTheirRows = (rgba) => [84, 94, 104, 486, 496, 506].every((row) => pixel(rgba, 0, row).join() === '0,0,170');

const copy = path.join(tmp, 'touch-site');
fs.cpSync(site, copy, { recursive: true });
let server = await serve(copy);
const port = server.address().port;
const url = `http://127.0.0.1:${port}/`;
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-dev-shm-usage', '--mute-audio'],
});
const problems = [];

// A page in a profile of its own, with touch emulated, driven through its CDP session.
async function touchPage(width, height, isMobile, beforeLoad) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console error: ${m.text()}`); });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  await page.setViewport({ width, height, hasTouch: true, isMobile, deviceScaleFactor: isMobile ? 2 : 1 });
  const cdp = await page.createCDPSession();
  // (Run as each document starts, in no gesture.)
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
  // Reads the page without a user gesture.
  const read = async (expression) => {
    const r = await cdp.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true, userGesture: false });
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
    return r.result.value;
  };
  const until = async (expression, ms = 10000) => {
    for (const end = Date.now() + ms; Date.now() < end; await sleep(50)) {
      try { if (await read(expression)) return true; } catch (e) { /* not there yet */ }
    }
    return false;
  };
  const box = (selector) => read(`(() => { const e = document.querySelector(${JSON.stringify(selector)});
    if (!e || getComputedStyle(e).display === 'none') return null;
    const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, width: r.width, height: r.height }; })()`);
  // A finger held `ms` at a point of the page.
  const touchAt = async (px, py, ms = 80) => {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: px, y: py, id: 1 }] });
    await sleep(ms);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  };
  // Picture pixel (x, y) on the page.
  const at = async (x, y) => {
    const r = await box('#screen');
    return [r.left + (x + 0.5) * r.width / 800, r.top + (y + 0.5) * r.height / 600];
  };
  const tap = async (x, y, ms) => touchAt(...(await at(x, y)), ms);
  const tapOn = async (selector) => {
    const r = await box(selector);
    await touchAt(r.left + r.width / 2, r.top + r.height / 2);
  };
  const grab = async () => Buffer.from(await read(`(() => {
    const c = document.getElementById('screen');
    const copy = document.createElement('canvas');
    copy.width = c.width; copy.height = c.height;
    const g = copy.getContext('2d');
    g.drawImage(c, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    return btoa(s); })()`), 'base64');
  // The text window once it has stood still for 300 ms (at most 8 s).
  const settled = async () => {
    let last = await grab();
    for (let i = 0; i < 26; ++i) {
      await sleep(300);
      const now = await grab();
      if (differing(now, last, TEXT_WINDOW) === 0) return now;
      last = now;
    }
    return last;
  };
  const shown = () => until('typeof Module !== "undefined" && Module.calledRun && Module._web_first_frame_at() >= 0');
  const open = async () => {
    await page.goto(url, { waitUntil: 'load' });
    return shown();
  };
  // The first tap, then (the page's background and tunes made) the tap that leaves the intro.
  const enterReader = async () => {
    await tap(400, 300);
    await until('Module._web_made_asset_bytes(4) > 0');
    await sleep(600);
    await tap(400, 590);
    await sleep(800);
    return settled();
  };
  const close = async () => {
    await cdp.detach().catch(() => {});
    await context.close();
  };
  return { close, page, cdp, read, until, box, touchAt, at, tap, tapOn, grab, settled, open, enterReader };
}

let exitCode = 1;
try {
  // The first tap: the intro and its sound, with nothing evaluated in the page before it
  // but reads without a gesture. The start picture asked for a tap: one line of 12
  // cells of the big font ("TAP TO START"), not "CLICK TO START" (14) over another line.
  {
    const t = await touchPage(1024, 768, false);
    const ready = await t.open();
    const start = await t.grab();
    const words = columnsOf(start, { x: 0, y: 200, w: 800, h: 200 }, [255, 255, 255]);
    const rowsUsed = [264, 312].map((y) => columnsOf(start, { x: 0, y, w: 800, h: 16 }, [255, 255, 255])[0] >= 0);
    await t.tap(400, 300);
    const tapped = Date.now();
    const running = await t.until('Module.webAudioFigures().state === "running"', 1000);
    const after = Date.now() - tapped;
    const sound = await t.read('({ sources: Module._web_audio_sources(), ...Module.webAudioFigures() })');
    const keyInIntro = await t.box('#search-key');
    check(ready && running && sound.sources > 0,
      `the first tap starts the intro with its sound running within a second (${running ? `${after} ms` : sound.state}, ${sound.sources} source)`);
    check(words[1] - words[0] < 14 * 16 - 16 && !rowsUsed[0] && !rowsUsed[1],
      `a touch screen's start picture says "TAP TO START" on one line (white from x ${words[0]} to ${words[1]}, rows 264/312 ${rowsUsed})`);
    check(keyInIntro === null, 'the search key does not show during the intro');
    await t.close();
  }

  // EXIT (the cross at the top left) pressed for 100 ms, by a finger and by the mouse:
  // the closing picture, silent, still there two seconds later; the next tap reads again.
  // A tap on the scroll-up arrow leaves no glow on it once the finger has lifted.
  {
    const t = await touchPage(1024, 768, false);
    await t.open();
    await t.enterReader();
    const before = await t.grab();
    const arrow = { x: 760, y: 103, w: 24, h: 23 };
    await t.tap(772, 114, 100);
    await sleep(1500);
    const glowLeft = differing(await t.grab(), before, arrow);
    check(glowLeft === 0, `a finger that lifts leaves no hover glow on the arrow it tapped (${glowLeft} pixels differ)`);
    const mouseClick = async (x, y, ms) => {
      const [px, py] = await t.at(x, y);
      await t.cdp.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: px, y: py });
      await t.cdp.send('Input.dispatchMouseEvent', { type: 'mousePressed', x: px, y: py, button: 'left', clickCount: 1 });
      await sleep(ms);
      await t.cdp.send('Input.dispatchMouseEvent', { type: 'mouseReleased', x: px, y: py, button: 'left', clickCount: 1 });
    };
    // (The closing picture's widest line: "THANKS FOR READING", 18 cells, where a finger
    // was last; "CLICK OR PRESS A KEY", 20, for the mouse.)
    for (const [how, press, cells] of [['a finger', (x, y) => t.tap(x, y, 100), 18], ['the mouse', (x, y) => mouseClick(x, y, 100), 20]]) {
      await press(38, 67);
      await sleep(400);
      const closing = await t.grab();
      const words = columnsOf(closing, { x: 0, y: 230, w: 800, h: 140 }, [255, 255, 255]);
      const keyShown = await t.box('#search-key');
      const silent = (await t.read('Module._web_audio_sources()')) === 0;
      await sleep(2000);
      const later = await t.grab();
      const stillSilent = (await t.read('Module._web_audio_sources()')) === 0;
      check(barsAtTheirRows(closing) && silent && barsAtTheirRows(later) && stillSilent &&
        differing(closing, later, { x: 0, y: 0, w: 800, h: 600 }) === 0,
        `EXIT pressed 100 ms by ${how} shows the closing picture, still there and silent two seconds later`);
      check(Math.ceil((words[1] - words[0]) / 16) === cells && keyShown === null,
        `the closing picture's words are those for ${how} (widest line ${words[1] - words[0] + 1} pixels), with no search key`);
      await press(400, 590);
      await sleep(800);
      check((await t.read('Module._web_audio_sources()')) > 0 && !barsAtTheirRows(await t.grab()),
        `after EXIT by ${how}, the next press reads again with the music`);
    }
    await t.close();
  }

  // The resume offer, with a place kept from an earlier visit: on a touch screen it reads
  // "Tap here: back to Rules, line 169" (its last character in the strip's 33rd cell:
  // "Backspace: ..." would reach the 34th), and a tap on it goes there.
  {
    const kept = 'veldrune-state 1\nsection 13\nline 169\ntune 1\nsound-off 0\nvolume 7\nend\n';
    const t = await touchPage(1024, 768, false,
      `localStorage.setItem(${JSON.stringify(STATE_KEY)}, ${JSON.stringify(JSON.stringify({ state: kept }))});`);
    await t.open();
    await t.enterReader();
    const offer = columnsOf(await t.grab(), STRIP, YELLOW);
    const words = 'Tap here: back to Rules, line 169';
    const lastCell = Math.floor((offer[1] - 29) / 9) + 1;
    check(lastCell === words.length, `the resume offer says "${words}" on a touch screen (its yellow ends in cell ${lastCell})`);
    await t.tap(400, 575);
    await sleep(1000);
    check(differing(await t.settled(), nativeRender('resumed', 13, 168, 0), TEXT_WINDOW, true) === 0,
      'a tap on the resume offer goes back to section 13, line 169');
    await t.close();
  }

  // A word composed through an input method: "d", "di", ... "disqualified" shown while
  // it is made, then committed: the search line gets it once, and Enter finds its hit
  // (from section 3, tapped, as the keyboard's search does in the browser test).
  {
    const t = await touchPage(1024, 768, false);
    await t.open();
    await t.enterReader();
    await t.tap(156, 105);
    await sleep(1000);
    await t.settled();
    await t.tapOn('#search-key');
    await sleep(300);
    const focused = await t.read('document.activeElement && document.activeElement.tagName === "INPUT"');
    const word = 'disqualified';
    for (let n = 1; n <= word.length; ++n) {
      await t.cdp.send('Input.imeSetComposition', { text: word.slice(0, n), selectionStart: n, selectionEnd: n });
      await sleep(30);
    }
    await t.cdp.send('Input.insertText', { text: word });
    await sleep(300);
    await t.page.keyboard.press('Enter');
    await sleep(1000);
    check(focused && differing(await t.settled(), nativeRender('found', 13, 168, 0, word), TEXT_WINDOW, true) === 0,
      `a word composed by an input method reaches the search line once and finds its hit (field focused: ${focused})`);
    await t.close();
  }

  // No page element covers the picture (elementFromPoint over a grid of its points is the
  // canvas) or another control (each control's own points are its own), with the link
  // to the issue's page and the reader's search key both showing: below the picture,
  // beside it, or (a window of the picture's own shape) in a strip it leaves free.
  {
    const t = await touchPage(844, 390, true);
    await t.open();
    const hint = await t.read(`[!document.getElementById('offer').hidden,
      Array.from(document.querySelectorAll('#offer p')).every((p) => p.hidden || !/sideways/.test(p.textContent))]`);
    check(hint[0] && hint[1], `a phone already held sideways is offered the web page without the advice to turn it (${hint})`);
    await t.tapOn('#start-anyway');
    await sleep(300);
    await t.enterReader();
    for (const [width, height] of [[844, 390], [740, 360], [360, 740], [1024, 768], [640, 480]]) {
      await t.page.setViewport({ width, height, hasTouch: true, isMobile: true, deviceScaleFactor: 2 });
      await sleep(300);
      await t.page.screenshot({ path: path.join(tmp, `layout-${width}x${height}.png`) });
      const look = await t.read(`(() => {
        const picture = document.getElementById('screen');
        const controls = ['as-page', 'search-key'].map((id) => document.getElementById(id))
          .filter((e) => getComputedStyle(e).display !== 'none');
        const covered = [];
        // Points from one edge to the other, a pixel inside (a control's rounded corners
        // are its own only inside them: its middle half).
        const grid = (e, n, inset) => {
          const r = e.getBoundingClientRect();
          const dx = Math.max(1, r.width * inset), dy = Math.max(1, r.height * inset);
          for (let i = 0; i < n; ++i)
            for (let j = 0; j < n; ++j) {
              const x = r.left + dx + (r.width - 2 * dx) * i / (n - 1), y = r.top + dy + (r.height - 2 * dy) * j / (n - 1);
              const hit = document.elementFromPoint(x, y);
              if (hit !== e && !e.contains(hit)) covered.push(e.id + ' at ' + x.toFixed(0) + ',' + y.toFixed(0) + ' by ' + (hit ? hit.id || hit.tagName : 'nothing'));
            }
        };
        grid(picture, 24, 0);
        controls.forEach((e) => grid(e, 5, 0.25));
        // And no two of their boxes overlap at all.
        const boxes = [picture, ...controls].map((e) => [e.id, e.getBoundingClientRect()]);
        boxes.forEach(([a, p], i) => boxes.slice(i + 1).forEach(([b, q]) => {
          if (p.left < q.right && q.left < p.right && p.top < q.bottom && q.top < p.bottom) covered.push(a + ' overlaps ' + b);
        }));
        const r = picture.getBoundingClientRect();
        return { covered: covered.slice(0, 4), count: covered.length, controls: controls.map((e) => e.id),
                 picture: Math.round(r.width) + 'x' + Math.round(r.height) };
      })()`);
      check(look.count === 0 && look.controls.length === 2,
        `at ${width} x ${height} nothing covers the picture (${look.picture}) or a control (${look.controls}): ${JSON.stringify(look.covered)}`);
    }
    await t.close();
  }

  // The small-screen offer's web page, after one visit, with the server stopped (a
  // service worker's own fetches are not held back by the page's offline mode).
  {
    const t = await touchPage(360, 740, true);
    await t.open();
    const controlled = await t.until('navigator.serviceWorker.controller !== null');
    await new Promise((resolve) => { server.close(resolve); server.closeAllConnections(); });
    await t.open();
    const offered = await t.read('!document.getElementById("offer").hidden');
    await Promise.all([t.page.waitForNavigation({ waitUntil: 'load' }).catch(() => {}), t.tapOn('#read-page')]);
    const page = await t.read('({ at: location.href, title: document.title, sections: document.querySelectorAll("article").length })');
    check(controlled && offered && page.at.endsWith('/veldrune-22.html') && page.sections >= 13,
      `offline after one visit, the offer's web page opens (${JSON.stringify(page)})`);
    await t.close();
    server = await serve(copy, port);
  }

  check(problems.length === 0, `no console error${problems.length ? `: ${problems.join(' | ')}` : ''}`);
  exitCode = failures.length === 0 ? 0 : 1;
} finally {
  await browser.close();
  server.close();
}
console.log(exitCode === 0 ? 'PASS' : `FAILED: ${failures.length} check(s)`);
process.exit(exitCode);
