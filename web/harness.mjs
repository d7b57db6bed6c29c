// Shared by the browser test and the frame benchmark: serves build/web on 127.0.0.1, starts
// Debian's chromium headless with WebGL 2 through SwiftShader, and drives the game as a player
// would (taps, keys), asking the game where its buttons are through truckgame_probe.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '..');

export const chromiumPath = process.env.TRUCKGAME_CHROMIUM || '/usr/bin/chromium';

export async function startServer(folder = path.join(root, 'build', 'web')) {
  const server = spawn('python3', [path.join(here, 'serve.py'), '--port', '0', folder], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  process.on('exit', () => server.kill());
  const url = await new Promise((resolve, reject) => {
    server.on('exit', (code) => reject(new Error(`the page server stopped (${code})`)));
    server.stdout.on('data', (d) => {
      const m = /http:\/\/\S+\//.exec(String(d));
      if (m) resolve(m[0]);
    });
  });
  return { url, stop: () => server.kill() };
}

// TRUCKGAME_CHROMIUM_FLAGS adds flags to the browser's command line (space-separated), to
// compare how chromium is set up, e.g. "--disable-gpu-compositing".
export async function startBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'truckgame-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    viewport: { width: 1280, height: 720 },
    hasTouch: true,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox',
      '--disable-background-networking', '--disable-component-update', '--no-first-run',
      '--disable-sync', '--disable-quic', '--autoplay-policy=no-user-gesture-required',
      ...(process.env.TRUCKGAME_CHROMIUM_FLAGS || '').split(' ').filter(Boolean)],
  });
  return {
    context,
    profile,
    close: async () => {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// The game's page with its console kept (the last lines go into a failure's message).
export async function openGame(context, url) {
  const page = context.pages()[0] || (await context.newPage());
  const log = [];
  page.on('console', (m) => log.push(m.text()));
  page.on('pageerror', (e) => log.push('page error: ' + e.message));
  await page.goto(url);
  const game = new Game(page, log);
  await game.waitFor('the game to start', async () => (await game.probe('scene')).index !== undefined, 60);
  return game;
}

export class Game {
  constructor(page, log) {
    this.page = page;
    this.log = log;
  }

  async probe(query) {
    return this.page.evaluate((q) => {
      if (!window.Module || !Module.calledRun || !Module.ccall) return { error: 'not loaded' };
      return JSON.parse(Module.ccall('truckgame_probe', 'string', ['string'], [q]));
    }, query);
  }

  async waitFor(what, condition, seconds = 20) {
    const until = Date.now() + seconds * 1000;
    for (;;) {
      if (await condition()) return;
      if (Date.now() > until) {
        if (process.env.TRUCKGAME_WEB_SHOTS) {
          await this.page.screenshot({ path: path.join(process.env.TRUCKGAME_WEB_SHOTS, 'failed.png') });
        }
        throw new Error(`waited ${seconds} s for ${what}; the page said:\n  ` +
          this.log.slice(-15).join('\n  '));
      }
      await this.page.waitForTimeout(100);
    }
  }

  async active(objectPath) {
    const o = await this.probe('object:' + objectPath);
    return o.found && o.active;
  }

  async waitActive(objectPath, seconds = 20) {
    await this.waitFor(objectPath + ' to show', () => this.active(objectPath), seconds);
  }

  async adsIdle() {
    return (await this.probe('ads-idle')).idle === true;
  }

  // The centre of an object on the page, in CSS pixels from the top left.
  async centreOf(objectPath) {
    const o = await this.probe('object:' + objectPath);
    if (!o.found) throw new Error(`no ${objectPath} in the game: ${o.error}`);
    const box = await this.page.locator('#canvas').boundingBox();
    const [x, y, w, h] = o.rect;
    const [sw, sh] = o.screen;
    return {
      x: box.x + ((x + w / 2) * box.width) / sw,
      y: box.y + ((sh - (y + h / 2)) * box.height) / sh,
    };
  }

  // A finger taps the object once it shows (and no full-screen ad covers it).
  async tap(objectPath, seconds = 20) {
    await this.closeAds(40);
    await this.waitActive(objectPath, seconds);
    await this.page.waitForTimeout(500);  // panels slide in
    await this.closeAds(40);
    await this.tapNow(objectPath);
  }

  // Taps until `next` shows: an ad that comes up in the moment of a tap takes the tap, as it
  // would a player's.
  async tapInto(objectPath, next, seconds = 20) {
    for (let attempt = 0; attempt < 3; attempt++) {
      await this.tap(objectPath, seconds);
      const until = Date.now() + 4000;
      while (Date.now() < until) {
        if (await next()) return;
        await this.page.waitForTimeout(100);
      }
      if (!(await this.active(objectPath))) return;  // it went on, just slowly
    }
    throw new Error(`tapping ${objectPath} led nowhere; the page said:\n  ` + this.log.slice(-15).join('\n  '));
  }

  async tapNow(objectPath) {
    const at = await this.centreOf(objectPath);
    await this.page.touchscreen.tap(at.x, at.y);
    await this.page.waitForTimeout(150);
  }

  // Full-screen test ads wait for the player's X; the banners stay.
  async closeAds(seconds = 30) {
    const until = Date.now() + seconds * 1000;
    while (!(await this.adsIdle())) {
      if (Date.now() > until) throw new Error('a full-screen ad did not go away');
      if (await this.active('TestAdPlaceholders/TestAd/Close')) {
        await this.tapNow('TestAdPlaceholders/TestAd/Close');
      }
      await this.page.waitForTimeout(200);
    }
  }

  // Frame times, in milliseconds, of the page's animation frames over `seconds`.
  async frameTimes(seconds) {
    return this.page.evaluate((s) => new Promise((resolve) => {
      const times = [];
      let last = performance.now();
      const end = last + s * 1000;
      const tick = (now) => {
        times.push(now - last);
        last = now;
        if (now < end) requestAnimationFrame(tick);
        else resolve(times);
      };
      requestAnimationFrame(tick);
    }), seconds);
  }

  // Whether the canvas shows a picture: many colours, not one flat fill.
  async canvasColours() {
    const shot = await this.page.locator('#canvas').screenshot();
    return distinctColours(shot);
  }
}

// Counts the distinct colours of every fourth pixel of a PNG screenshot.
function distinctColours(png) {
  // A minimal PNG reader: 8-bit RGB or RGBA, non-interlaced (what chromium writes).
  let offset = 8;
  let width = 0, height = 0, channels = 4;
  const data = [];
  while (offset < png.length) {
    const length = png.readUInt32BE(offset);
    const type = png.toString('ascii', offset + 4, offset + 8);
    const body = png.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const colours = new Set();
  let previous = Buffer.alloc(stride);
  for (let row = 0; row < height; row++) {
    const filter = raw[row * (stride + 1)];
    const line = Buffer.from(raw.subarray(row * (stride + 1) + 1, (row + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = previous[i];
      const c = i >= channels ? previous[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = a;
      else if (filter === 2) add = b;
      else if (filter === 3) add = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + add) & 0xff;
    }
    for (let x = 0; x < width; x += 4) {
      const i = x * channels;
      colours.add((line[i] << 16) | (line[i + 1] << 8) | line[i + 2]);
    }
    previous = line;
  }
  return colours.size;
}

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor(sorted.length / 2)] : NaN;
}
