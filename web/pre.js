// The page's part of starting the game (linked in front of the game's own script): the save
// lives in the page's persistent storage (IndexedDB) under /save, each completed write of it
// is copied out there at once, and one tab at a time may hold it. Where the browser draws
// WebGL in software, the game draws fewer pixels than the page shows.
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

// The name of the WebGL renderer when it is a software one (SwiftShader, llvmpipe, …), else ''.
// Asked of a throwaway context before the game makes its own.
function truckgameSoftwareRenderer() {
  try {
    var gl = document.createElement('canvas').getContext('webgl2');
    if (!gl) return '';
    var info = gl.getExtension('WEBGL_debug_renderer_info');
    var name = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER) || '');
    var lose = gl.getExtension('WEBGL_lose_context');
    if (lose) lose.loseContext();
    return /swiftshader|llvmpipe|softpipe|software|basic render/i.test(name) ? name : '';
  } catch (e) {
    return '';
  }
}

// A software renderer fills pixels slowly: its drawing buffer holds at most this many, however
// large the page; the canvas is stretched over the page. "?drawing-buffer=full" in the page's
// address turns that off (to compare).
Module.softwareRenderer = truckgameSoftwareRenderer();
(function () {
  var budget = 640 * 360;
  var full = /(?:^|[?&])drawing-buffer=full(?:&|$)/.test(location.search);
  Module.drawingBufferScale = 1;
  if (!Module.softwareRenderer || full) return;
  var refresh = function () {
    var canvas = Module.canvas;
    var ratio = devicePixelRatio || 1;
    var pixels = Math.max(1, canvas.clientWidth * canvas.clientHeight * ratio * ratio);
    Module.drawingBufferScale = Math.min(1, Math.sqrt(budget / pixels));
  };
  refresh();
  // Before SDL's own resize handler (registered later) asks for the ratio.
  addEventListener('resize', refresh);
})();
