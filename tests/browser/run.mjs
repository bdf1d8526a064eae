// Plays the browser build in Debian's Chromium, headless, at a phone's size under touch
// emulation, and prints one line per case and a closing "N passed, N failed".
//
//   node tests/browser/run.mjs [SITE] [--only NAME]
//
// SITE defaults to build/web/site. The native picture comes from build/release/app/crowdforge
// (CROWDFORGE_NATIVE overrides it) in a virtual X display; CHROMIUM names the browser, else the
// chromium found on PATH.
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { chromium } from "playwright-core";

import { serve } from "../../web/serve.mjs";
import { decodePng, differingShare } from "./png.mjs";

const args = process.argv.slice(2);
const onlyAt = args.indexOf("--only");
const only = onlyAt >= 0 ? args.splice(onlyAt, 2)[1] : null;
const site = resolve(args[0] || "build/web/site");
const native = resolve(process.env.CROWDFORGE_NATIVE || "build/release/app/crowdforge");
const scratch = mkdtempSync(join(tmpdir(), "crowdforge-browser-"));

// A phone: 390 x 844 points at pixel ratio 3, touch only.
const kPhone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
// The HUD's layout (HudLayout): a 1080 x 1920 design at one scale, keeping its width on a
// portrait screen and at least 1200 units of height, each item kept to the edge of its third.
// Where an item of the design (centre and size in units from the canvas's centre) lands in a
// safe area of that many CSS pixels, as a box from the area's top left.
function hudBox(area, centre, size) {
  const scale = Math.min(area.width / 1080, area.height / 1200);
  const units = { x: area.width / scale, y: area.height / scale };
  const shift = (at, designed, laid) => (at > designed / 6 ? 0.5 : at < -designed / 6 ? -0.5 : 0) * (laid - designed);
  const x = centre.x + shift(centre.x, 1080, units.x), y = centre.y + shift(centre.y, 1920, units.y);
  return {
    x: (units.x / 2 + x - size.x / 2) * scale, y: (units.y / 2 - y - size.y / 2) * scale,
    width: size.x * scale, height: size.y * scale,
  };
}
// Where the HUD puts the start button, as a share of the game's width and height from the top
// left, on a game that size.
function playAt(box) {
  const b = hudBox(box, { x: 0, y: -600 }, { x: 500, y: 160 });
  return { x: (b.x + b.width / 2) / box.width, y: (b.y + b.height / 2) / box.height };
}
// Pictures may differ this much: the animation's phase at the frame shot and the two GL stacks'
// rounding at edges.
const kPictureTolerance = 0.02;

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  const found = spawnSync("sh", ["-c", "command -v chromium || command -v chromium-browser"], { encoding: "utf8" });
  if (found.status !== 0) throw new Error("no chromium on PATH (set CHROMIUM)");
  return found.stdout.trim();
}

const browser = await chromium.launch({
  executablePath: findChromium(),
  headless: true,
  args: [
    // WebGL 2 on the CPU: the machines that run this have no GPU.
    "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
    // The machine reaches no Google service: asking only fills the log with refusals.
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--no-first-run", "--disable-quic",
    // The page's frames go on while no one looks at the headless window.
    "--disable-renderer-backgrounding", "--disable-background-timer-throttling",
    "--autoplay-policy=no-user-gesture-required",
  ],
});
const server = await serve(site, 0);
const origin = `http://127.0.0.1:${server.address().port}`;

// One page of the game, with what it printed and every error it met.
async function openGame(context, query = "") {
  const page = await context.newPage();
  const game = { page, lines: [], trace: [], errors: [], waiters: [] };
  page.on("pageerror", (e) => game.errors.push(`page error: ${e.message}`));
  page.on("console", (m) => {
    const text = m.text();
    if (m.type() === "error") game.errors.push(`console error: ${text}`);
    if (text.startsWith("{")) {
      try {
        game.trace.push(JSON.parse(text));
      } catch {}
    } else {
      game.lines.push(text);
    }
    for (const w of [...game.waiters]) w();
  });
  await page.goto(`${origin}/${query}`);
  return game;
}

// Resolves once test() holds for what the page printed; fails after the timeout.
function waitFor(game, what, test, seconds) {
  return new Promise((ok, fail) => {
    const check = () => {
      const got = test(game);
      if (!got) return false;
      clearTimeout(timer);
      game.waiters = game.waiters.filter((w) => w !== check);
      ok(got);
      return true;
    };
    const timer = setTimeout(() => {
      game.waiters = game.waiters.filter((w) => w !== check);
      fail(new Error(`timed out after ${seconds} s waiting for ${what}`));
    }, seconds * 1000);
    game.waiters.push(check);
    check();
  });
}

const traced = (type, pred = () => true) => (g) => g.trace.find((t) => t.type === type && pred(t));
const gameStarted = (g) => g.trace.find((t) => t.type === "hud_label") && g.page;

async function canvasBox(page) {
  return page.locator("#canvas").boundingBox();
}

// Real touch events through the browser's input pipeline, as a finger makes them; one
// session per page, which keeps the finger's state between events.
const sessions = new WeakMap();
async function touch(page, type, x, y) {
  if (!sessions.has(page)) sessions.set(page, await page.context().newCDPSession(page));
  await sessions.get(page).send("Input.dispatchTouchEvent", {
    type,
    touchPoints: type === "touchEnd" ? [] : [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }],
  });
}

async function tap(page, x, y) {
  await touch(page, "touchStart", x, y);
  await page.waitForTimeout(60);
  await touch(page, "touchEnd", x, y);
}

// A tap on the start button where the HUD lays it out on a canvas of that box.
async function tapPlay(page, box) {
  const play = playAt(box);
  await tap(page, box.x + play.x * box.width, box.y + play.y * box.height);
}

// The saved game as the page's database holds it, read from a page of the same origin that
// does not start the game.
async function storedFiles(context) {
  const page = await context.newPage();
  await page.goto(`${origin}/manifest.webmanifest`);
  const files = await page.evaluate(
    () =>
      new Promise((ok, fail) => {
        const open = indexedDB.open("/data");
        open.onerror = () => fail(String(open.error));
        open.onsuccess = () => {
          const db = open.result;
          if (!db.objectStoreNames.contains("FILE_DATA")) return ok({});
          const out = {};
          const cursor = db.transaction("FILE_DATA").objectStore("FILE_DATA").openCursor();
          cursor.onsuccess = () => {
            const c = cursor.result;
            if (!c) return ok(out);
            if (c.value.contents) out[c.key] = new TextDecoder().decode(c.value.contents);
            c.continue();
          };
          cursor.onerror = () => fail(String(cursor.error));
        };
      }),
  );
  await page.close();
  return files;
}

const kProfile = "/data/data/USER_DATA.json";
const kPark = "/data/idlePart/IDLE_COMPONENT.json";

// Rewrites one file of the saved game in the page's database, as newer than the game's copy.
async function editStoredFile(context, path, edit) {
  const page = await context.newPage();
  await page.goto(`${origin}/manifest.webmanifest`);
  const before = (await storedFiles(context))[path];
  if (before === undefined) throw new Error(`no ${path} stored to edit`);
  await page.evaluate(
    ({ path, text }) =>
      new Promise((ok, fail) => {
        const open = indexedDB.open("/data");
        open.onerror = () => fail(String(open.error));
        open.onsuccess = () => {
          const tx = open.result.transaction("FILE_DATA", "readwrite");
          const store = tx.objectStore("FILE_DATA");
          const get = store.get(path);
          get.onsuccess = () => {
            const entry = get.result;
            entry.contents = new TextEncoder().encode(text);
            entry.timestamp = new Date();
            store.put(entry, path);
          };
          tx.oncomplete = () => ok();
          tx.onerror = () => fail(String(tx.error));
        };
      }),
    { path, text: edit(before) },
  );
  await page.close();
}

function storedProfile(files) {
  const text = files[kProfile];
  return text ? JSON.parse(text) : null;
}

// The blue of the player's crowd, as its material draws in the light.
const isCrowd = (r, g, b) => b > 140 && b > r + 60 && b > g + 20;

// Where the crowd stands on the picture: the middle of its pixels in the lower half.
function crowdCentre(png) {
  let sum = 0, n = 0;
  for (let y = Math.floor(png.height / 2); y < png.height; ++y)
    for (let x = 0; x < png.width; ++x) {
      const o = (y * png.width + x) * 4;
      if (isCrowd(png.pixels[o], png.pixels[o + 1], png.pixels[o + 2])) {
        sum += x;
        ++n;
      }
    }
  return n ? { x: sum / n / png.width, pixels: n } : null;
}

const cases = [];
const test = (name, fn) => cases.push({ name, fn });

test("the first frame matches the native window's picture", async () => {
  const frames = 30;
  const shot = join(scratch, "native.png");
  const data = join(scratch, "native-data");
  execFileSync("xvfb-run", ["-a", "-s", "-screen 0 1280x2600x24", native, "--window",
    "--window-size", "1170x2532", "--quit-after", String(frames), "--window-shot", shot,
    "--seed", "1", "--data-dir", data], { stdio: ["ignore", "ignore", "pipe"] });
  const context = await browser.newContext(kPhone);
  const game = await openGame(context, `?seed=1&quit=${frames}`);
  await waitFor(game, "the window to close", (g) => g.lines.some((l) => l.includes("crowdforge: window closed")), 60);
  const picture = decodePng(await game.page.locator("#canvas").screenshot());
  const reference = decodePng(shot);
  writeFileSync(join(scratch, "browser.png"), await game.page.screenshot());
  const share = differingShare(picture, reference);
  const errors = game.errors;
  await context.close();
  if (errors.length) throw new Error(errors.join("; "));
  if (share > kPictureTolerance)
    throw new Error(`${(share * 100).toFixed(2)} % of pixels differ (at most ${kPictureTolerance * 100} %); pictures in ${scratch}`);
  return `${(share * 100).toFixed(2)} % of pixels differ`;
});

// The coin counter's icon, a gold disc, found in its bar at the top right: its box in CSS
// pixels of the canvas, or null.
function coinIcon(picture, scale, bar) {
  let lo = { x: Infinity, y: Infinity }, hi = { x: -Infinity, y: -Infinity };
  const x0 = Math.max(0, Math.floor(bar.x * scale)), x1 = Math.min(picture.width, Math.ceil((bar.x + bar.width) * scale));
  const y0 = Math.max(0, Math.floor(bar.y * scale)), y1 = Math.min(picture.height, Math.ceil((bar.y + bar.height) * scale));
  for (let y = y0; y < y1; ++y)
    for (let x = x0; x < x1; ++x) {
      const o = (y * picture.width + x) * 4;
      const [r, g, b] = [picture.pixels[o], picture.pixels[o + 1], picture.pixels[o + 2]];
      if (r > 190 && g > 120 && b < 110 && r - b > 110) {
        lo = { x: Math.min(lo.x, x), y: Math.min(lo.y, y) };
        hi = { x: Math.max(hi.x, x), y: Math.max(hi.y, y) };
      }
    }
  if (lo.x > hi.x) return null;
  return { x: lo.x / scale, y: lo.y / scale, width: (hi.x - lo.x + 1) / scale, height: (hi.y - lo.y + 1) / scale };
}

test("the HUD keeps its true aspect on phones, on their side and on tablets: the coin stays round", async () => {
  const shapes = [
    { name: "phone", context: kPhone },
    { name: "notched phone", context: kPhone, insets: [0, 47, 0, 34] },
    { name: "phone on its side", context: { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true } },
    { name: "tablet", context: { viewport: { width: 1024, height: 768 }, deviceScaleFactor: 2, hasTouch: true } },
    { name: "tall window", context: { viewport: { width: 1170, height: 2532 }, deviceScaleFactor: 1 } },
  ];
  const seen = [];
  for (const shape of shapes) {
    const context = await browser.newContext(shape.context);
    const query = "?seed=1&trace=1" + (shape.insets ? "&safearea=" + shape.insets.join(",") : "");
    const game = await openGame(context, query);
    await waitFor(game, "the HUD", gameStarted, 60);
    await game.page.waitForTimeout(800);
    const box = await canvasBox(game.page);
    const view = shape.context.viewport;
    const errors = [...game.errors];
    const shot = await game.page.locator("#canvas").screenshot();
    writeFileSync(join(scratch, `hud-${shape.name.replace(/ /g, "-")}.png`), shot);
    await context.close();
    if (errors.length) throw new Error(errors.join("; "));
    // The canvas covers the whole viewport, notch and home bar included.
    if (Math.abs(box.width - view.width) > 1 || Math.abs(box.height - view.height) > 1 || box.x !== 0 || box.y !== 0)
      throw new Error(`${shape.name}: the canvas is ${box.width} x ${box.height} at ${box.x}, ${box.y}, not the ${view.width} x ${view.height} viewport`);
    const [left, top, right, bottom] = shape.insets || [0, 0, 0, 0];
    const area = { width: box.width - left - right, height: box.height - top - bottom };
    const bar = hudBox(area, { x: 380, y: 860 }, { x: 260, y: 80 });
    bar.x += left;
    bar.y += top;
    const picture = decodePng(shot);
    const coin = coinIcon(picture, picture.width / box.width, bar);
    if (!coin) throw new Error(`${shape.name}: no coin icon in the bar at ${JSON.stringify(bar)}; picture in ${scratch}`);
    const ratio = coin.width / coin.height;
    if (Math.abs(ratio - 1) > 0.12)
      throw new Error(`${shape.name}: the coin icon is ${coin.width.toFixed(1)} x ${coin.height.toFixed(1)} CSS px (not round); picture in ${scratch}`);
    // Inside the safe area: below a notch.
    if (coin.y < top)
      throw new Error(`${shape.name}: the coin icon's top is at ${coin.y.toFixed(1)} px, under the ${top} px inset`);
    seen.push(`${shape.name} ${coin.width.toFixed(0)}x${coin.height.toFixed(0)}`);
  }
  return `coin icons (CSS px): ${seen.join(", ")}`;
});

test("on phone screens the park's camera keeps every pay pad in view", async () => {
  const shapes = [
    { name: "phone", context: kPhone },
    { name: "phone on its side", context: { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true } },
    { name: "tablet", context: { viewport: { width: 1024, height: 768 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true } },
  ];
  const seen = [];
  for (const shape of shapes) {
    const context = await browser.newContext(shape.context);
    const game = await openGame(context, "?autoplay=1&seed=2&trace=1");
    const view = await waitFor(game, "the park's view", traced("park_view"), 240);
    const errors = [...game.errors];
    writeFileSync(join(scratch, `park-${shape.name.replace(/ /g, "-")}.png`), await game.page.screenshot());
    await context.close();
    if (errors.length) throw new Error(errors.join("; "));
    const [w, h] = view.screen;
    // Every station's pay pad, each with a pad's radius (about a 30th of the shorter side)
    // inside the screen, from the start of the park on.
    if (view.pads.length < 12) throw new Error(`${shape.name}: only ${view.pads.length} pay pads traced`);
    const margin = Math.min(w, h) / 30;
    const out = view.pads.filter((p) => !(p.x >= margin && p.x <= w - margin && p.y >= margin && p.y <= h - margin));
    if (out.length)
      throw new Error(`${shape.name} (${w} x ${h}): pads off the screen: ${out.map((p) => `${p.price} at ${p.x.toFixed(0)}, ${p.y.toFixed(0)}`).join("; ")}`);
    seen.push(`${shape.name}: all ${view.pads.length} pads in view`);
  }
  return seen.join(", ");
});

test("a tap on PLAY starts the level and a drag moves the crowd", async () => {
  const context = await browser.newContext(kPhone);
  const game = await openGame(context, "?seed=3&trace=1");
  await waitFor(game, "the HUD", gameStarted, 60);
  const box = await canvasBox(game.page);
  await game.page.waitForTimeout(500);
  await tapPlay(game.page, box);
  await waitFor(game, "the start button's click", traced("button", (t) => /start/i.test(JSON.stringify(t))), 10);
  await game.page.waitForTimeout(1500);
  // Hold a finger in the middle and drag it to the right: the crowd follows it.
  const from = { x: box.x + box.width * 0.5, y: box.y + box.height * 0.75 };
  const before = crowdCentre(decodePng(await game.page.locator("#canvas").screenshot()));
  await touch(game.page, "touchStart", from.x, from.y);
  for (let i = 1; i <= 20; ++i) {
    await touch(game.page, "touchMove", from.x + i * box.width * 0.015, from.y);
    await game.page.waitForTimeout(30);
  }
  await game.page.waitForTimeout(600);
  const after = crowdCentre(decodePng(await game.page.locator("#canvas").screenshot()));
  await touch(game.page, "touchEnd", from.x + box.width * 0.3, from.y);
  const errors = game.errors;
  await context.close();
  if (errors.length) throw new Error(errors.join("; "));
  if (!before || !after) throw new Error("no crowd on the picture");
  const moved = after.x - before.x;
  if (moved < 0.03)
    throw new Error(`the crowd moved ${(moved * 100).toFixed(1)} % of the width to the right, not 3 %`);
  return `the crowd moved ${(moved * 100).toFixed(1)} % of the width`;
});

test("the autoplay agent plays a level to the park; a reload keeps the money and the park", async () => {
  const context = await browser.newContext(kPhone);
  const game = await openGame(context, "?autoplay=1&seed=7&trace=1");
  // The level plays in game time, which software rendering of the lit, shadowed world at the
  // phone's pixel ratio slows to well under real time on a busy machine.
  const line = await waitFor(game, "the level's report line", (g) => g.lines.find((l) => /^level 1 .* won /.test(l)), 600);
  const money = Number(/money \d+ -> (\d+)/.exec(line)[1]);
  await waitFor(game, "the window to close", (g) => g.lines.some((l) => l.includes("crowdforge: window closed")), 30);
  const errors = [...game.errors];
  await game.page.close();
  const saved = await storedFiles(context);
  const profile = storedProfile(saved);
  if (!profile || profile.money !== money) throw new Error(`the stored money is ${profile && profile.money}, the game said ${money}`);
  const park = saved[kPark];
  if (!park) throw new Error("no park file was stored");
  const again = await openGame(context, "?trace=1");
  const shown = await waitFor(again, "the money on the HUD",
    traced("hud_label", (t) => t.text === String(money)), 60);
  errors.push(...again.errors);
  await again.page.close();
  const reloaded = await storedFiles(context);
  await context.close();
  if (errors.length) throw new Error(errors.join("; "));
  if (reloaded[kPark] !== park)
    throw new Error("the park file changed on reload");
  return `${line.replace(/\s+/g, " ")}; reloaded with ${shown.text} on the HUD`;
});

test("a tab closed right after a purchase keeps it", async () => {
  const context = await browser.newContext(kPhone);
  // A player with money to spend: a first visit makes the saved game, then it is given 500.
  const visit = await openGame(context, "?trace=1");
  await waitFor(visit, "the HUD", gameStarted, 60);
  await visit.page.close();
  await editStoredFile(context, kProfile, (text) => JSON.stringify({ ...JSON.parse(text), money: 500 }));
  const game = await openGame(context, "?autoplay=1&seed=7&trace=1");
  // A pay step shows on the station's price label as a price no station starts at; the first
  // level's park names every station's starting price.
  const level = readFileSync(new URL("../../assets/levels/level_01.json", import.meta.url), "utf8");
  const start = new Set([...level.matchAll(/"priceActivePlace":\s*(\d+)/g)].map((m) => `${m[1]}$`));
  if (start.size === 0) throw new Error("the first level names no station prices");
  const paid = await waitFor(game, "a purchase",
    traced("hud_label", (t) => t.object === "Price" && !start.has(t.text)), 300);
  // Closed at once: what the game last said it saved must be what the next visit finds.
  await game.page.close();
  const last = {};
  // The trace names files within the data folder, /data in the page.
  for (const t of game.trace) if (t.type === "file_write") last["/data/" + t.path] = t.bytes;
  const stored = await storedFiles(context);
  await context.close();
  for (const path of [kPark, kProfile]) {
    const bytes = stored[path] === undefined ? null : Buffer.byteLength(stored[path]);
    if (bytes !== last[path])
      throw new Error(`${path} holds ${bytes} bytes, the game last saved ${last[path]}`);
  }
  const stations = JSON.parse(stored[kPark])._IdleComponents;
  const prices = stations.map((st) => st.currentPrice);
  if (!stations.some((st) => st.isPay || !start.has(`${st.currentPrice}$`)))
    throw new Error(`the stored park shows no payment (prices ${prices.join(", ")})`);
  // The stored park is at least as far as the price the player saw last.
  const seen = parseInt(paid.text, 10);
  if (!prices.some((p) => !start.has(`${p}$`) && p <= seen))
    throw new Error(`the stored prices ${prices.join(", ")} are behind the ${paid.text} shown`);
  const money = storedProfile(stored).money;
  return `closed at the price label "${paid.text}" (frame ${paid.frame}); stored prices ${prices.join(", ")}, money ${money}`;
});

test("a hidden page loses the focus and pauses at once; shown again it plays on", async () => {
  const context = await browser.newContext(kPhone);
  const game = await openGame(context, "?seed=5&trace=1&stats");
  await waitFor(game, "the HUD", gameStarted, 60);
  await game.page.waitForTimeout(500);
  const setVisible = (visible) =>
    game.page.evaluate((v) => {
      Object.defineProperty(document, "visibilityState", { value: v ? "visible" : "hidden", configurable: true });
      Object.defineProperty(document, "hidden", { value: !v, configurable: true });
      document.dispatchEvent(new Event("visibilitychange"));
    }, visible);
  const lastFrame = () => game.page.evaluate(() => window.crowdforgeFrameWork.length);
  const events = () => game.trace.filter((t) => t.type === "app").map((t) => t.event);
  await setVisible(false);
  // The game hears it as the page hides (its focus saves happen then), not in a later frame,
  // which a hidden page may never get.
  await waitFor(game, "the focus lost and the pause", () => events().includes("pause"), 5);
  const hiddenAt = await lastFrame();
  const atHide = events().join(" ");
  await game.page.waitForTimeout(1000);
  const framesWhileHidden = (await lastFrame()) - hiddenAt;
  await setVisible(true);
  // Playing on is what counts, not the pace: a CPU-drawn page on a busy machine may manage only
  // a few frames a second, so it has up to five seconds to show ten.
  const shownAt = Date.now();
  let framesAfter = 0;
  while ((framesAfter = (await lastFrame()) - hiddenAt) < 10 && Date.now() - shownAt < 5000)
    await game.page.waitForTimeout(100);
  const tookMs = Date.now() - shownAt;
  const all = events().join(" ");
  const errors = game.errors;
  await context.close();
  if (errors.length) throw new Error(errors.join("; "));
  if (atHide !== "unfocus pause") throw new Error(`the game heard "${atHide}" as the page hid`);
  if (all !== "unfocus pause resume focus") throw new Error(`the game heard "${all}"`);
  if (framesWhileHidden > 0) throw new Error(`${framesWhileHidden} frames ran while hidden`);
  if (framesAfter < 10) throw new Error(`only ${framesAfter} frames ran in 5 s once shown again`);
  return `${framesWhileHidden} frames while hidden, ${framesAfter} in the ${tookMs} ms after`;
});

test("F9 offers the session as a download that replays", async () => {
  const context = await browser.newContext({ ...kPhone, acceptDownloads: true });
  const game = await openGame(context, "?seed=6&trace=1");
  await waitFor(game, "the HUD", gameStarted, 60);
  const box = await canvasBox(game.page);
  await game.page.waitForTimeout(500);
  await tapPlay(game.page, box);
  await waitFor(game, "the start button's click", traced("button", (t) => /start/i.test(JSON.stringify(t))), 10);
  const from = { x: box.x + box.width * 0.5, y: box.y + box.height * 0.75 };
  await touch(game.page, "touchStart", from.x, from.y);
  for (let i = 1; i <= 10; ++i) {
    await touch(game.page, "touchMove", from.x - i * box.width * 0.01, from.y);
    await game.page.waitForTimeout(30);
  }
  await touch(game.page, "touchEnd", from.x - box.width * 0.1, from.y);
  await game.page.waitForTimeout(1000);
  const offered = game.page.waitForEvent("download", { timeout: 10000 });
  await game.page.keyboard.press("F9");
  const download = await offered;
  const name = download.suggestedFilename();
  const file = join(scratch, name);
  await download.saveAs(file);
  const errors = game.errors;
  await context.close();
  if (errors.length) throw new Error(errors.join("; "));
  if (!/^crowdforge-session-\d{8}-\d{6}\.replay$/.test(name)) throw new Error(`the download is named "${name}"`);
  const lines = readFileSync(file, "utf8").split("\n");
  if (!lines[0].startsWith("# A recorded crowdforge session") || lines[1] !== "recording 2" || lines[2] !== "seed 6")
    throw new Error(`the download begins "${lines.slice(0, 3).join(" / ")}"`);
  const frames = lines.filter((l) => l.startsWith("frames ")).reduce((n, l) => n + Number(l.split(" ")[1]), 0);
  if (frames < 30) throw new Error(`the recording holds ${frames} frames`);
  if (!lines.some((l) => l.startsWith("check "))) throw new Error("the recording holds no state check");
  if (!lines.includes("click Canvas/Buttons/Start") || !lines.some((l) => l.startsWith("pointer move ")))
    throw new Error("the recording holds neither the tap on PLAY nor the drag");
  // The same compiler's game for node plays it again, check for check.
  const replay = spawnSync(process.execPath, ["--no-experimental-fetch", join(site, "..", "crowdforge-node.js"),
    "--headless", "--replay", file, "--assets", resolve("assets")], { encoding: "utf8" });
  if (replay.status !== 0)
    throw new Error(`the download does not replay (status ${replay.status}): ${(replay.stderr || "").slice(0, 400)}`);
  return `${name}: ${frames} frames, replayed`;
});

test("once loaded, the game starts again without a network", async () => {
  const context = await browser.newContext(kPhone);
  const first = await openGame(context, "?seed=1");
  await first.page.waitForFunction(() => navigator.serviceWorker.ready.then(() => true), null, { timeout: 30000 });
  await first.page.waitForFunction(() => window.crowdforgeFirstFrameAt !== undefined, null, { timeout: 60000 });
  // The worker keeps what it fetched; the page's own first load went past it.
  await first.page.reload();
  await first.page.waitForFunction(() => window.crowdforgeFirstFrameAt !== undefined, null, { timeout: 60000 });
  await first.page.close();
  await context.setOffline(true);
  const offline = await openGame(context, "?seed=1");
  await offline.page.waitForFunction(() => window.crowdforgeFirstFrameAt !== undefined, null, { timeout: 60000 });
  const errors = offline.errors;
  await context.close();
  if (errors.length) throw new Error(errors.join("; "));
  return "the first frame drew offline";
});

// The page compiles the game's code as it downloads; where the browser cannot, or the host
// serves the code as another type, it compiles it from its bytes.
test("the game starts where its code cannot be compiled as it downloads", async () => {
  const ways = [
    { name: "no streaming compile", prepare: (page) => page.addInitScript(() => { delete WebAssembly.compileStreaming; }) },
    {
      name: "code served as another type",
      prepare: (page, served) => page.route("**/crowdforge.wasm", async (route) => {
        const response = await route.fetch();
        ++served.count;
        await route.fulfill({ status: 200, contentType: "application/octet-stream", body: await response.body() });
      }),
    },
  ];
  const notes = [];
  for (const way of ways) {
    const context = await browser.newContext(kPhone);
    const page = await context.newPage();
    const served = { count: 0 };
    await way.prepare(page, served);
    const errors = [];
    page.on("pageerror", (e) => errors.push(`page error: ${e.message}`));
    page.on("console", (m) => { if (m.type() === "error") errors.push(`console error: ${m.text()}`); });
    await page.goto(`${origin}/?seed=1`);
    await page.waitForFunction(() => window.crowdforgeFirstFrameAt !== undefined, null, { timeout: 60000 })
      .catch(() => errors.push("no first frame"));
    await context.close();
    if (errors.length) throw new Error(`${way.name}: ${errors.join("; ")}`);
    if (way.name === "code served as another type" && served.count === 0) throw new Error(`${way.name}: the code was not fetched through the route`);
    notes.push(way.name);
  }
  return `the first frame drew with ${notes.join(" and with ")}`;
});

test("a second tab does not play on the same saved game", async () => {
  const context = await browser.newContext(kPhone);
  const first = await openGame(context, "?trace=1");
  await waitFor(first, "the HUD", gameStarted, 60);
  const second = await context.newPage();
  await second.goto(`${origin}/`);
  await second.waitForFunction(() => window.crowdforgeRefused === true, null, { timeout: 10000 });
  const message = await second.locator("#status").textContent();
  const started = await second.evaluate(() => !!document.querySelector('script[src="crowdforge.js"]'));
  const errors = first.errors;
  await context.close();
  if (errors.length) throw new Error(errors.join("; "));
  if (started) throw new Error("the second tab loaded the game");
  if (!/another tab/.test(message)) throw new Error(`the second tab says "${message}"`);
  return `the second tab says "${message}"`;
});

// Tabs of one profile opened, reloaded and closed in turn. "ready" waits for the tab's HUD,
// "waits" for its refusal; after every step at most one live tab has loaded the game.
const tabOrders = [
  { name: "reload, open a new tab, close the old one",
    steps: ["open A", "ready A", "reload A", "ready A", "open B", "waits B", "close A", "ready B"] },
  { name: "open a new tab, close the old one",
    steps: ["open A", "ready A", "open B", "waits B", "close A", "ready B"] },
  { name: "close the old tab and open a new one at once",
    steps: ["open A", "ready A", "close A", "open B", "ready B"] },
  { name: "reload, close the old tab, open a new one at once",
    steps: ["open A", "ready A", "reload A", "close A", "open B", "ready B"] },
  { name: "open a new tab, reload the old one, close it",
    steps: ["open A", "ready A", "open B", "waits B", "reload A", "one plays", "close A", "ready B"] },
];

const loadedGame = (page) => page.evaluate(() => !!document.querySelector('script[src="crowdforge.js"]'));

for (const order of tabOrders) {
  test(`tabs: ${order.name}`, async () => {
    const context = await browser.newContext(kPhone);
    const tabs = {};
    const errors = [];
    const playing = async () => {
      const out = [];
      for (const [name, tab] of Object.entries(tabs)) if (await loadedGame(tab.page)) out.push(name);
      return out;
    };
    try {
      for (const step of order.steps) {
        const [what, name] = step.split(" ");
        const tab = tabs[name];
        if (what === "open") {
          tabs[name] = await openGame(context, "?trace=1");
        } else if (what === "reload") {
          tab.trace.length = 0;
          await tab.page.reload();
        } else if (what === "close") {
          errors.push(...tab.errors);
          await tab.page.close();
          delete tabs[name];
        } else if (what === "ready") {
          await waitFor(tab, `tab ${name}'s HUD`, gameStarted, 90);
        } else if (what === "waits") {
          await tab.page.waitForFunction(() => window.crowdforgeRefused === true, null, { timeout: 10000 });
        } else if (what === "one plays") {
          // Either may win the lock the reload let go of, but never both.
          const deadline = Date.now() + 60000;
          while ((await playing()).length === 0 && Date.now() < deadline) await tabs.A.page.waitForTimeout(200);
          await tabs.A.page.waitForTimeout(2000);
        }
        const live = await playing();
        if (live.length > 1) throw new Error(`after "${step}" tabs ${live.join(" and ")} both loaded the game`);
        if (what === "one plays" && live.length !== 1) throw new Error("after the reload no tab loaded the game");
      }
      for (const tab of Object.values(tabs)) errors.push(...tab.errors);
    } finally {
      await context.close();
    }
    if (errors.length) throw new Error(errors.join("; "));
  });
}

test("a refused tab that gave up waiting starts on a tap of Try again", async () => {
  const context = await browser.newContext(kPhone);
  const first = await openGame(context, "?trace=1");
  await waitFor(first, "the HUD", gameStarted, 60);
  const second = await openGame(context, "?trace=1&lockwait=1");
  const retry = second.page.locator("#retry");
  await retry.waitFor({ state: "visible", timeout: 10000 });
  const message = await second.page.locator("#status").textContent();
  await first.page.close();
  await second.page.waitForTimeout(1000);
  const startedAlone = await loadedGame(second.page);
  await retry.tap();
  await waitFor(second, "the HUD after Try again", gameStarted, 60);
  const errors = [...first.errors, ...second.errors];
  await context.close();
  if (errors.length) throw new Error(errors.join("; "));
  if (startedAlone) throw new Error("the tab started before Try again was tapped");
  if (!/another tab/.test(message)) throw new Error(`the refused tab says "${message}"`);
  return `it said "${message}"`;
});

let passed = 0, failed = 0;
for (const c of cases) {
  if (only && !c.name.includes(only)) continue;
  const start = Date.now();
  try {
    const note = await c.fn();
    ++passed;
    console.log(`PASS ${c.name} (${((Date.now() - start) / 1000).toFixed(1)} s)${note ? ": " + note : ""}`);
  } catch (e) {
    ++failed;
    console.log(`FAIL ${c.name} (${((Date.now() - start) / 1000).toFixed(1)} s): ${e.message}`);
  }
}
await browser.close();
server.close();
if (!failed) rmSync(scratch, { recursive: true, force: true });
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
