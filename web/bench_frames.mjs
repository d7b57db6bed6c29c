// Frame times of the browser build in headless chromium (WebGL 2 through SwiftShader): the
// main menu, then level 0 while driving, each measured in WINDOWS windows of SECONDS seconds
// (the intervals between the page's animation frames, which the game draws one each).
// Prints one line per scene: the median of the windows' medians, and each window's median.
import { firstRunToMainMenu, garageToLevel } from './flows.mjs';
import { median, openGame, startBrowser, startServer } from './harness.mjs';

const windows = Number(process.env.WINDOWS || 3);
const seconds = Number(process.env.SECONDS_PER_WINDOW || 5);

async function measure(game, name) {
  const medians = [];
  for (let i = 0; i < windows; i++) medians.push(median(await game.frameTimes(seconds)));
  const text = medians.map((m) => m.toFixed(1)).join(', ');
  const fps = 1000 / median(medians);
  console.log(`web frame ${name}: median ${median(medians).toFixed(1)} ms (${fps.toFixed(0)} fps; windows ${text})`);
}

const server = await startServer();
const browser = await startBrowser();
try {
  const game = await openGame(browser.context, server.url);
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
