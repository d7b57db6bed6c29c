// Frame times of the browser build in headless chromium (WebGL 2 through SwiftShader): the
// main menu, then level 0 while driving, each measured in WINDOWS windows of SECONDS seconds
// (the intervals between the page's animation frames, which the game draws one each).
// Prints one line per scene: the median of the windows' medians, each window's median, the
// game's own work per frame (its code and GL calls, without the browser's drawing) and the
// drawing buffer's size. PAGE_QUERY is added to the page's address ("drawing-buffer=full"
// draws every pixel even in software, to compare).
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

async function measure(game, name) {
  const medians = [];
  const work = [];
  for (let i = 0; i < windows; i++) {
    await game.page.evaluate(() => { window.truckgameWork = []; });
    medians.push(median(await game.frameTimes(seconds)));
    work.push(median(await game.page.evaluate(() => window.truckgameWork)));
  }
  const text = medians.map((m) => m.toFixed(1)).join(', ');
  const fps = 1000 / median(medians);
  const buffer = await game.page.evaluate(() => `${Module.canvas.width} x ${Module.canvas.height}`);
  console.log(`web frame ${name}: median ${median(medians).toFixed(1)} ms (${fps.toFixed(0)} fps; ` +
    `windows ${text}; game work ${median(work).toFixed(1)} ms; drawing buffer ${buffer})`);
}

const server = await startServer();
const browser = await startBrowser();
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
