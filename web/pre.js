// Runs inside the game's module, before main: the data folder in the page's database, saves
// copied there as they happen, and the page's visibility and focus told to the game.
(function () {
  if (typeof window === "undefined") return;

  const DATA = "/data";
  const STORE = "FILE_DATA";  // IDBFS's own layout, so its start-up read finds what is written here
  let db = null;  // the page's database, once the saved game has been read from it
  const stored = new Map();  // path -> version of what the database holds (or is being given)
  let failedOnce = false;

  function fail(what, err) {
    if (failedOnce) return;
    failedOnce = true;
    const text = "crowdforge: " + what + ": " + err;
    console.error(text);
    if (Module["crowdforgeNotice"]) Module["crowdforgeNotice"](text);
  }

  // What a file's copy is told apart by: every save replaces its file with a new one (a new
  // node), so two saves within one millisecond still differ.
  function version(path, timestamp) {
    return FS.lookupPath(path).node.id + ":" + timestamp.getTime();
  }

  // Copies what changed in the data folder to the database in one transaction, begun at once:
  // a tab closed right after a save has already handed the browser the new files. Transactions
  // on one store run in the order they were begun, so saves arrive in order.
  function copyOut() {
    if (!db) return;
    let local = null;
    IDBFS.getLocalSet(FS.lookupPath(DATA).node.mount, function (err, set) {
      if (err) fail("the saved game could not be read for the browser", err);
      else local = set.entries;
    });
    if (!local) return;
    const put = [], gone = [];
    Object.keys(local).sort().forEach(function (path) {
      const v = version(path, local[path].timestamp);
      if (stored.get(path) !== v) put.push([path, v]);
    });
    stored.forEach(function (v, path) {
      if (!local[path]) gone.push(path);
    });
    if (!put.length && !gone.length) return;
    let tx;
    try {
      tx = db.transaction([STORE], "readwrite");
      const store = tx.objectStore(STORE);
      put.forEach(function (p) {
        IDBFS.loadLocalEntry(p[0], function (e, entry) {
          if (e) throw e;
          store.put(entry, p[0]);
        });
        stored.set(p[0], p[1]);
      });
      gone.sort().reverse().forEach(function (path) {
        store.delete(path);
        stored.delete(path);
      });
      if (tx.commit) tx.commit();
    } catch (e) {
      put.forEach(function (p) { stored.delete(p[0]); });  // copied again next time
      fail("the browser would not store the saved game", e);
      return;
    }
    tx.onabort = tx.onerror = function (e) {
      if (e && e.preventDefault) e.preventDefault();
      put.forEach(function (p) { if (stored.get(p[0]) === p[1]) stored.delete(p[0]); });
      fail("the browser would not store the saved game", tx.error);
    };
  }
  Module["crowdforgeDataChanged"] = copyOut;

  Module["preRun"] = [].concat(Module["preRun"] || [], function () {
    FS.mkdir(DATA);
    FS.mount(IDBFS, {}, DATA);
    addRunDependency("crowdforge-data");
    // Without its saved game the page must not start: the first save would replace it.
    const refuse = function (err) {
      const text = "crowdforge: cannot read the saved game from the browser: " + err;
      console.error(text);
      if (Module["crowdforgeNotice"]) Module["crowdforgeNotice"](text);
    };
    FS.syncfs(true, function (err) {
      if (err) return refuse(err);
      IDBFS.getRemoteSet(FS.lookupPath(DATA).node.mount, function (err, remote) {
        if (err) return refuse(err);
        // What was just read is what the database holds.
        Object.keys(remote.entries).forEach(function (path) {
          try {
            stored.set(path, version(path, remote.entries[path].timestamp));
          } catch (e) {}
        });
        db = remote.db;
        removeRunDependency("crowdforge-data");
      });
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
