// The page on its own, served by varnholt-ranking from a folder with the
// page's files and no game: its policy, its one-line failures, its shape in
// any window, one tab at a time, the keys it keeps, the input method's text
// and the touches it turns into SDL's mouse events.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const h = require('./harness');

let ranking, web, chromium;

test.before(async () => {
  web = h.pageOnlyFolder();
  ranking = new h.Ranking(web, 0);
  chromium = await h.browser();
});

test.after(async () => {
  if (chromium) await chromium.close();
  if (ranking) ranking.stop();
  fs.rmSync(web, { recursive: true, force: true });
});

const MISSING_GAME = /ゲームを読み込めません \(varnholt\.js\)/;

test('the page runs under its own policy and says in one line that the game is missing', async () => {
  const page = await chromium.newPage();
  const answer = await page.goto(ranking.play);
  assert.equal(answer.status(), 200);
  assert.match(answer.headers()['content-security-policy'], /default-src 'none'/);
  assert.equal(answer.headers()['cache-control'], 'no-cache');
  assert.equal(await h.waitForStatus(page, MISSING_GAME), 'ゲームを読み込めません (varnholt.js)');
  // Its style came: the page is black and the line one line high.
  assert.equal(await page.$eval('body', (b) => getComputedStyle(b).backgroundColor), 'rgb(0, 0, 0)');
  const height = await page.$eval('#status', (s) => s.getBoundingClientRect().height);
  assert.ok(height < 40, 'the failure takes ' + height + ' px');
  await page.close();
});

test('the picture keeps its shape in any window, with black bars', async () => {
  for (const [width, height] of [[950, 600], [1920, 1080], [600, 900], [1900, 1200], [400, 253]]) {
    const page = await h.open(chromium, ranking.play, { width, height });
    const box = await page.$eval('#canvas', (c) => c.getBoundingClientRect().toJSON());
    const scale = Math.min(width / 950, height / 600);
    const label = width + 'x' + height + ': ' + JSON.stringify(box);
    assert.ok(Math.abs(box.width - 950 * scale) < 1 && Math.abs(box.height - 600 * scale) < 1, label);
    assert.ok(Math.abs(box.left - (width - box.width) / 2) < 1, label);
    assert.ok(Math.abs(box.top - (height - box.height) / 2) < 1, label);
    assert.deepEqual(page.problems, []);
    await page.close();
  }
});

test('a run id that is malformed or unknown is said in one line', async () => {
  for (const [hash, line] of [['#watch=xyz', /ID が正しくありません/], ['#watch=' + 'ab'.repeat(32), /そのリプレイはありません/]]) {
    const page = await h.open(chromium, ranking.play + hash);
    await h.waitForStatus(page, line);
    await page.close();
  }
});

test('a second tab is refused while the first plays, and plays once the first is closed', async () => {
  const first = await h.open(chromium, ranking.play);
  await h.waitForStatus(first, MISSING_GAME);
  const second = await h.open(chromium, ranking.play);
  await h.waitForStatus(second, /別のタブで遊ばれています/);
  assert.equal(await second.evaluate(() => typeof window.Module), 'undefined');  // nothing loaded
  await first.close();
  await second.reload();
  await h.waitForStatus(second, MISSING_GAME);
  await second.close();
});

test('F11 and Alt+Enter toggle full screen and never reach the game', async () => {
  const page = await h.open(chromium, ranking.play);
  await page.evaluate(() => {
    window.gameKeys = [];
    // Where SDL listens: the window, bubbling.
    window.addEventListener('keydown', (e) => window.gameKeys.push(e.key));
  });
  const fullscreen = () => page.evaluate(() => (document.fullscreenElement ? document.fullscreenElement.id : ''));
  await page.keyboard.press('F11');
  await page.waitForFunction(() => document.fullscreenElement !== null);
  assert.equal(await fullscreen(), 'frame');
  await page.keyboard.down('Alt');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Alt');
  await page.waitForFunction(() => document.fullscreenElement === null);
  await page.keyboard.press('a');
  assert.deepEqual(await page.evaluate(() => window.gameKeys), ['Alt', 'a']);
  await page.close();
});

test('the input method composes in the page and its text goes to the game', async () => {
  const page = await h.open(chromium, ranking.play);
  await h.waitForStatus(page, MISSING_GAME);
  await page.evaluate(() => {
    window.calls = [];
    // The game's exported functions, as ccall reaches them.
    Module.ccall = (name, returns, types, values) => window.calls.push([name].concat(values));
    window.gameKeys = [];
    window.addEventListener('keydown', (e) => window.gameKeys.push(e.key));
    Module.varnholtTextField(1, 380, 290, 190, 30);
  });
  const field = await page.$eval('#ime', (i) => ({
    focused: document.activeElement === i, hidden: i.hidden, box: i.getBoundingClientRect().toJSON(),
  }));
  assert.equal(field.focused, true);
  assert.equal(field.hidden, false);
  assert.deepEqual([field.box.left, field.box.top, field.box.width, field.box.height], [380, 290, 190, 30]);

  const cdp = await page.target().createCDPSession();
  // The input method's own key (229, "Process") edits the composition only.
  await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', windowsVirtualKeyCode: 229, key: 'Process' });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', windowsVirtualKeyCode: 229, key: 'Process' });
  await cdp.send('Input.imeSetComposition', { text: 'てす', selectionStart: 2, selectionEnd: 2 });
  await cdp.send('Input.imeSetComposition', { text: 'てすと', selectionStart: 1, selectionEnd: 1 });
  await page.waitForFunction(() => window.calls.length >= 2);
  await cdp.send('Input.insertText', { text: 'テスト' });
  await page.waitForFunction(() => window.calls.some((c) => c[0] === 'web_text_input'));
  // The composition as it stands, cursor in characters; the committed text
  // replaces it (shown as the composition a moment), then goes in.
  assert.deepEqual(await page.evaluate(() => window.calls), [
    ['web_text_editing', 'てす', 2], ['web_text_editing', 'てすと', 1], ['web_text_editing', 'テスト', 3],
    ['web_text_editing', '', 0], ['web_text_input', 'テスト'],
  ]);
  // Enter after it is the game's again.
  await page.keyboard.press('Enter');
  assert.deepEqual(await page.evaluate(() => window.gameKeys), ['Enter']);
  assert.equal(await page.$eval('#ime', (i) => i.value), '');

  await page.evaluate(() => Module.varnholtTextField(0, 0, 0, 0, 0));
  assert.equal(await page.$eval('#ime', (i) => i.hidden && document.activeElement !== i), true);
  await page.close();
});

// Every mouse and wheel event that reaches the canvas, in picture pixels,
// and whether a touch itself (or a mouse event of the browser's own) got
// through to where SDL listens.
async function recordCanvas(page) {
  await page.evaluate(() => {
    window.seen = [];
    window.leaks = [];
    const canvas = document.getElementById('canvas');
    const at = (e) => {
      const r = canvas.getBoundingClientRect();
      return [Math.round((e.clientX - r.left) * 950 / r.width), Math.round((e.clientY - r.top) * 600 / r.height)];
    };
    for (const type of ['mousemove', 'mousedown', 'mouseup']) {
      canvas.addEventListener(type, (e) => {
        if (e.isTrusted) window.leaks.push('browser ' + type);
        window.seen.push(type === 'mousemove' ? [type].concat(at(e)) : [type, e.button].concat(at(e)));
      });
    }
    canvas.addEventListener('wheel', (e) => window.seen.push(['wheel', e.deltaY]));
    for (const type of ['touchstart', 'touchmove', 'touchend']) canvas.addEventListener(type, () => window.leaks.push(type));
  });
}

test('touches become the mouse: a tap fires, two fingers reload, a swipe on the weapon bar changes weapon', async () => {
  // A phone's window, twice the picture's size: the canvas is scaled.
  const page = await h.open(chromium, ranking.play, { width: 1900, height: 1200, hasTouch: true, isMobile: true });
  await recordCanvas(page);
  const cdp = await page.target().createCDPSession();
  const scale = 2;
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([x, y], id) => ({ x: x * scale, y: y * scale, id })),
  });
  const take = () => page.evaluate(() => window.seen.splice(0));

  const cases = [
    ['a tap fires where it lands', [['touchStart', [[400, 300]]], ['touchEnd', []]],
      [['mousemove', 400, 300], ['mousedown', 0, 400, 300], ['mouseup', 0, 400, 300]]],
    ['the crosshair follows the finger', [['touchStart', [[100, 100]]], ['touchMove', [[150, 120]]], ['touchEnd', []]],
      [['mousemove', 100, 100], ['mousedown', 0, 100, 100], ['mousemove', 150, 120], ['mouseup', 0, 150, 120]]],
    ['a second finger reloads', [['touchStart', [[300, 200]]], ['touchStart', [[300, 200], [500, 220]]],
      ['touchMove', [[300, 200]]], ['touchEnd', []]],
      [['mousemove', 300, 200], ['mousedown', 0, 300, 200], ['mouseup', 0, 300, 200], ['mousedown', 2, 300, 200],
        ['mouseup', 2, 300, 200]]],
    ['a swipe right along the bar: two weapons on', [['touchStart', [[100, 575]]], ['touchMove', [[180, 575]]],
      ['touchMove', [[330, 578]]], ['touchEnd', []]],
      [['wheel', -100], ['wheel', -100]]],
    ['a swipe left: one weapon back', [['touchStart', [[600, 560]]], ['touchMove', [[480, 560]]], ['touchEnd', []]],
      [['wheel', 100]]],
    ['a tap on the bar is a click there', [['touchStart', [[700, 580]]], ['touchEnd', []]],
      [['mousemove', 700, 580], ['mousedown', 0, 700, 580], ['mouseup', 0, 700, 580]]],
    ['above the bar a finger fires, whatever it then crosses', [['touchStart', [[100, 540]]],
      ['touchMove', [[300, 580]]], ['touchEnd', []]],
      [['mousemove', 100, 540], ['mousedown', 0, 100, 540], ['mousemove', 300, 580], ['mouseup', 0, 300, 580]]],
  ];
  for (const [name, steps, expected] of cases) {
    for (const [type, points] of steps) await touch(type, points);
    assert.deepEqual(await take(), expected, name);
  }
  assert.deepEqual(await page.evaluate(() => window.leaks), []);
  assert.deepEqual(page.problems, []);
  await page.close();
});
