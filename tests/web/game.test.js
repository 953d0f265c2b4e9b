// The game in the page, as make web built it (build-web/), served by
// varnholt-ranking with a worker of its own: the title against the Linux
// build's pixels; a run played by clicks from the title through the tutorial
// and a stage (a reload seen on the weapon bar) to the name entry and the
// board, kept in IndexedDB and verified by the Linux build with the same
// score, kept over a reload, sent to the world board and watched from its
// link; the stage played with touches; a golden replay watched to its end.
// Skipped, saying so, where make web has not built the edition.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');

const web = h.env('VARNHOLT_WEB_BUILD');
const built = fs.existsSync(path.join(web, 'varnholt.wasm'));
const skip = built ? false : web + ' has no varnholt.wasm: make web builds it';

let ranking, chromium;

test.before(async () => {
  if (!built) return;
  ranking = new h.Ranking(web, 1);
  chromium = await h.browser();
});

test.after(async () => {
  if (chromium) await chromium.close();
  if (ranking) ranking.stop();
});

const PREPARED_ROWS = ['A 500', 'B 400', 'C 300', 'D 200', 'E 100', 'F 50', 'G 40', 'H 30', 'I 20', 'J 0']
  .map((row) => row + '\r\n').join('');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A tab closed when the test ends, passed or not: a tab left open would
// hold the one-tab lock for the next test.
async function tab(t, url, viewport, b) {
  const page = await h.open(b || chromium, url, viewport);
  t.after(() => page.close().catch(() => {}));
  return page;
}

// Every file the game keeps in the browser's storage (IDBFS: a database a
// mounted folder), by its path: base64 contents.
async function storedFiles(page) {
  return page.evaluate(async () => {
    const out = {};
    for (const { name } of await indexedDB.databases()) {
      const db = await new Promise((resolve, reject) => {
        const open = indexedDB.open(name);
        open.onsuccess = () => resolve(open.result);
        open.onerror = () => reject(open.error);
      });
      if (!db.objectStoreNames.contains('FILE_DATA')) continue;
      const entries = await new Promise((resolve, reject) => {
        const store = db.transaction('FILE_DATA').objectStore('FILE_DATA');
        const keys = store.getAllKeys(), values = store.getAll();
        values.onsuccess = () => resolve(keys.result.map((key, i) => [key, values.result[i]]));
        values.onerror = () => reject(values.error);
      });
      for (const [key, value] of entries) {
        if (!value.contents) continue;
        let text = '';
        for (const byte of new Uint8Array(value.contents)) text += String.fromCharCode(byte);
        out[key] = btoa(text);
      }
      db.close();
    }
    return out;
  });
}

// The weapon bar mid-reload: the selected box is yellow only from its left
// edge to where the lock-out has reached, so a point well inside it is not.
async function seeReload(page, box) {
  const inside = [200, 465, 730][box];
  const until = Date.now() + 3000;
  while (Date.now() < until) {
    if ((await h.canvasPixels(page)).pixel(inside, 595) !== 'FFFF00') return true;
  }
  return false;
}

// Shoots at what has come into the field since `ground` (the field as the
// stage began): the cell of the picture that differs from it the most, away
// from the crosshair; weapon 1 is reloaded every six shots. Returns the shots.
async function shootAtSoldiers(page, ground, ms) {
  const CELL = 25;
  let shots = 0, aim = [790, 20];
  for (const until = Date.now() + ms; Date.now() < until;) {
    const picture = await h.canvasPixels(page);
    let best = null, bestCount = 40;
    for (let cy = 0; cy + CELL <= 550; cy += CELL) {
      for (let cx = 0; cx + CELL <= 800; cx += CELL) {
        if (Math.abs(cx + CELL / 2 - aim[0]) < 60 && Math.abs(cy + CELL / 2 - aim[1]) < 60) continue;
        let n = 0;
        for (let y = cy; y < cy + CELL; y += 2) {
          for (let x = cx; x < cx + CELL; x += 2) n += picture.pixel(x, y) !== ground.pixel(x, y) ? 1 : 0;
        }
        if (n > bestCount) { best = [cx + CELL / 2, cy + CELL / 2]; bestCount = n; }
      }
    }
    if (!best) { await sleep(100); continue; }
    aim = best;
    await h.clickAt(page, aim[0], aim[1]);
    if (++shots % 6 === 0) {
      await h.clickAt(page, aim[0], aim[1], 'right');
      await sleep(1100);  // the lock-out
    } else {
      await sleep(150);
    }
  }
  return shots;
}

async function intoAStage(page) {
  await h.waitForScreen(page, 'title', 60000);
  for (let tries = 0; ; ++tries) {
    await h.clickAt(page, 360, 315);  // スタート
    try {
      await h.waitForScreen(page, 'tutorial', 3000);
      break;
    } catch (error) {
      if (tries > 5) throw error;
    }
  }
  await page.keyboard.press('s');
  await h.waitForScreen(page, 'stage', 30000);
}

test('the title is the Linux build\'s, pixel for pixel, all but the rising bubbles', { skip }, async (t) => {
  const page = await tab(t, ranking.play);
  await h.waitForScreen(page, 'title', 60000);
  const [x, y] = [60, 560];  // the crosshair, on both sides
  await h.moveTo(page, x, y);
  await sleep(500);
  const count = 12;
  const browserPictures = [];
  for (let i = 0; i < count; ++i) {
    browserPictures.push(await h.canvasPixels(page));
    await sleep(250);
  }
  await page.close();
  const folder = h.temporaryFolder('linux-title');
  try {
    const linuxTitle = childProcess.spawnSync(path.join(__dirname, 'linux_title.sh'),
      [h.env('VARNHOLT_GAME'), h.env('VARNHOLT_XWD_PIXEL'), folder, String(count), String(x), String(y)],
      { encoding: 'utf8' });
    if (linuxTitle.status === 77) return t.skip(linuxTitle.stdout.trim());
    assert.equal(linuxTitle.status, 0, linuxTitle.stdout + linuxTitle.stderr);
    const linux = [];
    for (let i = 0; i < count; ++i) linux.push(h.readXwd(fs.readFileSync(path.join(folder, i + '.xwd'))));
    // A pixel agrees where some picture of each side shows the same colour
    // there: the bubbles drift on, so each pixel shows the ground in some.
    let differ = 0;
    const box = [h.WIDTH, h.HEIGHT, 0, 0];
    for (let y = 0; y < h.HEIGHT; ++y) {
      for (let x = 0; x < h.WIDTH; ++x) {
        const seen = new Set(linux.map((p) => p.pixel(x, y)));
        if (browserPictures.some((p) => seen.has(p.pixel(x, y)))) continue;
        ++differ;
        box[0] = Math.min(box[0], x); box[1] = Math.min(box[1], y);
        box[2] = Math.max(box[2], x); box[3] = Math.max(box[3], y);
      }
    }
    assert.equal(differ, 0, differ + ' pixels differ, within ' + box.join(','));
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

test('the stage played with touches: a tap fires, two fingers reload, a swipe changes weapon', { skip }, async (t) => {
  const b = await h.browser();
  try {
    const page = await h.open(b, ranking.play, { width: 950, height: 600, hasTouch: true, isMobile: true });
    t.after(() => page.close().catch(() => {}));
    await intoAStage(page);
    const cdp = await page.target().createCDPSession();
    const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {
      type, touchPoints: points.map(([x, y], id) => ({ x, y, id })),
    });
    // A shot at the sky, then two fingers: weapon 1 reloads only when it is
    // not full, so the reload shows that the tap fired.
    await touch('touchStart', [[780, 20]]);
    await touch('touchEnd', []);
    await sleep(200);
    await touch('touchStart', [[400, 100]]);
    await touch('touchStart', [[400, 100], [500, 120]]);
    await touch('touchEnd', []);
    assert.ok(await seeReload(page, 0), 'no reload on the weapon bar');
    await sleep(1500);  // the lock-out runs out
    // A swipe right along the bar: weapon 2's box turns yellow.
    await touch('touchStart', [[60, 575]]);
    await touch('touchMove', [[200, 575]]);
    await touch('touchEnd', []);
    const until = Date.now() + 5000;
    let picture;
    do picture = await h.canvasPixels(page); while (picture.pixel(300, 595) !== 'FFFF00' && Date.now() < until);
    assert.equal(picture.pixel(300, 595), 'FFFF00', 'weapon 2 was not taken');
    assert.notEqual(picture.pixel(10, 595), 'FFFF00');
    assert.deepEqual(page.problems, []);
  } finally {
    await b.close();
  }
});

test('a run played in the page is kept, verified on Linux, kept over a reload, sent and watched', { skip }, async (t) => {
  const page = await tab(t, ranking.play);
  // A ranking of low scores, as the Linux end-to-end test prepares, kept in
  // the browser's storage: any run enters it.
  await h.waitForScreen(page, 'title', 60000);
  await page.evaluate(async (rows) => {
    FS.writeFile('/varnholt/ranking/ranking.txt', rows);
    Module.varnholtStorage.save();
    while (Module.varnholtStorage.running) await new Promise((resolve) => setTimeout(resolve, 50));
  }, PREPARED_ROWS);
  await page.reload();
  await h.moveTo(page, 790, 20);
  await intoAStage(page);
  const ground = await h.canvasPixels(page);
  // A shot at the sky and a reload (the right button).
  await h.clickAt(page, 790, 20);
  await h.clickAt(page, 790, 20, 'right');
  assert.ok(await seeReload(page, 0), 'no reload on the weapon bar');
  await sleep(1000);
  // Soldiers shot for a while (a run that scores is sent to the world), then
  // left to grow and hit until the game is over.
  await shootAtSoldiers(page, ground, 8000);
  await h.waitForScreen(page, 'gameOver', 300000);
  await page.keyboard.press('a');
  await h.waitForScreen(page, 'nameEntry', 20000);
  await page.keyboard.type('web');
  // Then Japanese through the input method: the composition shows in the
  // game's name field as the game draws it, and the committed text goes in.
  const typed = await h.canvasPixels(page);
  const cdp = await page.target().createCDPSession();
  await cdp.send('Input.imeSetComposition', { text: 'てすと', selectionStart: 3, selectionEnd: 3 });
  await sleep(500);
  const composing = await h.canvasPixels(page);
  let changed = 0;
  for (let y = 280; y < 340; ++y) for (let x = 300; x < 800; ++x) changed += typed.pixel(x, y) !== composing.pixel(x, y);
  assert.ok(changed > 100, 'the composition does not show in the name field (' + changed + ' pixels changed)');
  await cdp.send('Input.insertText', { text: 'テスト' });
  await sleep(300);
  await page.keyboard.press('Enter');
  await h.waitForScreen(page, 'boardReady', 120000);
  // Back to the title: the run's replay is written.
  await h.clickAt(page, 850, 52);
  await h.waitForScreen(page, 'title', 20000);

  // Kept in IndexedDB: the ranking with the name, and the run's replay.
  let files = {}, replayPath;
  for (const until = Date.now() + 10000; !replayPath && Date.now() < until; await sleep(200)) {
    files = await storedFiles(page);
    replayPath = Object.keys(files).find((name) => name.endsWith('.replay'));
  }
  assert.ok(replayPath, 'no replay in IndexedDB: ' + Object.keys(files).join(', '));
  const rankingPath = Object.keys(files).find((name) => name.endsWith('ranking.txt'));
  assert.ok(rankingPath, 'no ranking in IndexedDB');
  // "webテスト" in Shift-JIS.
  const name = 'web\x83\x65\x83\x58\x83\x67 ';
  const rows = Buffer.from(files[rankingPath], 'base64').toString('latin1').split('\r\n');
  const row = rows.find((l) => l.startsWith(name));
  assert.ok(row, 'the ranking has no row for webテスト: ' + JSON.stringify(rows));
  const score = Number(row.split(' ').pop());
  assert.ok(score > 0, 'the run scored nothing, and a run that scores nothing is not sent');

  // The Linux build plays the replay again to the same score.
  const replay = Buffer.from(files[replayPath], 'base64');
  const folder = h.temporaryFolder('replay');
  const file = path.join(folder, 'web.replay');
  fs.writeFileSync(file, replay);
  const verdict = childProcess.spawnSync(h.env('VARNHOLT_VERIFIER'), ['--verify', file], { encoding: 'utf8' });
  fs.rmSync(folder, { recursive: true, force: true });
  assert.match(verdict.stdout + verdict.stderr, new RegExp('frames \\d+, score ' + score + ', stages \\d+, ok'));

  // A setting changed (the volume a step down, on the title), kept too.
  await page.keyboard.press('-');
  let settings;
  for (const until = Date.now() + 10000; !settings && Date.now() < until; await sleep(200)) {
    files = await storedFiles(page);
    settings = Object.keys(files).find((name) => name.endsWith('settings.ini'));
  }
  assert.ok(settings, 'no settings in IndexedDB: ' + Object.keys(files).join(', '));
  assert.match(Buffer.from(files[settings], 'base64').toString('latin1'), /volume *= *\d/);

  // A reload: the same ranking and settings, from IndexedDB.
  await page.reload();
  await h.waitForScreen(page, 'title', 60000);
  const again = await storedFiles(page);
  for (const name of [rankingPath, settings]) {
    assert.equal(again[name], files[name], name + ' changed over a reload');
  }
  await page.close();

  // Sent to the world board (same origin), verified by the worker there.
  const id = crypto.createHash('sha256').update(replay).digest('hex');
  let board;
  const sent = Date.now() + 60000;
  do {
    board = await ranking.json('/api/v1/board');
    if (board.rows.some((r) => r.run === id)) break;
    await sleep(500);
  } while (Date.now() < sent);
  const run = await fetch(ranking.url + 'api/v1/runs/' + id).then((answer) => answer.text());
  assert.ok(board.rows.some((r) => r.run === id && r.score === score), 'the run ' + run + ', the board ' +
    JSON.stringify(board));

  // The board's link plays it.
  const boardPage = await tab(t, ranking.url);
  const link = await boardPage.$eval('a[href="/play/#watch=' + id + '"]', (a) => a.href);
  await boardPage.close();
  const watch = await tab(t, link);
  await h.waitForScreen(watch, 'stage', 60000);
  await watch.keyboard.press('f');  // four times as fast
  await watch.waitForFunction(() => !document.getElementById('again').hidden, { timeout: 300000, polling: 500 });
  assert.equal(await h.statusLine(watch), '');
  await watch.close();
});

test('a golden replay is watched in the page to its end', { skip }, async (t) => {
  const replay = fs.readFileSync(path.join(h.SOURCE, 'tests/replays/three-stages.replay'));
  const id = crypto.createHash('sha256').update(replay).digest('hex');
  // The board takes only runs played with its own tickets, and the golden
  // runs were recorded before there were any: the page gets the golden
  // replay where it asks the service for the run's file (a run from the
  // board itself is watched in the test above).
  const page = await h.open(chromium, ranking.play + '#watch=' + id, undefined, async (p) => {
    await p.setRequestInterception(true);
    p.on('request', (request) => {
      if (new URL(request.url()).pathname === '/replays/' + id + '.replay') {
        request.respond({ status: 200, contentType: 'application/octet-stream', body: replay });
      } else {
        request.continue();
      }
    });
  });
  t.after(() => page.close().catch(() => {}));
  await h.waitForScreen(page, 'stage', 60000);
  // Space pauses: the picture, which moves (the soldiers have come), stands
  // still until Space again.
  await sleep(4000);
  const moving = await h.canvasPixels(page);
  await sleep(500);
  assert.ok(!(await h.canvasPixels(page)).rgb.equals(moving.rgb), 'the run stands still');
  await page.keyboard.press(' ');
  await sleep(300);
  const paused = await h.canvasPixels(page);
  await sleep(1000);
  assert.ok((await h.canvasPixels(page)).rgb.equals(paused.rgb), 'the picture moved while paused');
  await page.keyboard.press(' ');
  await sleep(1500);
  assert.ok(!(await h.canvasPixels(page)).rgb.equals(paused.rgb), 'the picture stood still after Space again');
  await page.keyboard.press('f');
  await page.waitForFunction(() => !document.getElementById('again').hidden, { timeout: 300000, polling: 500 });
  assert.equal(await h.statusLine(page), '');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('Esc on the title ends the game, and the page offers to play again', { skip }, async (t) => {
  const page = await tab(t, ranking.play);
  await h.waitForScreen(page, 'title', 60000);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.getElementById('again').hidden, { timeout: 30000 });
  assert.equal(await h.statusLine(page), '');
  // Playing again is the page anew, the title again.
  await Promise.all([page.waitForNavigation(), page.click('#again')]);
  await h.waitForScreen(page, 'title', 60000);
});
