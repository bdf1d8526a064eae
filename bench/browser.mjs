// The browser build's figures, in headless Chromium on localhost at a phone's size:
//   - the download, gzip-compressed as the server sends it (.wasm + .js + .data);
//   - the first frame after navigation (median of several fresh loads), and the page's marks
//     on the way to it (code compiled, game started);
//   - each frame's work while the crowd runs (median, 99th percentile, maximum).
//
//   node bench/browser.mjs [SITE] [--loads N] [--seconds S] [--cpu-throttle R]
//
// --cpu-throttle R runs every page R times slower (Chrome's own emulation of a slower phone,
// through the DevTools protocol), from before navigation, so the first frame is slowed too.
//
// Run scripts/web --build-only first; tests/browser holds playwright-core (npm ci there).
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { gzipSync } from "node:zlib";

import { chromium } from "../tests/browser/node_modules/playwright-core/index.mjs";
import { serve } from "../web/serve.mjs";

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? Number(args.splice(at, 2)[1]) : fallback;
};
const loads = option("--loads", 7);
const seconds = option("--seconds", 20);
const throttle = option("--cpu-throttle", 1);
if (!(throttle >= 1)) {
  console.error("--cpu-throttle takes a rate of 1 or more");
  process.exit(2);
}
const site = resolve(args[0] || "build/web/site");

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
const median = (values) => quantile([...values].sort((a, b) => a - b), 0.5);

let total = 0;
for (const f of ["crowdforge.wasm", "crowdforge.js", "crowdforge.data"]) {
  const raw = readFileSync(`${site}/${f}`);
  const zipped = gzipSync(raw, { level: 9 }).length;
  total += zipped;
  console.log(`download ${f}: ${(raw.length / 1024).toFixed(0)} KiB, ${(zipped / 1024).toFixed(0)} KiB compressed`);
}
// Bytes as well: a budget in decimal megabytes and a figure in MiB differ by 5 %.
console.log(`download total: ${(total / 1024 / 1024).toFixed(2)} MiB compressed (${total} bytes)`);

const chromiumPath = process.env.CHROMIUM ||
  spawnSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).stdout.trim();
const browser = await chromium.launch({
  executablePath: chromiumPath,
  headless: true,
  args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--no-first-run", "--disable-quic", "--disable-renderer-backgrounding"],
});
const server = await serve(site, 0);
const origin = `http://127.0.0.1:${server.address().port}`;
// A page made in a fresh context, slowed as asked before anything runs on it.
const openPage = async (context) => {
  const page = await context.newPage();
  if (throttle > 1) {
    const cdp = await context.newCDPSession(page);
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: throttle });
  }
  return page;
};
if (throttle > 1) console.log(`page CPU throttled ${throttle} x`);
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

const firsts = [];
const phases = new Map();  // the page's marks, ms after navigation, per load
for (let i = 0; i < loads; ++i) {
  // A fresh context each time: nothing cached, no service worker yet.
  const context = await browser.newContext(phone);
  const page = await openPage(context);
  await page.goto(`${origin}/?seed=1`);
  await page.waitForFunction(() => window.crowdforgeFirstFrameAt !== undefined, null, { timeout: 60000 });
  firsts.push(await page.evaluate(() => window.crowdforgeFirstFrameAt));
  const marks = await page.evaluate(() => performance.getEntriesByType("mark")
    .filter((m) => m.name.startsWith("crowdforge: ")).map((m) => [m.name.slice(12), m.startTime]));
  for (const [name, at] of marks) phases.set(name, [...(phases.get(name) || []), at]);
  await context.close();
}
console.log(`first frame after navigation: median ${median(firsts).toFixed(0)} ms ` +
            `(${firsts.map((t) => t.toFixed(0)).join(", ")})`);
if (phases.size)
  console.log(`  on the way (median ms after navigation): ` +
              [...phases].map(([name, at]) => `${name} ${median(at).toFixed(0)}`).join(", "));

// The runner: PLAY tapped, the agent steering, frames timed once the crowd runs.
const context = await browser.newContext(phone);
const page = await openPage(context);
await page.goto(`${origin}/?seed=7&autoplay=1&stats`);
await page.waitForFunction(() => window.crowdforgeFirstFrameAt !== undefined, null, { timeout: 60000 });
await page.waitForTimeout(3000);
await page.evaluate(() => (window.crowdforgeFrameWork.length = 0));
await page.waitForTimeout(seconds * 1000);
const work = (await page.evaluate(() => window.crowdforgeFrameWork)).sort((a, b) => a - b);
await context.close();
console.log(`runner frame work over ${work.length} frames: median ${quantile(work, 0.5).toFixed(2)} ms, ` +
            `99th percentile ${quantile(work, 0.99).toFixed(2)} ms, maximum ${work[work.length - 1].toFixed(2)} ms`);
await browser.close();
server.close();
