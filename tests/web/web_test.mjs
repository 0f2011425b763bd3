// The web edition as a reader meets it, in Debian's Chromium (headless):
//   node web_test.mjs SITE_FOLDER NATIVE_BUILD TMP
// Serves the folder on the loopback address and loads the page. The start picture
// shows and stays still, with no sound before a gesture; a click with no time between
// press and release starts the intro (the bars at their rows and colours, everything
// moving) and its tune, whose first samples equal the kit's one-frame render; the
// background and the tunes the page made from their text sources equal the committed
// files; a second click enters the reader, whose text window equals the native
// in-process render pixel for pixel, with tune 1 sounding as libxmp renders it; a
// section button (again a zero-time click), the wheel, End and Tab work with the canvas
// scaled (and the page's own keys stay out of the way); F toggles the browser's full
// screen; the reader's own keys reach the program and not the browser (F1 and any key
// after it, + and - with the volume note, / and Ctrl+F with a typed query whose f types
// rather than switching full screen, Enter to the hit with its mark as the native build
// draws it); the sound has no late block; ESC ends with the closing picture and
// silence, and a click there reads again where the reader was. The place is kept in the
// browser's storage: after a reload the ticker offers it and Backspace goes there, the
// volume is as it was, a reload without ESC keeps the place too, and a damaged stored
// value counts as none. The issue's web page is served beside the program and linked
// from it.
// With touch emulated: taps start, enter and change section, a finger drag moves the
// text under the finger (with no pointer drawn), a flick goes on and stops, the search
// key opens the search line and the on-screen keyboard's field. At 360 x 740 the page
// offers the web page first, which reads there without sideways scrolling at 16 px or
// more, its prose reflowing and its charts and pictures keeping their columns. Offline (server gone, browser offline) a reload opens and plays; a page thread
// busy 100 ms every second for 10 s leaves no late audio block; a new site version
// replaces the old cache online. No console error or unhandled rejection on the way.
// A first visit fetches at most 500 kB (gzip -9). Prints the figures: time to first
// frame, transfer size, the median reader frame with Present beside the native
// benchmark's, reader frames per second, and how far ahead the sound was kept.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { serve } from './serve.mjs';

const [site, build, tmp] = process.argv.slice(2);
const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
// The issue the site was built from (as the end-to-end tests take it).
const issue = process.env.VELDRUNE_ISSUE_DIR || path.join(source, 'issues', '22');
const W = 800;
const TEXT_WINDOW = { w: 729, h: 387, x: 24, y: 169 };
const CAPTURE_FRAMES = 66150;  // one and a half seconds, as the page keeps them
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
}

function run(program, args) {
  const r = spawnSync(program, args, { encoding: 'utf8' });
  return { status: r.status, out: `${r.stdout || ''}${r.stderr || ''}`.trim() };
}

// The native in-process render of the reader in a state (with a search query's marks),
// as RGB bytes.
function nativeRender(name, section, topLine, offset, query) {
  const file = path.join(tmp, `${name}.ppm`);
  const r = run(path.join(build, 'tests', 'veldrune_frame_render'),
    [file, `${section}`, `${topLine}`, `${offset}`, ...(query ? [query] : [])]);
  if (r.status !== 0) throw new Error(`in-process render failed: ${r.out}`);
  const data = fs.readFileSync(file);
  // P6, width, height, maximum, then one whitespace byte before the pixels.
  let at = 0;
  for (let fields = 0; fields < 4; ++fields) {
    while (/\s/.test(String.fromCharCode(data[at]))) ++at;
    while (!/\s/.test(String.fromCharCode(data[at]))) ++at;
  }
  return data.subarray(at + 1);
}

function pixel(rgba, x, y) {
  const i = 4 * (y * W + x);
  return [rgba[i], rgba[i + 1], rgba[i + 2]];
}

function countColour(rgba, x0, y0, w, h, rgb) {
  let n = 0;
  for (let y = y0; y < y0 + h; ++y)
    for (let x = x0; x < x0 + w; ++x) {
      const p = pixel(rgba, x, y);
      if (p[0] === rgb[0] && p[1] === rgb[1] && p[2] === rgb[2]) ++n;
    }
  return n;
}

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

// The ticker strip's rows and columns (the search line and the notes are drawn there).
const STRIP = { x: 24, y: 569, w: 730, h: 12 };
const YELLOW = [252, 254, 176];  // the search line's and the resume offer's ink

// Columns of the strip that are one colour, not black, from top to bottom: the volume
// note's filled cells, nine columns each (the ticker's text never fills a column).
function solidStripColumns(rgba) {
  let n = 0;
  for (let x = STRIP.x; x < STRIP.x + STRIP.w; ++x) {
    const top = pixel(rgba, x, STRIP.y).join();
    let solid = top !== '0,0,0';
    for (let y = STRIP.y + 1; y < STRIP.y + STRIP.h && solid; ++y) solid = pixel(rgba, x, y).join() === top;
    if (solid) ++n;
  }
  return n;
}

function barsAtTheirRows(rgba) {
  const edge = [83, 105, 485, 507].every((row) => pixel(rgba, 0, row).join() === '0,0,102');
  const bar = [84, 94, 104, 486, 496, 506].every((row) => pixel(rgba, 0, row).join() === '0,0,170');
  const ground = pixel(rgba, 0, 300).join() === '0,0,0';
  return edge && bar && ground;
}

const server = await serve(site);
// A first request compresses the files, as a server would have them ready.
await fetch(`http://127.0.0.1:${server.address().port}/veldrune.wasm`, { headers: { 'Accept-Encoding': 'gzip' } });
server.sent = 0;
server.files = [];
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-dev-shm-usage', '--mute-audio'],
});
let exitCode = 1;
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 768 });
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console error: ${m.text()}`); });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  await page.evaluateOnNewDocument(() => {
    window.addEventListener('unhandledrejection', (e) => {
      console.error(`unhandled rejection: ${(e.reason && e.reason.message) || e.reason}`);
    });
  });

  const grabOf = async (p) => Buffer.from(await p.evaluate(() => {
    // The canvas as shown (WebGL or 2D), copied onto a 2D canvas to read.
    const c = document.getElementById('screen');
    const copy = document.createElement('canvas');
    copy.width = c.width;
    copy.height = c.height;
    const g = copy.getContext('2d');
    g.drawImage(c, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    return btoa(s);
  }), 'base64');
  const grab = () => grabOf(page);
  // The picture once the text window has stood still for 300 ms (a section change runs
  // about 100 frames, longer when a busy machine refreshes less often): at most 8 s.
  const settled = async (p) => {
    let last = await grabOf(p);
    for (let i = 0; i < 26; ++i) {
      await sleep(300);
      const now = await grabOf(p);
      if (differing(now, last, TEXT_WINDOW) === 0) return now;
      last = now;
    }
    return last;
  };
  // Screen pixel (x, y) of the 800 x 600 picture, wherever the page has put and scaled it.
  const at = async (x, y) => {
    const r = await page.evaluate(() => {
      const b = document.getElementById('screen').getBoundingClientRect();
      return { left: b.left, top: b.top, width: b.width, height: b.height };
    });
    return [r.left + (x + 0.5) * r.width / 800, r.top + (y + 0.5) * r.height / 600];
  };
  const press = async (x, y) => {
    const [px, py] = await at(x, y);
    await page.mouse.move(px, py);
    await page.mouse.down();
    await sleep(100);
    await page.mouse.up();
  };
  const call = (name, ...args) => page.evaluate((n, a) => Module[n](...a), name, args);
  const waitForCapture = async (n) => {
    for (let i = 0; i < 100 && (await call('_web_audio_captured_frames', n)) < CAPTURE_FRAMES; ++i) await sleep(100);
    const bytes = Buffer.from(await page.evaluate((k) => {
      const frames = Module._web_audio_captured_frames(k);
      const from = Module._web_audio_capture(k);
      const u8 = Module.HEAPU8.subarray(from, from + 4 * frames);
      let s = '';
      for (let i = 0; i < u8.length; i += 0x8000) s += String.fromCharCode.apply(null, u8.subarray(i, i + 0x8000));
      return btoa(s);
    }, n), 'base64');
    const file = path.join(tmp, `capture${n}.raw`);
    fs.writeFileSync(file, bytes);
    return { file, frames: bytes.length / 4 };
  };
  // The capture equals the reference from its very first frame, for all it holds.
  const soundMatches = (capture, reference) => {
    const r = run(path.join(build, 'tests', 'veldrune_audio_match'), [capture.file, reference, '1.45']);
    const m = /from capture frame (\d+), reference frame (\d+)/.exec(r.out);
    console.log(`     ${r.out}`);
    return r.status === 0 && m !== null && m[1] === m[2] && capture.frames === CAPTURE_FRAMES;
  };

  // Loading: the start picture, still, drawn in the intro's style, and no sound yet.
  await page.goto(url, { waitUntil: 'load' });
  // (The program's functions can be called once it has run: before, they are stubs
  // that fail.)
  const firstFrame = () => page.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun &&
    Module._web_first_frame_at() >= 0, { timeout: 10000 });
  await firstFrame();
  const firstFrameMs = await call('_web_first_frame_at');
  // Everything a first visit fetches: the page's files, and what the service worker
  // keeps for reading offline (revalidated, so a file already fetched costs nothing).
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
  await sleep(500);
  const firstVisit = server.sent;
  const fetched = server.files.join(' ');
  const loading = await page.evaluate(() => performance.getEntriesByType('resource')
    .map((e) => `${e.name.replace(/.*\//, '')} ${e.responseEnd.toFixed(0)} ms`).join(', '));
  check(firstFrameMs < 1000, `the first frame shows within a second of loading (${firstFrameMs.toFixed(0)} ms)`);
  const start1 = await grab();
  await sleep(500);
  const start2 = await grab();
  check(barsAtTheirRows(start1), 'the start picture has the intro\'s bars at their rows and colours');
  check(countColour(start1, 0, 250, 800, 100, [255, 255, 255]) > 300, 'the start picture asks for a click in white letters');
  check(countColour(start1, 0, 88, 800, 16, [255, 255, 255]) > 200, 'the start picture shows the issue\'s title in the upper bar');
  check(differing(start1, start2, { w: 800, h: 600, x: 0, y: 0 }) === 0, 'the start picture stays still');
  check((await page.evaluate(() => Module.webAudioFigures().state)) === 'none', 'no sound starts before a gesture');
  check((await page.evaluate(() => document.title)) === 'THE VELDRUNE', 'the page is titled as the window is');

  // The first click, with no time between press and release (as a quick tap): the
  // intro and its tune.
  const click = async (x, y) => {
    const [px, py] = await at(x, y);
    await page.mouse.click(px, py);
  };
  await click(400, 300);
  await sleep(1000);
  const intro1 = await grab();
  await sleep(300);
  const intro2 = await grab();
  check(barsAtTheirRows(intro1), 'the intro\'s bars are at their rows and colours on the canvas');
  check(countColour(intro1, 0, 110, 800, 370, [255, 255, 255]) >= 300, 'the wire word and the near stars are drawn');
  check(differing(intro1, intro2, { w: 800, h: 600, x: 0, y: 0 }) > 500, 'the intro moves');
  check((await page.evaluate(() => Module.webAudioFigures().state)) === 'running', 'the click started the sound');
  const introSound = await waitForCapture(1);
  await sleep(1500);
  const intro3 = await grab();
  check(countColour(intro3, 0, 88, 800, 16, [255, 255, 255]) > 200 &&
    countColour(intro3, 0, 490, 800, 16, [255, 255, 255]) > 200, 'the scroller runs in both bars');
  const introReference = path.join(tmp, 'intro.wav');
  const rendered = run(path.join(build, 'kit', 'tools', 'sc68render'),
    [path.join(issue, 'intro', 'tune.sc68'), '-o', introReference, '--seconds', '3']);
  check(rendered.status === 0, 'the kit renders the intro tune for reference');
  check(soundMatches(introSound, introReference),
    'the intro\'s first 1.5 s through the page\'s audio equal the kit\'s one-frame render');


  // A larger window: the canvas scales by whole numbers and the pointer maps back.
  await page.setViewport({ width: 1700, height: 1300 });
  await sleep(300);
  const size = await page.evaluate(() => {
    const b = document.getElementById('screen').getBoundingClientRect();
    return `${b.width}x${b.height}`;
  });
  check(size === '1600x1200', `the canvas doubles where twice the picture fits (${size})`);

  // The second click: the reader, its text window as the native build draws it, and tune 1.
  await press(400, 590);
  await sleep(1500);
  check(differing(await settled(page), nativeRender('section1', 1, 1, 1), TEXT_WINDOW, true) === 0,
    'the reader\'s text window equals the native in-process render');
  // The background and the tunes the page made from their text sources are the
  // committed files, byte for byte.
  const madeAsset = async (n) => Buffer.from(await page.evaluate((k) => {
    const from = Module._web_made_asset(k);
    const u8 = Module.HEAPU8.subarray(from, from + Module._web_made_asset_bytes(k));
    let s = '';
    for (let i = 0; i < u8.length; i += 0x8000) s += String.fromCharCode.apply(null, u8.subarray(i, i + 0x8000));
    return btoa(s);
  }, n), 'base64');
  const committed = [path.join(issue, 'background.bmp'),
    ...[1, 2, 3, 4].map((n) => path.join(issue, 'tunes', `tune${n}.xm`))];
  const madeSame = [];
  for (let n = 0; n <= 4; ++n) madeSame.push((await madeAsset(n)).equals(fs.readFileSync(committed[n])));
  check(madeSame.every((x) => x), `the page made the background and the four tunes as the committed files (${madeSame})`);
  const madeMs = await call('_web_made_assets_milliseconds');
  const counters = () => page.evaluate(() => ({
    at: performance.now(), refreshes: Module._web_refreshes(), frames: Module._web_frames_run(),
    ms: Module._web_frame_milliseconds(), presentMs: Module._web_present_milliseconds() }));
  await call('_web_frame_times_reset');
  const c0 = await counters();
  await sleep(5000);
  const c1 = await counters();
  const frameTimes = await page.evaluate(() => {
    const n = Math.min(Module._web_frame_time_count(), 1024);
    return Array.from(Module.HEAPF32.subarray(Module._web_frame_times() >> 2, (Module._web_frame_times() >> 2) + n));
  });
  const median = (values) => {
    const v = [...values].sort((a, b) => a - b);
    return v.length ? (v[(v.length - 1) >> 1] + v[v.length >> 1]) / 2 : NaN;
  };
  const frameMedianMs = median(frameTimes);
  // The same frames natively, measured now on the same machine (the benchmark program,
  // where it was built).
  let nativeFrame = 'no native benchmark built';
  const bench = path.join(build, 'bench', 'veldrune_bench');
  if (fs.existsSync(bench)) {
    const b = run(bench, ['--benchmark_filter=BM_ReaderFrameAllLayers$', '--benchmark_repetitions=5',
      '--benchmark_report_aggregates_only=true', '--benchmark_format=json']);
    try {
      const m = JSON.parse(b.out.slice(b.out.indexOf('{'))).benchmarks.find((x) => x.aggregate_name === 'median');
      nativeFrame = `native ReaderFrame median ${(m.real_time / (m.time_unit === 'ns' ? 1000 : 1)).toFixed(0)} us`;
    } catch (e) { nativeFrame = `native benchmark unreadable: ${e.message}`; }
  }
  const frames = c1.frames - c0.frames;
  const fps = frames * 1000 / (c1.at - c0.at);
  const refreshRate = (c1.refreshes - c0.refreshes) * 1000 / (c1.at - c0.at);
  const frameMs = (c1.ms - c0.ms) / frames;
  const presentMs = (c1.presentMs - c0.presentMs) / frames;
  // Every refresh the browser gives runs a frame, up to 60 a second; a frame takes far
  // less than a refresh. (A busy machine's headless browser refreshes less often.)
  check(fps >= 0.97 * Math.min(60, refreshRate) && fps <= 60.5,
    `the reader runs a frame at every refresh, up to 60 a second (${fps.toFixed(1)} frames/s, ${refreshRate.toFixed(1)} refreshes/s)`);
  check(frameMs < 8, `a reader frame takes less than half a refresh (${(frameMs * 1000).toFixed(0)} us)`);
  const tuneSound = await waitForCapture(2);
  const tuneReference = path.join(tmp, 'tune1.wav');
  check(run(path.join(build, 'tests', 'veldrune_xm_render'), [tuneReference, '1', '3']).status === 0,
    'libxmp renders tune 1 for reference');
  check(soundMatches(tuneSound, tuneReference), 'tune 1 follows the intro, as libxmp renders it');

  // A section button (clicked with no time between press and release), the wheel and
  // a key, with the picture scaled.
  await click(156, 85);
  await sleep(1000);
  check(differing(await settled(page), nativeRender('section2', 2, 1, 1), TEXT_WINDOW, true) === 0,
    'a section button opens its section');
  const [wx, wy] = await at(400, 590);
  await page.mouse.move(wx, wy);
  for (let i = 0; i < 3; ++i) {
    await page.mouse.wheel({ deltaY: 100 });
    await sleep(100);
  }
  await sleep(500);
  check(differing(await grab(), nativeRender('wheel', 2, 10, 1), TEXT_WINDOW, true) === 0,
    'three wheel notches scroll nine lines');
  await page.keyboard.press('End');
  await sleep(300);
  check(differing(await grab(), nativeRender('end', 2, 15, 1), TEXT_WINDOW, true) === 0, 'End shows the section\'s end');
  await page.keyboard.press('Tab');
  await sleep(1000);
  check(differing(await settled(page), nativeRender('tab', 3, 1, 1), TEXT_WINDOW, true) === 0 &&
    (await page.evaluate(() => document.activeElement === document.body)),
    'Tab opens the next section and moves no focus in the page');

  // The browser's full screen, on and off with F.
  await page.keyboard.press('KeyF');
  await sleep(300);
  const fullOn = await page.evaluate(() => document.fullscreenElement !== null);
  await page.keyboard.press('KeyF');
  await sleep(300);
  const fullOff = await page.evaluate(() => document.fullscreenElement === null);
  check(fullOn && fullOff, 'F switches the browser\'s full screen on and off');

  // The reader's own keys. A listener added after the page's own sees which keys the
  // page kept from the browser.
  await page.evaluate(() => {
    window.keptKeys = [];
    window.addEventListener('keydown', (e) => {
      window.keptKeys.push(`${e.ctrlKey ? 'Ctrl+' : ''}${e.key}:${e.defaultPrevented ? 'kept' : 'passed'}`);
    });
  });
  // ESC counts while it is down when a frame reads it: held over a few frames.
  const escape = async () => {
    await page.keyboard.down('Escape');
    await sleep(100);
    await page.keyboard.up('Escape');
  };
  // What stands over the ticker strip: its yellow pixels (the search line's and the
  // offer's ink), and whether it stood still for a moment (the ticker itself moves).
  const strip = async () => {
    const one = await grab();
    await sleep(200);
    const two = await grab();
    return { yellow: countColour(two, STRIP.x, STRIP.y, STRIP.w, STRIP.h, YELLOW), still: differing(one, two, STRIP) === 0 };
  };
  const textWindowIs = async (name, ...state) =>
    differing(await grab(), nativeRender(name, ...state), TEXT_WINDOW, true) === 0;
  // F1: the list of keys over the text; any key, one the program has no use for too, closes it.
  await page.keyboard.press('F1');
  await sleep(300);
  const helpShown = !(await textWindowIs('section3', 3, 1, 1));
  await page.keyboard.press('F2');
  await sleep(300);
  check(helpShown && (await textWindowIs('section3', 3, 1, 1)), 'F1 shows the list of keys, and any key closes it');
  // + and - (the keypad's +): the volume note over the ticker, its cells filled to the step.
  await page.keyboard.press('NumpadAdd');
  await sleep(200);
  const atEight = solidStripColumns(await grab());
  await page.keyboard.press('Minus');
  await sleep(200);
  const atSeven = solidStripColumns(await grab());
  check(atEight === 8 * 9 && atSeven === 7 * 9,
    `+ and - show the volume over the ticker (${atEight / 9} and ${atSeven / 9} cells filled, not 8 and 7)`);
  await sleep(2000);  // the note's two seconds
  // / opens the search line; ESC closes it. Ctrl+F opens it again, the query is typed
  // (its f is a letter while a query is typed) and Enter goes to the hit.
  await page.keyboard.type('/disq', { delay: 80 });
  const slashLine = await strip();
  await escape();
  await sleep(300);
  const closedLine = await strip();
  check(slashLine.still && slashLine.yellow > 20 && !closedLine.still,
    `/ opens the search line over the ticker and ESC closes it (${JSON.stringify([slashLine, closedLine])})`);
  // (Ctrl counts while it is down when a frame reads F's press: held as a hand holds it.)
  await page.keyboard.down('Control');
  await page.keyboard.down('KeyF');
  await sleep(100);
  await page.keyboard.up('KeyF');
  await page.keyboard.up('Control');
  await sleep(200);
  await page.keyboard.type('disqualified', { delay: 80 });
  const typedLine = await strip();
  check(typedLine.still && typedLine.yellow > 20 && (await page.evaluate(() => document.fullscreenElement === null)),
    `Ctrl+F opens the search line and the query's f types instead of switching full screen (${JSON.stringify(typedLine)})`);
  await page.keyboard.press('Enter');
  await sleep(1500);
  const found = await settled(page);
  check(differing(found, nativeRender('found', 13, 168, 0, 'disqualified'), TEXT_WINDOW, true) === 0 &&
    differing(found, nativeRender('unmarked', 13, 168, 0), TEXT_WINDOW, true) > 0,
    'Enter goes to the hit in section 13 with its mark, as the native build draws it');
  await page.keyboard.press('F3');
  await escape();  // closes the search line only
  await sleep(300);
  check((await call('_web_audio_sources')) > 0, 'ESC with the search line open closes only the search line');
  const keptKeys = await page.evaluate(() => window.keptKeys);
  const passed = (k) => keptKeys.filter((e) => e.startsWith(`${k}:`)).every((e) => e.endsWith(':passed'));
  const kept = (k) => keptKeys.some((e) => e.startsWith(`${k}:`)) && !keptKeys.some((e) => e === `${k}:passed`);
  const keptOnes = ['F1', '+', '-', '/', 'd', 'Escape', 'Ctrl+f', 'Enter', 'F3'];
  check(keptOnes.every(kept) && passed('F2'),
    `the page keeps the program's keys from the browser (${keptKeys.join(' ')})`);

  // The sound kept ahead of the browser's clock all along: no block came late.
  const audio = await page.evaluate(() => Module.webAudioFigures());
  check(audio.blocks > 1000 && audio.lateBlocks === 0 && audio.leastSlack > 0,
    `the page's sound has no gap: ${audio.lateBlocks} of ${audio.blocks} blocks late, the worklet held ` +
    `${(audio.leastSlack * 1000).toFixed(1)} ms or more when asked for a block (late at ${audio.lateAt.map((t) => t.toFixed(2))} s)`);

  // The text window as the reader shows it now, to read again at after ESC.
  const beforeClosing = await grab();
  // ESC: the closing picture, the music ends, the frames stop, and the place is kept.
  // An instant press (down and up between two frames) counts as a press held for a frame.
  await page.keyboard.press('Escape');
  await sleep(400);
  const closing = await grab();
  await sleep(300);
  check(barsAtTheirRows(closing) && countColour(closing, 0, 230, 800, 140, [255, 255, 255]) > 300,
    'ESC shows the closing picture');
  check(differing(closing, await grab(), { w: 800, h: 600, x: 0, y: 0 }) === 0, 'the closing picture stays');
  check((await call('_web_audio_sources')) === 0, 'the music ends with the magazine');
  // Reading again: a click on the closing picture, and the reader is back where it was,
  // with its tune; ESC closes it again.
  await click(400, 590);  // (below the text window, where the pointer then stands)
  await sleep(600);
  const again = { differing: differing(await grab(), beforeClosing, TEXT_WINDOW), sources: await call('_web_audio_sources') };
  check(again.differing === 0 && again.sources > 0,
    `a click on the closing picture reads again where the reader was, with the music (${JSON.stringify(again)})`);
  await escape();
  await sleep(400);
  check(barsAtTheirRows(await grab()) && (await call('_web_audio_sources')) === 0, 'ESC closes it again');

  // The stored state file's text.
  const storedState = () => page.evaluate(() => {
    try { return JSON.parse(window.localStorage.getItem('veldrune-state')).state || ''; } catch (e) { return ''; }
  });
  const stored = await storedState();
  check(/^section 13$/m.test(stored) && /^volume 7$/m.test(stored),
    `the browser's storage keeps section 13 and volume 7 (${JSON.stringify(stored)})`);

  // The next visit: the reader opens as always, the ticker offers the place, Backspace
  // goes there; the volume is the kept one (one step down shows six cells).
  // (The reader waits for the background and tunes the page makes while the start
  // picture and the intro run: the intro is left once they are made.)
  const enterReader = async () => {
    await firstFrame();
    await press(400, 300);
    await page.waitForFunction(() => Module._web_made_asset_bytes(4) > 0, { timeout: 10000 });
    await sleep(500);
    await press(400, 590);
    await sleep(1000);
    await settled(page);
  };
  await page.reload({ waitUntil: 'load' });
  await enterReader();
  const offer = await strip();
  check((await textWindowIs('section1', 1, 1, 1)) && offer.still && offer.yellow > 100,
    `after a reload the reader opens at section 1 and the ticker offers the kept place (${JSON.stringify(offer)})`);
  await page.keyboard.press('Backspace');
  await sleep(1000);
  await settled(page);
  check(await textWindowIs('found', 13, 168, 0), 'Backspace goes back to section 13, line 169');
  await page.keyboard.press('Minus');
  await sleep(200);
  const volumeCells = solidStripColumns(await grab()) / 9;
  check(volumeCells === 6, `the volume was kept: one step down from it fills ${volumeCells} cells, not 6`);
  // Leaving the page without ESC keeps the place as well.
  await page.reload({ waitUntil: 'load' });
  const afterReload = await storedState();
  check(/^section 13$/m.test(afterReload) && /^volume 6$/m.test(afterReload),
    `a reload in the reader keeps the place and the volume (${JSON.stringify(afterReload)})`);
  // A damaged stored value counts as nothing kept.
  // (Set as the next page starts: the page being left stores its own state as it goes.)
  await page.evaluateOnNewDocument(() => window.localStorage.setItem('veldrune-state', '{"state": "veldrune-state 1\nsection 99'));
  await page.reload({ waitUntil: 'load' });
  await enterReader();
  const fresh = await strip();
  check((await textWindowIs('section1', 1, 1, 1)) && !fresh.still,
    'a damaged stored value is ignored: the reader opens with the ticker running, no offer over it');

  // The issue as a web page, beside the program and linked from its page: the native
  // program's export.
  const linked = await page.evaluate(() => {
    const a = document.querySelector('a[href="veldrune-22.html"]');
    return a ? a.textContent : '';
  });
  const issuePage = await fetch(`${url}veldrune-22.html`);
  const issueText = await issuePage.text();
  check(issuePage.status === 200 && /^text\/html/.test(issuePage.headers.get('content-type')) &&
    issueText === fs.readFileSync(path.join(build, 'issue', 'veldrune-22.html'), 'utf8') && linked.length > 0,
    `the issue's web page is served beside the program and linked from it ("${linked}")`);
  // The icon every browser asks a site for by its fixed name.
  const favicon = await fetch(`${url}favicon.ico`);
  const icon = Buffer.from(await favicon.arrayBuffer());
  check(favicon.status === 200 && icon.subarray(0, 4).equals(Buffer.from([0, 0, 1, 0])) && icon.readUInt16LE(4) === 2,
    `/favicon.ico is served, an icon file of two pictures (${favicon.status}, ${icon.length} bytes)`);

  // Fingers, in a page with touch emulated: a tap starts, a tap enters the reader, a
  // tap on a section button opens it; a finger dragged 120 pixels up moves the text
  // ten lines, with no pointer drawn; the search key opens the search line and the
  // on-screen keyboard's field, whose typed text reaches the query.
  {
    const touch = await browser.newPage();
    await touch.setViewport({ width: 1024, height: 768, hasTouch: true, isMobile: false });
    await touch.goto(url, { waitUntil: 'load' });
    await touch.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun && Module._web_first_frame_at() >= 0);
    const tapAt = async (x, y) => {
      const b = await touch.evaluate(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        return { left: r.left, top: r.top, width: r.width, height: r.height };
      });
      const point = [b.left + (x + 0.5) * b.width / 800, b.top + (y + 0.5) * b.height / 600];
      return point;
    };
    const grabTouch = () => grabOf(touch);
    const tap = async (x, y) => {
      const [px, py] = await tapAt(x, y);
      await touch.touchscreen.tap(px, py);
    };
    await tap(400, 300);
    await sleep(1000);
    const introRunning = (await touch.evaluate(() => Module.webAudioFigures().state)) === 'running';
    await tap(400, 590);
    await sleep(1500);
    const readerShown = differing(await grabTouch(), nativeRender('section1', 1, 1, 1), TEXT_WINDOW, true) === 0;
    check(introRunning && readerShown, 'a tap starts the intro with its sound, a tap enters the reader');
    await tap(156, 85);
    await sleep(1000);
    check(differing(await settled(touch), nativeRender('section2', 2, 1, 1), TEXT_WINDOW, true) === 0,
      'a tap on a section button opens the section');
    const [dx, dy] = await tapAt(400, 420);
    await touch.touchscreen.touchStart(dx, dy);
    for (let i = 1; i <= 12; ++i) {
      await touch.touchscreen.touchMove(dx, dy - 10 * i);
      await sleep(30);
    }
    await sleep(300);  // held still: no fling after the finger lifts
    await touch.touchscreen.touchEnd();
    await sleep(500);
    check(differing(await grabTouch(), nativeRender('dragged', 2, 11, 1), TEXT_WINDOW, true) === 0,
      'a finger dragged 120 pixels up moves the text ten lines, under the finger, with no pointer drawn');
    // A flick back down: the text goes on after the finger has left, slowing to a stop
    // (before the section's start).
    await touch.touchscreen.touchStart(dx, dy);
    for (let i = 1; i <= 4; ++i) await touch.touchscreen.touchMove(dx, dy + 8 * i);
    await touch.touchscreen.touchEnd();
    const flung = [];
    for (let i = 0; i < 4; ++i) {
      await sleep(150);
      flung.push((await grabTouch()).subarray(4 * 800 * TEXT_WINDOW.y, 4 * 800 * (TEXT_WINDOW.y + TEXT_WINDOW.h)).toString('base64'));
    }
    await sleep(1500);
    const settledA = await grabTouch();
    await sleep(300);
    const settledB = await grabTouch();
    check(flung[0] !== flung[1] && differing(settledA, settledB, TEXT_WINDOW) === 0,
      'a flick goes on after the finger has left and comes to a stop');
    // (From the start of section 3, as the search above.)
    await touch.keyboard.press('Tab');
    await sleep(1000);
    await settled(touch);
    await touch.tap('#search-key');
    await sleep(300);
    const fieldFocused = await touch.evaluate(() => document.activeElement && document.activeElement.tagName === 'INPUT');
    await touch.keyboard.type('disqualified', { delay: 60 });
    await sleep(300);
    const line = countColour(await grabTouch(), STRIP.x, STRIP.y, STRIP.w, STRIP.h, YELLOW);
    await touch.keyboard.press('Enter');
    await sleep(1000);
    check(fieldFocused && line > 20 && differing(await settled(touch), nativeRender('found', 13, 168, 0, 'disqualified'), TEXT_WINDOW, true) === 0,
      `the search key opens the search line with the keyboard's field, and its typed text finds the hit (${fieldFocused}, ${line})`);
    await touch.keyboard.press('Escape');
    await sleep(300);
    const focusAfter = await touch.evaluate(() => document.activeElement ? document.activeElement.tagName : 'none');
    check(focusAfter !== 'INPUT', `the keyboard's field lets go when the search line closes (${focusAfter})`);
    await touch.close();
  }

  // A phone held upright (360 x 740): the page offers the issue as a web page first,
  // and that page reads well there: no sideways scrolling of the page, text of 16 px or
  // more; its prose reflows within the width, while the lines in columns (charts,
  // drawn pictures) keep to one line each, in boxes of their own within the width
  // (which scroll sideways, or are set smaller for a picture), and the rules to one line.
  {
    const phone = await browser.newPage();
    await phone.setViewport({ width: 360, height: 740, hasTouch: true, isMobile: true, deviceScaleFactor: 2 });
    await phone.goto(url, { waitUntil: 'load' });
    await phone.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun && Module._web_first_frame_at() >= 0);
    const offered = await phone.evaluate(() => !document.getElementById('offer').hidden);
    await phone.screenshot({ path: path.join(tmp, 'phone-offer.png') });
    await Promise.all([phone.waitForNavigation({ waitUntil: 'load' }), phone.tap('#read-page')]);
    const look = await phone.evaluate(() => {
      const lineHeight = (e) => parseFloat(getComputedStyle(e).lineHeight);
      const columns = Array.from(document.querySelectorAll('.a'));
      const wrapped = columns.filter((b) => b.getBoundingClientRect().height >= (b.textContent.split('\n').length) * lineHeight(b));
      return {
        page: location.pathname,
        sideways: document.documentElement.scrollWidth - window.innerWidth,
        font: parseFloat(getComputedStyle(document.body).fontSize),
        // (What a box of columns holds may reach past the width: the box scrolls.)
        widest: Math.max(...Array.from(document.querySelectorAll('body *')).filter((e) => !e.parentElement.closest('.a'))
          .map((e) => e.getBoundingClientRect().right)) - window.innerWidth,
        columnBoxes: columns.length,
        wrapped: wrapped.slice(0, 3).map((b) => b.textContent.slice(0, 30)),
        pictures: document.querySelectorAll('.pic').length,
        picturesOverflowing: Array.from(document.querySelectorAll('.pic')).filter((b) => b.scrollWidth > b.clientWidth + 1).length,
        prose: document.querySelectorAll('.p').length,
        proseOverflowing: Array.from(document.querySelectorAll('.p')).filter((b) => b.scrollWidth > b.clientWidth + 1).length,
        tallRules: Array.from(document.querySelectorAll('.rule, .bar')).filter((r) => r.getBoundingClientRect().height > 1.5 * lineHeight(r)).length,
      };
    });
    await phone.screenshot({ path: path.join(tmp, 'phone-page.png') });
    check(offered && look.page.endsWith('/veldrune-22.html'), 'at 360 x 740 the page offers the issue as a web page');
    check(look.sideways <= 0 && look.widest <= 0 && look.font >= 16 && look.prose > 100 && look.proseOverflowing === 0,
      `the issue's web page reads at 360 x 740: no sideways scrolling, body text ${look.font} px, the prose within the width (${JSON.stringify(look)})`);
    check(look.columnBoxes > 20 && look.wrapped.length === 0 && look.pictures > 5 && look.picturesOverflowing === 0 && look.tallRules === 0,
      `at 360 x 740 charts and drawn pictures keep their columns, one line each, the pictures set to fit, the rules one line (${JSON.stringify(look)})`);
    // The magazine anyway: the offer goes and the start picture waits for its tap.
    await phone.goto(url, { waitUntil: 'load' });
    await phone.tap('#start-anyway');
    check(await phone.evaluate(() => document.getElementById('offer').hidden), 'the magazine can be started anyway');
    await phone.close();
  }

  // Offline: after one visit the magazine opens and plays with the browser offline and
  // the server gone; the sound keeps going through a page thread busy 100 ms every
  // second; a new version of the site replaces the old one on the next visits online.
  {
    const copy = path.join(tmp, 'site');
    fs.cpSync(site, copy, { recursive: true });
    let own = await serve(copy);
    const port = own.address().port;
    const ownUrl = `http://127.0.0.1:${port}/`;
    const off = await browser.newPage();
    await off.setViewport({ width: 1024, height: 768 });
    const shown = () => off.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun &&
      Module._web_first_frame_at() >= 0, { timeout: 10000 });
    await off.goto(ownUrl, { waitUntil: 'load' });
    await shown();
    await off.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 10000 });
    await new Promise((resolve) => own.close(resolve));
    await off.setOfflineMode(true);
    await off.reload({ waitUntil: 'load' });
    await shown();
    const [ox, oy] = await off.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2];
    });
    await off.mouse.click(ox, oy);
    await sleep(1500);
    const sound = await off.evaluate(() => ({ sources: Module._web_audio_sources(), ...Module.webAudioFigures() }));
    check(sound.sources > 0 && sound.state === 'running' && sound.pulledFrames > 44100,
      `offline, a reload shows the start picture and a click starts the intro with its sound (${JSON.stringify(sound)})`);
    const lateBefore = sound.lateBlocks;
    await off.evaluate(() => new Promise((resolve) => {
      let rounds = 0;
      const busy = setInterval(() => {
        const until = performance.now() + 100;
        while (performance.now() < until) { /* a page thread busy for 100 ms */ }
        if (++rounds === 10) { clearInterval(busy); resolve(); }
      }, 1000);
    }));
    await sleep(300);
    const busy = await off.evaluate(() => Module.webAudioFigures());
    check(busy.lateBlocks - lateBefore === 0 && busy.blocks - sound.blocks > 3000,
      `a page thread busy 100 ms every second for 10 s leaves no gap: ${busy.lateBlocks - lateBefore} late blocks of ` +
      `${busy.blocks - sound.blocks}, the worklet held ${(busy.leastSlack * 1000).toFixed(1)} ms or more`);
    // A new version of the site, online again.
    fs.writeFileSync(path.join(copy, 'index.html'), fs.readFileSync(path.join(copy, 'index.html'), 'utf8') + '<!-- the next version -->\n');
    const worker = fs.readFileSync(path.join(copy, 'sw.js'), 'utf8');
    fs.writeFileSync(path.join(copy, 'sw.js'), worker.replace(/const VERSION = '[^']*'/, "const VERSION = 'next'"));
    own = await serve(copy, port);
    await off.setOfflineMode(false);
    await off.reload({ waitUntil: 'load' });
    const nextCache = /const CACHE_PREFIX = '([^']*)'/.exec(worker)[1] + '-next';
    await off.waitForFunction(async (name) => (await caches.keys()).join() === name, { timeout: 10000, polling: 200 }, nextCache)
      .catch(() => {});
    await off.reload({ waitUntil: 'load' });
    const next = await off.evaluate(async () => ({ caches: (await caches.keys()).join(), marked: new XMLSerializer().serializeToString(document).includes('the next version') }));
    check(next.caches === nextCache && next.marked,
      `a new version replaces the old one on the next visit online, its cache alone kept (${JSON.stringify(next)})`);
    await off.close();
    own.close();
  }

  check(problems.length === 0, `no console error or unhandled rejection${problems.length ? `: ${problems.join(' | ')}` : ''}`);

  console.log(`figure: first frame ${firstFrameMs.toFixed(0)} ms after the page started loading (loaded: ${loading})`);
  console.log(`figure: transfer ${firstVisit} bytes (${(firstVisit / 1024).toFixed(0)} KiB) as served gzip-compressed (-9): ${fetched}`);
  console.log(`figure: reader frame with Present, median ${(frameMedianMs * 1000).toFixed(0)} us over ${frameTimes.length} frames (${nativeFrame})`);
  console.log(`figure: the page made its background and tunes in ${madeMs.toFixed(0)} ms, in slices while the start picture and the intro ran`);
  console.log(`figure: reader ${fps.toFixed(1)} frames/s on a ${refreshRate.toFixed(1)} Hz refresh; ` +
    `ReaderFrame ${(frameMs * 1000).toFixed(0)} us, of it Present ${(presentMs * 1000).toFixed(0)} us ` +
    `(${((frameMs - presentMs) * 1000).toFixed(0)} us without)`);
  check(firstVisit <= 500000, `a first visit fetches at most 500 kB, gzip -9 (${firstVisit} bytes)`);
  exitCode = failures.length === 0 ? 0 : 1;
} finally {
  await browser.close();
  server.close();
}
console.log(exitCode === 0 ? 'PASS' : `FAILED: ${failures.length} check(s)`);
process.exit(exitCode);
