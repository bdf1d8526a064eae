// The page around the game: its size on the screen, its start (once this tab holds the saved
// game), its messages, and the service worker that lets it play offline.
(function () {
  "use strict";
  const canvas = document.getElementById("canvas");
  const status = document.getElementById("status");

  function say(text) {
    status.textContent = text;
    status.classList.toggle("hidden", !text);
  }

  // The canvas covers the whole viewport; the game lays its HUD out at its true aspect inside
  // the safe area, which the probe's padding measures (env(safe-area-inset-*)). Anything that
  // may change either refits: a resize, a turn of the phone, the visual viewport (a browser's
  // bars coming and going) and the probe's own size (a safe-area change alone).
  const probe = document.getElementById("safe-area");
  // ?safearea=L,T,R,B (CSS pixels) stands in for a notch the browser has not got.
  const insetsAsked = (new URLSearchParams(location.search).get("safearea") || "").split(",")
    .filter(function (v) { return v !== ""; }).map(Number).filter(function (v) { return isFinite(v); });
  function fit() {
    const w = Math.max(1, Math.floor(window.innerWidth));
    const h = Math.max(1, Math.floor(window.innerHeight));
    canvas.style.width = w + "px";
    canvas.style.height = h + "px";
    const style = getComputedStyle(probe);
    const given = insetsAsked && insetsAsked.length === 4 ? insetsAsked : null;
    const inset = function (side, i) {
      return Math.max(0, given ? given[i] : parseFloat(style["padding" + side]) || 0);
    };
    // Read by the game between frames (WebPage::ReadSafeArea), in CSS pixels.
    (window.Module || {}).crowdforgeSafeArea = window.crowdforgeSafeArea = {
      left: inset("Left", 0), top: inset("Top", 1), right: inset("Right", 2), bottom: inset("Bottom", 3),
    };
    measureCanvas();
  }
  // The canvas's width in CSS pixels as laid out, kept here as it changes (a refit, or the
  // game's own window setting its size): the game reads it after every frame, and asking the
  // layout there costs each frame its time.
  function measureCanvas() {
    (window.Module || {}).crowdforgeCanvasWidth = canvas.getBoundingClientRect().width;
  }
  if (window.ResizeObserver) new ResizeObserver(measureCanvas).observe(canvas);
  window.addEventListener("resize", fit);
  window.addEventListener("orientationchange", fit);
  if (window.visualViewport) window.visualViewport.addEventListener("resize", fit);
  if (window.ResizeObserver) new ResizeObserver(fit).observe(probe, { box: "border-box" });

  // Options for watching or testing: ?autoplay=N plays N levels by the agent, ?seed=S,
  // ?stats shows frame times, ?quit=N closes the game after N frames, ?trace prints the trace
  // (JSON lines) to the console, ?debug shows the debug panel, ?safearea (above) gives insets.
  const query = new URLSearchParams(location.search);
  const args = ["--window", "--data-dir", "/data"];
  if (query.has("autoplay")) args.push("--autoplay", "--levels", String(parseInt(query.get("autoplay"), 10) || 1));
  if (query.has("seed")) args.push("--seed", String(parseInt(query.get("seed"), 10) || 0));
  if (query.has("stats")) {
    args.push("--stats");
    window.crowdforgeFrameWork = [];
  }
  if (query.has("quit")) args.push("--quit-after", String(parseInt(query.get("quit"), 10) || 1));
  if (query.has("trace")) args.push("--trace", "/dev/stdout");
  if (query.has("debug")) args.push("--debug-panel");

  // The game's code is fetched and compiled from the start, while the page waits for its turn
  // on the saved game and for the script and data: the script then only instantiates it.
  // Streaming needs the host to serve .wasm as application/wasm; from bytes is the way round.
  function compileGame() {
    const get = function () {
      return fetch("crowdforge.wasm", { credentials: "same-origin" }).then(function (r) {
        if (!r.ok) throw new Error("crowdforge.wasm: " + r.status);
        return r;
      });
    };
    const fromBytes = function () {
      return get().then(function (r) { return r.arrayBuffer(); }).then(function (b) { return WebAssembly.compile(b); });
    };
    if (!WebAssembly.compileStreaming) return fromBytes();
    return WebAssembly.compileStreaming(get()).catch(fromBytes);
  }
  // Marks on the page's timeline (performance.getEntriesByType("mark")): where the first
  // frame's time goes (bench/browser.mjs prints them).
  function mark(name) {
    if (performance.mark) performance.mark("crowdforge: " + name);
  }
  const compiled = typeof WebAssembly === "object" ? compileGame() : null;
  if (compiled) compiled.then(function () { mark("code compiled"); }, function () {});  // said when the script asks for it

  window.Module = {
    canvas: canvas,
    arguments: args,
    print: function (text) { console.log(text); },
    printErr: function (text) { console.error(text); },
    setStatus: function (text) { say(text ? text.replace(/\(.*\)/, "").trim() || "Loading…" : ""); },
    // The first frame drawn ends the loading notice; ?stats keeps every frame's work in ms.
    crowdforgeFrame: function (workMs) {
      if (window.crowdforgeFirstFrameAt === undefined) {
        window.crowdforgeFirstFrameAt = performance.now();
        mark("first frame");
        say("");
      }
      if (window.crowdforgeFrameWork) window.crowdforgeFrameWork.push(workMs);
    },
    crowdforgeNotice: function (text) { say(text); },
    onRuntimeInitialized: function () { mark("game started"); },  // code, data and saved game in
    instantiateWasm: function (imports, ready) {
      (compiled || Promise.reject(new Error("this browser runs no WebAssembly"))).then(function (module) {
        return WebAssembly.instantiate(module, imports).then(function (instance) { ready(instance, module); });
      }).catch(function (e) {
        console.error("crowdforge: the game's code could not be loaded: " + e);
        say("crowdforge could not be loaded.");
      });
      return {};
    },
    onAbort: function (what) { say("crowdforge stopped: " + what); },
  };
  fit();

  function start() {
    const script = document.createElement("script");
    script.src = "crowdforge.js";
    script.onerror = function () { say("crowdforge could not be loaded."); };
    document.body.appendChild(script);
  }

  // One tab at a time plays on the saved game: a second one would overwrite the first's saves.
  // The browser lets go of the lock when the holding tab is gone, though not always before a tab
  // opened at that moment asks for it, so a refused tab waits in line for a while and then
  // offers to try again; it starts as soon as the lock is its own. ?lockwait=S sets the while.
  const retry = document.getElementById("retry");
  const kLockWaitMs = 1000 * (query.has("lockwait") ? Math.max(0, parseFloat(query.get("lockwait")) || 0) : 30);
  const kLockName = "crowdforge-saved-game";
  function play() {
    window.crowdforgeRefused = false;
    retry.hidden = true;
    say("Loading…");
    start();
    return new Promise(function () {});  // held for as long as this page lives
  }
  function wait() {
    window.crowdforgeRefused = true;
    retry.hidden = true;
    say("crowdforge is already open in another tab. It starts here once that tab is closed.");
    const giveUp = new AbortController();
    const timer = setTimeout(function () { giveUp.abort(); }, kLockWaitMs);
    navigator.locks.request(kLockName, { signal: giveUp.signal }, function () {
      clearTimeout(timer);
      return play();
    }).catch(function () {
      say("crowdforge is still open in another tab. Play on there, or close it and try again here.");
      retry.hidden = false;
    });
  }
  if (navigator.locks && navigator.locks.request) {
    retry.addEventListener("click", wait);
    navigator.locks.request(kLockName, { ifAvailable: true }, function (lock) {
      if (!lock) {
        wait();
        return undefined;
      }
      return play();
    });
  } else {
    start();
  }

  if ("serviceWorker" in navigator && location.protocol !== "file:")
    navigator.serviceWorker.register("sw.js").catch(function () {});
})();
