// Runs before the game: the page's address to arguments, the save folder in IndexedDB (read back
// before main starts), its write-back after saves and when the page is hidden or closed, the
// recording's file in memory (?record) handed to the page, and the audio wake-up on the first
// gesture.
(function () {
  var query = new URLSearchParams(window.location.search);
  var args = ['--save-dir', '/save'];
  ['autoplay'].forEach(function (k) { if (query.has(k)) args.push('--' + k); });
  ['levels', 'seed', 'speed', 'taps-per-second', 'frame-time'].forEach(function (k) {
    if (query.has(k)) args.push('--' + k, query.get(k));
  });

  // The recording is named by when the page opened, in the player's own time.
  function two(n) { return (n < 10 ? '0' : '') + n; }
  function stamp(d) {
    return d.getFullYear() + two(d.getMonth() + 1) + two(d.getDate()) + '-' +
           two(d.getHours()) + two(d.getMinutes()) + two(d.getSeconds());
  }
  if (query.has('record')) {
    var name = 'blazerun-' + stamp(new Date()) + '.replay';
    Module.blazeRecording = { name: name, path: '/recordings/' + name, blob: null };
    args.push('--record', Module.blazeRecording.path);
  }
  // Ends the recording (the run plays on) and gives its file as a Blob, the same one however
  // often asked; null when the page records nothing or the game has not started.
  Module.blazeRecordingBlob = function () {
    var rec = Module.blazeRecording;
    if (!rec) return null;
    if (!rec.blob) {
      if (Module._blaze_end_recording() < 0) return null;
      rec.blob = new Blob([FS.readFile(rec.path)], { type: 'application/octet-stream' });
    }
    return rec.blob;
  };
  Module['arguments'] = args;

  var storage = { ok: true, busy: false, again: false };
  function storageLost(why) {
    if (!storage.ok) return;
    storage.ok = false;
    console.warn('blazerun: progress will not be kept: ' + why);
    if (Module.blazeNotice) Module.blazeNotice('storage');
  }
  // Writes the folder back; a request made while one runs is folded into one more run.
  Module.blazePersist = function () {
    if (!storage.ok) return;
    if (storage.busy) { storage.again = true; return; }
    storage.busy = true;
    FS.syncfs(false, function (err) {
      storage.busy = false;
      if (err) storageLost('IndexedDB refused the save (' + err + ')');
      if (storage.again) { storage.again = false; Module.blazePersist(); }
    });
  };
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') Module.blazePersist();
  });
  window.addEventListener('pagehide', function () { Module.blazePersist(); });

  Module.blazeResumeAudio = function () {
    Module.blazeAudioWanted = true;  // the game opens its audio at its next frame
    if (typeof AL === 'undefined' || !AL.contexts) return;
    for (var id in AL.contexts) {
      var c = AL.contexts[id];
      if (c && c.audioCtx && c.audioCtx.state === 'suspended') c.audioCtx.resume();
    }
  };

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    ENV.BLAZE_FONT = '/data/DejaVuSans-Bold.ttf';
    ENV.BLAZE_ASSETS = '/assets';
    if (Module.blazeRecording) FS.mkdir('/recordings');  // in memory: a download, not a save
    FS.mkdir('/save');
    var idb = null;
    try { idb = window.indexedDB; } catch (e) { idb = null; }
    if (!idb) { storageLost('this browser gives the page no IndexedDB'); return; }
    FS.mount(IDBFS, {}, '/save');
    addRunDependency('blaze-save-folder');
    FS.syncfs(true, function (err) {
      if (err) storageLost('IndexedDB could not be opened (' + err + ')');
      removeRunDependency('blaze-save-folder');
    });
  });
})();
