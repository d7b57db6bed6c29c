// A game controller for a headless browser, which has none: an init script replaces
// navigator.getGamepads with one pad in the standard layout that the test plugs in (firing
// `gamepadconnected`) and moves. The page sees a new timestamp with every change, as it would
// from a real pad.

function installTestPad() {
  const buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
  const pad = {
    id: 'Test pad (STANDARD GAMEPAD)', index: 0, connected: false, mapping: 'standard',
    timestamp: 0, axes: [0, 0, 0, 0], buttons,
  };
  const touch = () => { pad.timestamp = performance.now(); };
  navigator.getGamepads = () => [pad.connected ? pad : null, null, null, null];
  window.truckgameTestPad = {
    connect() {
      pad.connected = true;
      touch();
      const event = new Event('gamepadconnected');
      Object.defineProperty(event, 'gamepad', { value: pad });
      window.dispatchEvent(event);
    },
    axis(index, value) {
      pad.axes[index] = value;
      touch();
    },
    button(index, value) {
      pad.buttons[index] = { pressed: value > 0.5, touched: value > 0, value };
      touch();
    },
  };
}

// Standard layout: axis 0 is the left stick's x, button 7 the right trigger, 6 the left one.
export const padLayout = { leftX: 0, rightTrigger: 7, leftTrigger: 6 };

export async function addTestPad(context) {
  await context.addInitScript(installTestPad);
}

export async function plugInPad(page) {
  await page.evaluate(() => window.truckgameTestPad.connect());
}

export async function movePadAxis(page, index, value) {
  await page.evaluate(([i, v]) => window.truckgameTestPad.axis(i, v), [index, value]);
}

export async function pressPadButton(page, index, value) {
  await page.evaluate(([i, v]) => window.truckgameTestPad.button(i, v), [index, value]);
}
