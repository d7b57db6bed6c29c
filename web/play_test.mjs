// The game in headless chromium, as a new player: taps through the first run to the main
// menu, earns coins from the rewarded test ad, goes through the garage into level 0, sees the
// pedestrians walk, drives with the keys, two fingers and a game controller, and checks that
// the picture is not blank and that the coins and progress are there again after a reload. Screenshots go to $TRUCKGAME_WEB_SHOTS (default build/web-shots).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { firstRunToMainMenu, garageToLevel } from './flows.mjs';
import { openGame, root, startBrowser, startServer } from './harness.mjs';
import { addTestPad, movePadAxis, padLayout, plugInPad, pressPadButton } from './test_pad.mjs';

const shots = process.env.TRUCKGAME_WEB_SHOTS || path.join(root, 'build', 'web-shots');
fs.mkdirSync(shots, { recursive: true });

// What the garage and the level chose and reached, besides the coins.
const progressKeys = ['Mode', 'SelectedLevel', 'SelectedTruck'];

async function shot(game, name) {
  await game.page.screenshot({ path: path.join(shots, name) });
}

async function pref(game, key) {
  return (await game.probe('pref:' + key)).value;
}

async function earnCoins(game) {
  const before = await pref(game, 'Score');
  await game.tap('WatchAdForCoinButton');
  await game.waitFor('the rewarded ad to start', async () => !(await game.adsIdle()), 10);
  await game.closeAds(40);
  await game.waitFor('the reward', async () => (await pref(game, 'Score')) > before, 10);
  return pref(game, 'Score');
}

// The city's pedestrians walk the navigation mesh, where the page was built with its library
// (scripts/web says when it could not be fetched).
async function pedestriansWalk(game) {
  let walkers = await game.probe('walkers');
  if (!walkers.navigation) {
    console.log('web: this build has no navigation library; the pedestrians were not checked');
    return;
  }
  await game.waitFor('pedestrians walking', async () => {
    walkers = await game.probe('walkers');
    return walkers.moving > 0;
  }, 40).catch((error) => {
    throw new Error(`pedestrians: ${JSON.stringify(walkers)}\n${error.message}`);
  });
  await shot(game, '03_pedestrians.png');
}

async function driveWithKeys(game) {
  const keyboard = game.page.keyboard;
  if (!(await game.probe('truck')).engine_on) {
    await keyboard.press('KeyE');
    await game.waitFor('the engine', async () => (await game.probe('truck')).engine_on, 10);
  }
  const start = (await game.probe('truck')).position;
  await keyboard.press('Digit1');  // gear D
  await keyboard.down('ArrowUp');
  await game.page.waitForTimeout(4000);
  await shot(game, '04_driving.png');
  await keyboard.down('ArrowLeft');
  await game.page.waitForTimeout(800);
  await keyboard.up('ArrowLeft');
  await keyboard.up('ArrowUp');
  const truck = await game.probe('truck');
  const moved = Math.hypot(truck.position[0] - start[0], truck.position[2] - start[2]);
  assert.ok(moved > 3, `the truck moved ${moved.toFixed(2)} m on the throttle key`);
  return moved;
}

// One finger holds the gas pedal while another turns the steering wheel.
async function driveWithTwoFingers(game) {
  const cdp = await game.page.context().newCDPSession(game.page);
  const gas = await game.centreOf('RaceButton');
  const wheel = await game.centreOf('SteeringWheel');
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([x, y], id) => ({ x, y, id })),
  });
  await touch('touchStart', [[gas.x, gas.y]]);
  await game.page.waitForTimeout(200);
  await touch('touchStart', [[gas.x, gas.y], [wheel.x, wheel.y - 60]]);
  for (let step = 1; step <= 6; step++) {
    await game.page.waitForTimeout(50);
    await touch('touchMove', [[gas.x, gas.y], [wheel.x + step * 12, wheel.y - 60 + step * 4]]);
  }
  await game.page.waitForTimeout(300);
  const truck = await game.probe('truck');
  await shot(game, '05_two_fingers.png');
  await touch('touchEnd', []);
  assert.ok(truck.throttle > 0.5, `the held pedal gives throttle (${truck.throttle})`);
  assert.ok(truck.steering > 0.1, `the turned wheel steers right (${truck.steering})`);
}

// A controller plugged in during the level: its stick steers and its right trigger is the gas.
// The game opens the pad on its next frames; a real stick never rests on one value, and the
// first value a newly opened stick reports is taken as its centre, so the test's stick wavers
// slightly while it waits, as a thumb on a real one does.
async function driveWithPad(game) {
  await plugInPad(game.page);
  await game.page.waitForTimeout(1000);
  let truck = {};
  let step = 0;
  await game.waitFor('the pad to drive', async () => {
    const value = step++ % 2 ? 1 : 0.96;
    await movePadAxis(game.page, padLayout.leftX, value);
    await pressPadButton(game.page, padLayout.rightTrigger, value);
    truck = await game.probe('truck');
    return truck.throttle > 0.5 && truck.steering > 0.1;
  }, 15).catch(async (error) => {
    const focused = await game.page.evaluate(() => document.hasFocus());
    throw new Error(`stick right and trigger down gave throttle ${truck.throttle}, steering ` +
      `${truck.steering} (page focused: ${focused})\n${error.message}`);
  });
  await shot(game, '06_gamepad.png');
  await movePadAxis(game.page, padLayout.leftX, 0);
  await pressPadButton(game.page, padLayout.rightTrigger, 0);
  await game.waitFor('the pad to let go', async () => (await game.probe('truck')).throttle < 0.5, 10);
}

async function main() {
  const server = await startServer();
  const browser = await startBrowser();
  try {
    await addTestPad(browser.context);
    let game = await openGame(browser.context, server.url);
    await firstRunToMainMenu(game, (name) => shot(game, name));
    assert.equal(await pref(game, 'Score'), 100, 'a new player starts with 100 coins');
    const coins = await earnCoins(game);
    assert.equal(coins, 1100, 'the rewarded ad pays 1000 coins');

    await garageToLevel(game, (name) => shot(game, name));
    await pedestriansWalk(game);
    const moved = await driveWithKeys(game);
    await driveWithTwoFingers(game);
    await driveWithPad(game);
    const colours = await game.canvasColours();
    assert.ok(colours > 200, `the level shows a picture (${colours} colours)`);

    // Everything written so far reaches the browser's storage; then the page is reloaded.
    await game.waitFor('the save to settle', () =>
      game.page.evaluate(() => Module.savedFilesSettled()), 10);
    const progress = {};
    for (const key of progressKeys) progress[key] = await game.probe('pref:' + key);
    assert.ok(progressKeys.every((key) => progress[key].present), JSON.stringify(progress));
    await game.page.reload();
    game = await openGame(browser.context, server.url);
    assert.equal(await pref(game, 'Score'), coins, 'the coins survive a reload');
    for (const key of progressKeys) {
      assert.deepEqual(await game.probe('pref:' + key), progress[key], `${key} survives a reload`);
    }
    await game.closeAds(40);
    await game.waitActive('PrivacyPolicyPanel', 40);
    await shot(game, '07_after_reload.png');

    // A second tab on the same save is refused, as a second running game is.
    const second = await browser.context.newPage();
    await second.goto(server.url);
    await second.waitForSelector('#message:not(.hidden)', { timeout: 60000 });
    const refusal = await second.textContent('#message-text');
    assert.match(refusal, /already in use by another running copy of the game/);
    await second.screenshot({ path: path.join(shots, '08_second_tab.png') });
    await second.close();

    console.log(`web: 1 passed, 0 failed (drove ${moved.toFixed(1)} m; screenshots in ${shots})`);
  } finally {
    await browser.close();
    server.stop();
  }
}

main().catch((error) => {
  console.error('web: 0 passed, 1 failed');
  console.error(error.stack || String(error));
  process.exit(1);
});
