// The page around the game: the loading bar while the data downloads, a panel when the game
// cannot start or has ended, and the full-screen button.
var Module = (function () {
  var loading = document.getElementById('loading');
  var fill = document.getElementById('loading-fill');
  var text = document.getElementById('loading-text');
  var canvas = document.getElementById('canvas');
  var errors = [];

  function showMessage(title, body) {
    loading.classList.add('hidden');
    document.getElementById('message-title').textContent = title;
    document.getElementById('message-text').textContent = body;
    document.getElementById('message').classList.remove('hidden');
  }
  document.getElementById('message-reload').addEventListener('click', function () {
    location.reload();
  });

  // "Downloading data... (123/456)" while the data files come; "" once everything is there.
  function setStatus(status) {
    var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(status || '');
    if (m) {
      var part = Number(m[1]) / Math.max(1, Number(m[2]));
      fill.style.width = Math.round(part * 100) + '%';
      text.textContent = 'Loading the city… ' + Math.round(part * 100) + '%';
    } else if (status) {
      text.textContent = status.indexOf('Running') === 0 ? 'Starting…' : 'Loading…';
    }
  }

  var fullscreenButton = document.getElementById('fullscreen');
  if (!document.fullscreenEnabled) fullscreenButton.classList.add('hidden');
  fullscreenButton.addEventListener('click', function () {
    if (document.fullscreenElement) {
      document.exitFullscreen();
      return;
    }
    document.documentElement.requestFullscreen({ navigationUI: 'hide' }).then(function () {
      if (screen.orientation && screen.orientation.lock) {
        screen.orientation.lock('landscape').catch(function () {});
      }
    }).catch(function () {});
  });
  document.addEventListener('fullscreenchange', function () {
    fullscreenButton.style.opacity = document.fullscreenElement ? '0.35' : '0.8';
  });

  return {
    canvas: canvas,
    setStatus: setStatus,
    print: function (line) { console.log(line); },
    printErr: function (line) {
      console.warn(line);
      if (/^truckgame: /.test(line)) errors.push(line.replace(/^truckgame: /, ''));
    },
    onRuntimeInitialized: function () {
      fill.style.width = '100%';
    },
    // The first frame is drawn: the game is up.
    preMainLoop: function () {
      if (!loading.classList.contains('hidden')) {
        loading.classList.add('hidden');
        document.getElementById('turn').classList.add('can-show');
        canvas.focus();
      }
    },
    onGameStopped: function (code) {
      if (code !== 0) {
        showMessage('The game could not start', errors.join(' ') || 'It stopped with code ' + code + '.');
      }
    },
    onAbort: function (what) {
      showMessage('The game has stopped', String(what || 'An error stopped it.'));
    },
    onGameEnded: function () {
      showMessage('Thanks for driving', 'Your progress is saved in this browser.');
      document.getElementById('message-reload').textContent = 'Play again';
    },
  };
})();
