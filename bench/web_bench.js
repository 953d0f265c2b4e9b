// The browser edition's figures in headless chromium (bench/web.sh runs it):
// the first frame after navigation on 127.0.0.1 and under the network
// emulation of 20 Mbit/s and 40 ms, each a first visit (no cache); then a
// golden replay watched to its end: the intervals between the game's frames,
// the main thread's work per frame, and the memory at its start and end.
//   node bench/web_bench.js WEB_FOLDER REPLAY [LOADS]
'use strict';

const fs = require('node:fs');
const crypto = require('node:crypto');
const h = require('../tests/web/harness');

const [web, replayPath, loadsText] = process.argv.slice(2);
const loads = Number(loadsText || 5);

// Every picture SDL puts on the canvas, timed from the navigation's start
// (a frame that changes nothing on the screen puts none).
function watchPresents() {
  window.presents = [];
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    window.presents.push(performance.now());
    return put.apply(this, args);
  };
  // The display's refreshes, and the game's frames: the game waits for a
  // refresh (requestAnimationFrame) at the end of each frame, so each of its
  // callbacks starts a frame.
  const raf = window.requestAnimationFrame.bind(window);
  window.refreshes = [];
  window.frames = [];
  window.requestAnimationFrame = (callback) => raf((t) => {
    window.frames.push(performance.now());
    callback(t);
  });
  const tick = (t) => { window.refreshes.push(t); raf(tick); };
  raf(tick);
}

function quantile(sorted, q) { return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]; }

function median(values) { return quantile(values.slice().sort((a, b) => a - b), 0.5); }

function intervals(times) {
  const out = [];
  for (let i = 1; i < times.length; ++i) out.push(times[i] - times[i - 1]);
  return out.sort((a, b) => a - b);
}

async function firstFrame(chromium, url, network) {
  const page = await chromium.newPage();
  await page.setCacheEnabled(false);
  const cdp = await page.target().createCDPSession();
  if (network) await cdp.send('Network.emulateNetworkConditions', network);
  await page.evaluateOnNewDocument(watchPresents);
  await page.goto(url);
  await page.waitForFunction(() => window.presents.length > 0, { timeout: 120000, polling: 10 });
  const ms = await page.evaluate(() => window.presents[0]);
  await page.close();
  return ms;
}

async function main() {
  const replay = fs.readFileSync(replayPath);
  const id = crypto.createHash('sha256').update(replay).digest('hex');
  const ranking = new h.Ranking(web, 0);
  let chromium;
  try {
    // The replay on the service, for #watch= (stored; no worker verifies it here).
    const sent = await fetch(ranking.url + 'api/v1/runs', {
      method: 'POST', body: replay, headers: { 'X-Varnholt-Player': '0123456789abcdef0123456789abcdef' },
    });
    if (sent.status !== 202) throw new Error('the service took no replay: ' + sent.status);
    chromium = await h.browser();

    const local = [], slow = [];
    for (let i = 0; i < loads; ++i) local.push(await firstFrame(chromium, ranking.play));
    const network = { offline: false, latency: 40, downloadThroughput: 20e6 / 8, uploadThroughput: 20e6 / 8 };
    for (let i = 0; i < Math.min(loads, 3); ++i) slow.push(await firstFrame(chromium, ranking.play, network));
    console.log('first frame after navigation, 127.0.0.1: median ' + median(local).toFixed(0) + ' ms of ' + loads +
      ' loads (' + local.map((v) => v.toFixed(0)).join(', ') + ')');
    console.log('first frame after navigation, 20 Mbit/s 40 ms: median ' + median(slow).toFixed(0) + ' ms of ' +
      slow.length + ' loads (' + slow.map((v) => v.toFixed(0)).join(', ') + ')');

    // The replay watched from start to end.
    const page = await chromium.newPage();
    const cdp = await page.target().createCDPSession();
    await cdp.send('Performance.enable');
    await page.evaluateOnNewDocument(watchPresents);
    await page.goto(ranking.play + '#watch=' + id);
    await page.waitForFunction(() => window.presents.length > 60, { timeout: 60000 });
    const metrics = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics
      .map((m) => [m.name, m.value]));
    const heap = async () => {
      await cdp.send('HeapProfiler.collectGarbage');
      return page.evaluate(() => ({
        js: performance.memory.usedJSHeapSize,
        wasm: window.Module && Module.HEAP8 ? Module.HEAP8.length : 0,
      }));
    };
    const before = await metrics(), heapBefore = await heap();
    const framesBefore = await page.evaluate(() => window.frames.length);
    const presentsBefore = await page.evaluate(() => window.presents.length);
    // Its end: the page offers to play again (or the picture has stood still for 5 s).
    await page.waitForFunction(() => !document.getElementById('again').hidden ||
      performance.now() - window.presents[window.presents.length - 1] > 5000, { timeout: 900000, polling: 500 });
    const after = await metrics(), heapAfter = await heap();
    const times = await page.evaluate(() => window.frames);
    const presents = (await page.evaluate(() => window.presents.length)) - presentsBefore;
    const refreshes = await page.evaluate(() => window.refreshes);
    // Up to the last picture: after it the game has ended.
    const last = await page.evaluate(() => window.presents[window.presents.length - 1]);
    const played = times.slice(framesBefore).filter((t) => t <= last);
    const frames = played.length;
    const gaps = intervals(played);
    const display = intervals(refreshes);
    const line = (name, values) => name + ': median ' + quantile(values, 0.5).toFixed(2) + ' ms, p95 ' +
      quantile(values, 0.95).toFixed(2) + ' ms, p99 ' + quantile(values, 0.99).toFixed(2) + ' ms';
    console.log(line('frame intervals while ' + replayPath.split('/').pop() + ' plays (' + gaps.length + ')', gaps));
    console.log(line("the display's refresh (requestAnimationFrame)", display));
    console.log('work per frame on the main thread: ' +
      ((after.TaskDuration - before.TaskDuration) * 1000 / frames).toFixed(2) + ' ms of tasks, ' +
      ((after.ScriptDuration - before.ScriptDuration) * 1000 / frames).toFixed(2) + ' ms of script, over ' +
      frames + ' frames (' + presents + ' pictures put on the canvas)');
    const mb = (bytes) => (bytes / 1048576).toFixed(1) + ' MB';
    console.log('memory over the watched run: wasm ' + mb(heapBefore.wasm) + ' -> ' + mb(heapAfter.wasm) +
      ', JavaScript heap after collection ' + mb(heapBefore.js) + ' -> ' + mb(heapAfter.js));
    await page.close();
  } finally {
    if (chromium) await chromium.close();
    ranking.stop();
  }
}

main().catch((error) => {
  console.error('web bench: ' + error.message);
  process.exit(1);
});
