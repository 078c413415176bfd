// The page's side of the web platform, run inside the program's module before main(): the
// address's parameters as the program's options, the data folder kept in IndexedDB, the
// copies to it after saves, and the browser's back button and tab visibility.

// ?lang=ko&mode=spin&stage=3&autoplay=1&stages=3 -> --lang ko --mode spin ... --autoplay;
// ?match-service=HOST:PORT&quick=1 or &room=new / &room=CODE races through the match service.
Module.arguments = (function () {
  var valued = ["lang", "mode", "stage", "stages", "name", "policy-site", "content-host",
                "match-service", "room", "match-listen", "match-connect"];
  var flags = ["autoplay", "quick"];
  var args = [];
  var params = new URLSearchParams(window.location.search);
  params.forEach(function (value, key) {
    if (flags.indexOf(key) >= 0) {
      if (value !== "0" && value !== "false") args.push("--" + key);
    } else if (valued.indexOf(key) >= 0) {
      args.push("--" + key, value);
    }
  });
  return args;
})();

Module.tcStorageKept = false;
Module.tcSyncsDone = 0;
Module.tcSyncing = false;
Module.tcFirstFrameAt = 0;

// A line on the page above the game; each different text is said once, in order.
Module.tcNote = function (text) {
  var note = document.getElementById("note");
  if (!note || note.textContent.indexOf(text) >= 0) return;
  note.textContent = note.textContent ? note.textContent + " " + text : text;
  note.hidden = false;
};

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  // The canvas keeps its picture between frames, so a frame that changes a little redraws
  // only that part straight into it (engine/render/sdl/SdlRenderDevice.cpp) instead of
  // copying a whole kept picture to it every frame.
  if (typeof EGL !== "undefined") EGL.contextAttributes.preserveDrawingBuffer = true;
  FS.mkdir("/data");
  var idb = null;
  try {
    idb = window.indexedDB;
  } catch (e) {
    idb = null;
  }
  if (!idb) {
    Module.tcNote("This browser keeps no data for this page: progress is not kept.");
    return;
  }
  FS.mount(IDBFS, {}, "/data");
  addRunDependency("tc-storage");
  FS.syncfs(true, function (err) {
    if (err) {
      Module.tcNote("This browser keeps no data for this page: progress is not kept.");
    } else {
      Module.tcStorageKept = true;
    }
    removeRunDependency("tc-storage");
  });
});

// The copy to IndexedDB. A save writes several files and renames them into place within one
// frame, so the copy waits for the frame to end, then reads the whole data folder at once
// and stores it in one IndexedDB transaction (in IDBFS's own layout, which the mount reads
// back): the stored state is always that between two frames, never half a save, and a
// transaction that fails stores nothing. One copy at a time; saves during a copy get one
// more copy afterwards, so the newest state is the last stored.
(function () {
  var queued = false;
  var again = false;

  function snapshot() {
    var entries = {};
    var check = FS.readdir("/data").filter(function (n) { return n !== "." && n !== ".."; })
                  .map(function (n) { return "/data/" + n; });
    while (check.length) {
      var p = check.pop();
      if (FS.isDir(FS.stat(p).mode)) {
        FS.readdir(p).forEach(function (n) {
          if (n !== "." && n !== "..") check.push(p + "/" + n);
        });
      }
      IDBFS.loadLocalEntry(p, function (err, entry) {
        if (err) throw err;
        entries[p] = entry;
      });
    }
    return entries;
  }

  function store(entries, done) {
    IDBFS.getDB("/data", function (err, db) {
      if (err) return done(err);
      var tx = db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
      var files = tx.objectStore(IDBFS.DB_STORE_NAME);
      tx.oncomplete = function () { done(null); };
      tx.onabort = function () { done(tx.error || new Error("the copy was aborted")); };
      var stored = files.index("timestamp").openKeyCursor();
      stored.onsuccess = function () {
        var cursor = stored.result;
        if (cursor) {
          if (!Object.prototype.hasOwnProperty.call(entries, cursor.primaryKey)) {
            files.delete(cursor.primaryKey);
          }
          cursor.continue();
          return;
        }
        Object.keys(entries).forEach(function (p) { files.put(entries[p], p); });
      };
    });
  }

  function copy() {
    queued = false;
    var entries;
    try {
      entries = snapshot();
    } catch (e) {
      Module.tcNote("Progress could not be stored in this browser.");
      console.warn("storage: " + e);
      return;
    }
    Module.tcSyncing = true;
    store(entries, function (err) {
      Module.tcSyncing = false;
      if (err) {
        Module.tcNote("Progress could not be stored in this browser.");
        console.warn("storage: " + err);
      } else {
        Module.tcSyncsDone++;
      }
      if (again) {
        again = false;
        Module.tcSyncStorage();
      }
    });
  }

  Module.tcSyncStorage = function () {
    if (!Module.tcStorageKept) return;
    if (Module.tcSyncing) {
      again = true;
      return;
    }
    if (queued) return;
    queued = true;
    Promise.resolve().then(copy);  // after the frame that saved
  };
  Module.tcStoragePending = function () {
    return queued || again || Module.tcSyncing;
  };
})();

Module.tcWatchPage = function () {
  // The browser's back button or gesture is the phone's back key: an entry of our own stays
  // on top of the page's history, so going back never leaves the game.
  history.pushState({ tilecrafter: 1 }, "");
  window.addEventListener("popstate", function () {
    history.pushState({ tilecrafter: 1 }, "");
    Module._tc_web_back();
  });
  // The frame loop pauses while nothing moves; whatever the player does wakes it (SDL's own
  // listeners have queued the event by then).
  ["mousedown", "mouseup", "mousemove", "wheel", "touchstart", "touchmove", "touchend",
   "touchcancel", "keydown", "keyup", "resize", "focus", "blur"].forEach(function (type) {
    window.addEventListener(type, function () { Module._tc_web_wake(); },
                            { passive: true, capture: true });
  });
  document.addEventListener("visibilitychange", function () {
    Module._tc_web_visible(document.visibilityState === "visible" ? 1 : 0);
    if (document.visibilityState !== "visible") Module.tcSyncStorage();
  });
};

// Holds the game still, its picture as it is (true), or lets it go on (false): the frame
// loop runs both from the browser's animation frames and from timers, so the runtime's own
// pauseMainLoop would stop only half of it.
Module.tcHold = function (on) {
  Module._tc_web_hold(on ? 1 : 0);
};

Module.tcFrameDrawn = function () {
  if (!Module.tcFirstFrameAt) Module.tcFirstFrameAt = performance.now();
};

Module.tcEnded = function () {
  Module.tcNote("The game has ended. Reload the page to play again.");
};
