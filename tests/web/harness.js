// The browser edition's tests as a player meets it: the page served by the
// real varnholt-ranking (`serve --web`, its PostgreSQL a copy of the server
// tests' cluster, on its own socket) on 127.0.0.1, opened in Debian's
// headless chromium driven by puppeteer-core.
'use strict';

const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const SOURCE = path.resolve(__dirname, '../..');
const WIDTH = 950, HEIGHT = 600;

function env(name, fallback) {
  const value = process.env[name];
  if (value) return value;
  if (fallback !== undefined) return fallback;
  throw new Error(name + ' is not set (the tests are run by ctest, which sets it)');
}

function temporaryFolder(name) {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'varnholt-web-' + name + '-'));
}

// A folder to serve: the page's own files alone (no game), or make web's.
function pageOnlyFolder() {
  const folder = temporaryFolder('page');
  for (const name of fs.readdirSync(path.join(SOURCE, 'web/page'))) {
    fs.copyFileSync(path.join(SOURCE, 'web/page', name), path.join(folder, name));
  }
  return folder;
}

function script(args, options) {
  return childProcess.execFileSync(path.join(SOURCE, 'tools/ranking-server.sh'), args, {
    encoding: 'utf8',
    env: Object.assign({}, process.env, {
      RANKING_TEMPLATE: env('VARNHOLT_RANKING_TEMPLATE'),
      RANKING_BINARY: env('VARNHOLT_RANKING_BINARY'),
    }),
    stdio: ['ignore', 'pipe', 'pipe'],
    ...options,
  });
}

// The ranking service with the edition in `web` at /play/; `workers` of its
// own verify what is sent (0: none).
class Ranking {
  constructor(web, workers) {
    this.folder = temporaryFolder('ranking');
    // The user postgres reaches the cluster in it (else it goes to /var/tmp).
    fs.chmodSync(this.folder, 0o711);
    this.url = script(['start', this.folder, '--listen', '127.0.0.1:0', '--workers', String(workers || 0),
      '--web', web]).trim();
    this.play = this.url + 'play/';
  }

  stop() {
    try {
      script(['stop', this.folder]);
    } finally {
      fs.rmSync(this.folder, { recursive: true, force: true });
    }
  }

  async json(route) {
    const answer = await fetch(this.url + route.replace(/^\//, ''));
    assert.equal(answer.status, 200, route);
    return answer.json();
  }
}

// Headless chromium with a profile of its own (its IndexedDB lives there, so
// a second browser on the same profile is the same player's). A profile made
// here is removed when the browser is closed.
async function browser(profile) {
  const folder = profile || temporaryFolder('profile');
  const b = await puppeteer.launch({
    executablePath: env('VARNHOLT_CHROMIUM', '/usr/bin/chromium'),
    headless: true,
    userDataDir: folder,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-extensions',
      '--disable-sync', '--no-first-run', '--no-default-browser-check', '--autoplay-policy=no-user-gesture-required',
      '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
      '--disable-backgrounding-occluded-windows'],
    defaultViewport: { width: WIDTH, height: HEIGHT },
  });
  if (!profile) {
    const close = b.close.bind(b);
    b.close = async () => {
      await close();
      fs.rmSync(folder, { recursive: true, force: true });
    };
  }
  return b;
}

// A tab on `url` that remembers what went wrong in it: uncaught errors and
// content security policy refusals, which fail the test.
// open(browser, url, viewport, prepare): a new tab at `url`; `prepare(page)`,
// when given, runs before the navigation.
async function open(b, url, viewport, prepare) {
  const page = await b.newPage();
  if (viewport) await page.setViewport(viewport);
  if (prepare) await prepare(page);
  page.problems = [];
  page.on('pageerror', (error) => page.problems.push('page error: ' + error.message));
  page.on('console', (message) => {
    if (/Content Security Policy|Refused to/.test(message.text())) page.problems.push(message.text());
  });
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

async function statusLine(page) {
  return page.$eval('#status', (line) => (line.hidden ? '' : line.textContent));
}

async function waitForStatus(page, pattern, ms) {
  await page.waitForFunction((source) => {
    const line = document.getElementById('status');
    return !line.hidden && new RegExp(source).test(line.textContent);
  }, { timeout: ms || 10000 }, pattern.source);
  return statusLine(page);
}

// ------------------------------------------------------------ pictures
// The canvas as 950x600 RGB bytes.
async function canvasPixels(page) {
  const text = await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const copy = document.createElement('canvas');
    copy.width = 950;
    copy.height = 600;
    const context = copy.getContext('2d');
    // A game that has ended leaves no picture: black.
    if (canvas.width > 0 && canvas.height > 0) context.drawImage(canvas, 0, 0);
    const rgba = context.getImageData(0, 0, copy.width, copy.height).data;
    let out = '';
    for (let i = 0; i < rgba.length; i += 4) out += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
    return btoa(out);
  });
  return new Picture(WIDTH, HEIGHT, Buffer.from(text, 'base64'));
}

class Picture {
  constructor(width, height, rgb) {
    this.width = width;
    this.height = height;
    this.rgb = rgb;
  }

  // "RRGGBB"
  pixel(x, y) {
    const at = (y * this.width + x) * 3;
    return this.rgb.subarray(at, at + 3).toString('hex').toUpperCase();
  }

  count(x1, y1, x2, y2, colour) {
    let n = 0;
    for (let y = y1; y < y2; ++y) for (let x = x1; x < x2; ++x) if (this.pixel(x, y) === colour) ++n;
    return n;
  }
}

// The most frequent colour of each pixel over several pictures: what stays
// when the title's bubbles have drifted on.
function steadyPicture(pictures) {
  const { width, height } = pictures[0];
  const out = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) {
    const seen = new Map();
    let best = 0, bestCount = 0;
    for (const picture of pictures) {
      const colour = picture.rgb.readUIntBE(i * 3, 3);
      const n = (seen.get(colour) || 0) + 1;
      seen.set(colour, n);
      if (n > bestCount) { best = colour; bestCount = n; }
    }
    out.writeUIntBE(best, i * 3, 3);
  }
  return new Picture(width, height, out);
}

// An X window dump (xwd, as xwd -id writes on a TrueColor screen).
function readXwd(bytes) {
  const field = (n) => bytes.readUInt32BE(n * 4);
  const headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7);
  const bitsPerPixel = field(11), bytesPerLine = field(12), colourmapEntries = field(19);
  const masks = [field(14), field(15), field(16)];
  const start = headerSize + colourmapEntries * 12;
  const shift = (mask) => Math.log2(mask & -mask);
  const out = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const at = start + y * bytesPerLine + x * (bitsPerPixel / 8);
      const value = bitsPerPixel === 32
        ? (byteOrder === 0 ? bytes.readUInt32LE(at) : bytes.readUInt32BE(at))
        : (byteOrder === 0 ? bytes.readUIntLE(at, 3) : bytes.readUIntBE(at, 3));
      for (let c = 0; c < 3; ++c) out[(y * width + x) * 3 + c] = (value & masks[c]) >>> shift(masks[c]);
    }
  }
  return new Picture(width, height, out);
}

// ------------------------------------------------------------ the game's screens
// The same marks as the Linux end-to-end test's (tests/quality/game_driver.sh).
const screens = {
  title: (p) => p.count(0, 130, 950, 210, '84D600') > 500,       // green "Varnholt"
  tutorial: (p) => p.count(0, 30, 950, 120, '0F9B87') > 1000,    // teal "チュートリアル"
  stage: (p) => p.pixel(900, 300) === 'FFFFFF' && p.pixel(10, 595) === 'FFFF00',  // side panel, weapon 1's box
  gameOver: (p) => p.count(0, 340, 950, 380, 'FF00FF') > 100,    // magenta "Aでランキング"
  nameEntry: (p) => p.pixel(375, 300) === 'FFFFFF' && p.pixel(380, 295) === '050505',
  boardReady: (p) => p.pixel(780, 60) === 'FFFFFF' && p.pixel(5, 300) === '050505',
  board: (p) => p.pixel(5, 300) === '050505' && p.pixel(475, 5) !== '000000',
};

async function waitForScreen(page, name, ms) {
  const until = Date.now() + (ms || 30000);
  let last = null;
  for (;;) {
    const line = await statusLine(page);
    if (line) throw new Error('waiting for the ' + name + ': the page says ' + line);
    last = await canvasPixels(page);
    if (screens[name](last)) return last;
    if (Date.now() > until) {
      const shot = path.join(os.tmpdir(), 'varnholt-web-no-' + name + '.png');
      await page.screenshot({ path: shot }).catch(() => {});
      throw new Error('the ' + name + ' did not show (the page as it was: ' + shot + ')');
    }
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

// Where a point of the game's picture is on the page.
async function onPage(page, x, y) {
  const box = await page.$eval('#canvas', (c) => {
    const r = c.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  return [box.left + x * box.width / WIDTH, box.top + y * box.height / HEIGHT];
}

async function moveTo(page, x, y) {
  const [px, py] = await onPage(page, x, y);
  await page.mouse.move(px, py);
}

// A click at a point of the game's picture, wherever the canvas stands.
async function clickAt(page, x, y, button) {
  const [px, py] = await onPage(page, x, y);
  await page.mouse.click(px, py, { button: button || 'left' });
}

module.exports = {
  SOURCE, WIDTH, HEIGHT, env, temporaryFolder, pageOnlyFolder, Ranking, browser, open, statusLine,
  waitForStatus, canvasPixels, Picture, steadyPicture, readXwd, screens, waitForScreen, moveTo, clickAt,
};
