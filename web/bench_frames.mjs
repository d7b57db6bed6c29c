// Frame times of the browser build in headless chromium (WebGL 2 through SwiftShader): the
// main menu, then level 0 while driving, each measured in WINDOWS windows of SECONDS seconds
// (the intervals between the page's animation frames, which the game draws one each).
// Prints one line per scene: the median of the windows' medians, each window's median, the
// game's own work per frame (its code and GL calls, without the browser's drawing), the
// drawing buffer's size, and the processor time per frame of chromium's GPU process (where
// SwiftShader draws; also the share of its rasteriser's worker threads, which wait for work by
// spinning) and of the page's process. PAGE_QUERY is added to the page's address
// ("drawing-buffer=full" draws every pixel even in software, to compare); TRUCKGAME_WEB_DIR
// serves another build's folder (a copy of build/web) for a same-round comparison.
import fs from 'node:fs';
import { firstRunToMainMenu, garageToLevel } from './flows.mjs';
import { median, openGame, startBrowser, startServer } from './harness.mjs';

const windows = Number(process.env.WINDOWS || 3);
const seconds = Number(process.env.SECONDS_PER_WINDOW || 5);
const query = process.env.PAGE_QUERY || '';

// Times the game's part of each frame, between the loop's hooks around it.
async function timeGameWork(page) {
  await page.evaluate(() => {
    const before = Module.preMainLoop;
    let started = 0;
    window.truckgameWork = [];
    Module.preMainLoop = function () {
      started = performance.now();
      if (before) before();
    };
    Module.postMainLoop = function () {
      window.truckgameWork.push(performance.now() - started);
    };
  });
}

// Processor time (ms) the browser's processes have used so far, by kind ("gpu-process",
// "renderer", "browser", ...): the browser started on `profile` and every process under it.
// Unlike frame intervals, which the vsync rounds to 16.7 ms and other work on the machine
// stretches, this is the work itself.
function processorTime(profile) {
  const ticksPerMs = 100 / 1000;  // Linux's USER_HZ
  const processes = [];
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      // Chromium rewrites its children's command lines into one string with spaces.
      const cmdline = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split(/[\0 ]/);
      const type = (cmdline.find((a) => a.startsWith('--type=')) || '--type=browser').slice(7);
      processes.push({ pid, ppid: fields[1], type, cmdline,
        ms: (Number(fields[11]) + Number(fields[12])) / ticksPerMs });
    } catch { /* gone meanwhile */ }
  }
  const ours = new Set(processes.filter((p) => p.type === 'browser' &&
    p.cmdline.includes(`--user-data-dir=${profile}`)).map((p) => p.pid));
  for (let grew = true; grew;) {
    grew = false;
    for (const p of processes) {
      if (!ours.has(p.pid) && ours.has(p.ppid)) { ours.add(p.pid); grew = true; }
    }
  }
  const byType = { 'rasteriser workers': 0 };
  for (const p of processes) {
    if (!ours.has(p.pid)) continue;
    byType[p.type] = (byType[p.type] || 0) + p.ms;
    if (p.type === 'gpu-process') byType['rasteriser workers'] += workerTime(p.pid, ticksPerMs);
  }
  return byType;
}

// SwiftShader's worker threads (named "Thread<N>") in the GPU process.
function workerTime(pid, ticksPerMs) {
  let ms = 0;
  for (const tid of fs.readdirSync(`/proc/${pid}/task`)) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
      if (!stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')).startsWith('Thread<')) continue;
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ms += (Number(fields[11]) + Number(fields[12])) / ticksPerMs;
    } catch { /* gone meanwhile */ }
  }
  return ms;
}

async function measure(game, name) {
  const medians = [];
  const work = [];
  const perFrame = { 'gpu-process': [], 'rasteriser workers': [], renderer: [] };
  for (let i = 0; i < windows; i++) {
    await game.page.evaluate(() => { window.truckgameWork = []; });
    const before = processorTime(profile);
    const times = await game.frameTimes(seconds);
    const after = processorTime(profile);
    for (const type of Object.keys(perFrame)) {
      perFrame[type].push(((after[type] || 0) - (before[type] || 0)) / times.length);
    }
    medians.push(median(times));
    work.push(median(await game.page.evaluate(() => window.truckgameWork)));
  }
  const text = medians.map((m) => m.toFixed(1)).join(', ');
  const fps = 1000 / median(medians);
  const buffer = await game.page.evaluate(() => `${Module.canvas.width} x ${Module.canvas.height}`);
  console.log(`web frame ${name}: median ${median(medians).toFixed(1)} ms (${fps.toFixed(0)} fps; ` +
    `windows ${text}; game work ${median(work).toFixed(1)} ms; drawing buffer ${buffer}; ` +
    `processor per frame: gpu process ${median(perFrame['gpu-process']).toFixed(1)} ms ` +
    `(its rasteriser workers ${median(perFrame['rasteriser workers']).toFixed(1)} ms), ` +
    `page ${median(perFrame.renderer).toFixed(1)} ms)`);
}

const server = await startServer(process.env.TRUCKGAME_WEB_DIR || undefined);
const browser = await startBrowser();
const profile = browser.profile;
try {
  const game = await openGame(browser.context, server.url + (query ? '?' + query : ''));
  const renderer = await game.page.evaluate(() => Module.softwareRenderer || 'not a software one');
  console.log(`web renderer: ${renderer}`);
  await timeGameWork(game.page);
  await firstRunToMainMenu(game);
  await game.page.waitForTimeout(1000);
  await measure(game, 'main menu');
  await garageToLevel(game);
  await game.page.keyboard.press('KeyE');
  await game.page.waitForTimeout(300);
  if (!(await game.probe('truck')).engine_on) await game.page.keyboard.press('KeyE');
  await game.page.keyboard.press('Digit1');
  await game.page.keyboard.down('ArrowUp');
  await measure(game, 'level 0 driving');
  await game.page.keyboard.up('ArrowUp');
} finally {
  await browser.close();
  server.stop();
}
