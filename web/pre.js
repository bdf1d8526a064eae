// Runs inside the game's module, before main: the data folder in the page's database, saves
// copied there as they happen, and the page's visibility and focus told to the game.
(function () {
  if (typeof window === "undefined") return;

  const DATA = "/data";
  let syncing = false;
  let again = false;
  let failedOnce = false;

  // One copy at a time, in order; a change during a copy is copied right after it.
  function copyOut() {
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err && !failedOnce) {
        failedOnce = true;
        err = "crowdforge: the browser would not store the saved game: " + err;
        console.error(err);
        if (Module["crowdforgeNotice"]) Module["crowdforgeNotice"](err);
      }
      if (again) {
        again = false;
        copyOut();
      }
    });
  }
  Module["crowdforgeDataChanged"] = copyOut;
  Module["crowdforgeSyncing"] = function () {
    return syncing || again;
  };

  Module["preRun"] = [].concat(Module["preRun"] || [], function () {
    FS.mkdir(DATA);
    FS.mount(IDBFS, {}, DATA);
    addRunDependency("crowdforge-data");
    FS.syncfs(true, function (err) {
      if (err) {
        // Without its saved game the page must not start: the first save would replace it.
        const text = "crowdforge: cannot read the saved game from the browser: " + err;
        console.error(text);
        if (Module["crowdforgeNotice"]) Module["crowdforgeNotice"](text);
        return;
      }
      removeRunDependency("crowdforge-data");
    });
  });

  function tell(name, value) {
    const f = Module["_" + name];
    if (runtimeInitialized && f) f(value ? 1 : 0);
  }
  document.addEventListener("visibilitychange", function () {
    tell("crowdforge_page_visible", document.visibilityState === "visible");
    copyOut();
  });
  window.addEventListener("pagehide", function () {
    tell("crowdforge_page_visible", false);
    copyOut();
  });
  window.addEventListener("blur", function () {
    tell("crowdforge_page_focused", false);
  });
  window.addEventListener("focus", function () {
    tell("crowdforge_page_focused", true);
  });
})();
