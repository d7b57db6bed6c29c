// The page's part of starting the game (linked in front of the game's own script): the save
// lives in the page's persistent storage (IndexedDB) under /save, each completed write of it
// is copied out there at once, and one tab at a time may hold it.
Module.arguments = Module.arguments || ['--window', '--data-dir', '/save'];
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/save');
  FS.mount(IDBFS, {}, '/save');
  addRunDependency('saved-files');
  FS.syncfs(true, function (error) {
    if (error) err('truckgame: the saved game could not be read from the browser storage: ' + error);
    removeRunDependency('saved-files');
  });
  addRunDependency('save-lock');
  truckgameTakeSaveLock(function (held) {
    Module.saveLockHeldElsewhere = !held;
    removeRunDependency('save-lock');
  });
});

// Writes come every frame that changed something; one copy-out runs at a time, and one more
// follows when writes came during it.
(function () {
  var syncing = false, again = false;
  Module.persistSavedFiles = function () {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (error) {
      syncing = false;
      if (error) err('truckgame: the save could not be kept in the browser storage: ' + error);
      if (again) { again = false; Module.persistSavedFiles(); }
    });
  };
  Module.savedFilesSettled = function () { return !syncing && !again; };
})();

// The browser's lock manager where the page has one (a secure context: https or 127.0.0.1);
// elsewhere a lease in localStorage that its tab renews every second.
function truckgameTakeSaveLock(done) {
  var name = 'truckgame-save';
  if (navigator.locks && navigator.locks.request) {
    navigator.locks.request(name, { ifAvailable: true }, function (lock) {
      done(lock !== null);
      return lock ? new Promise(function () {}) : undefined;  // held until the tab goes
    });
    return;
  }
  var me = String(Math.random()), lease = 3000;
  var now = Date.now(), held = null;
  try { held = JSON.parse(localStorage.getItem(name) || 'null'); } catch (e) { held = null; }
  if (held && held.owner !== me && now - held.time < lease) { done(false); return; }
  var renew = function () {
    localStorage.setItem(name, JSON.stringify({ owner: me, time: Date.now() }));
  };
  renew();
  setInterval(renew, 1000);
  addEventListener('pagehide', function () { localStorage.removeItem(name); });
  done(true);
}
