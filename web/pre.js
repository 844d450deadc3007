// Runs before the game: the page's address to arguments, the save folder in IndexedDB (read back
// before main starts, and kept by one tab only), its write-back after saves and when the page is
// hidden or closed, the recording's file in memory (?record) handed to the page, and the audio
// wake-up on the first gesture.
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
  window.blazeSaveWrites = 0;  // write-backs begun (the browser test counts them)
  function storageLost(why, reason) {
    if (!storage.ok) return;
    storage.ok = false;
    console.warn('blazerun: progress will not be kept: ' + why);
    if (Module.blazeNotice) Module.blazeNotice(reason || 'storage');
  }

  // One tab keeps the save folder: the first to open holds a lock while it lives (the Web Locks
  // API; where that is missing, the open tabs answer a newcomer's call on a BroadcastChannel). A
  // tab that finds it held plays from the saved progress but never writes it back.
  var kLock = 'blazerun-save-folder';
  function otherTab() { storageLost('the game is open in another tab', 'tab'); }
  function takeFolder(then) {
    var called = false;
    function done() { if (!called) { called = true; then(); } }
    if (navigator.locks && navigator.locks.request) {
      // A reload's old page lets go as it goes: the lock is waited for a moment, not just tried.
      var abort = typeof AbortController !== 'undefined' ? new AbortController() : null;
      var timer = abort ? setTimeout(function () { abort.abort(); }, 2000) : 0;
      navigator.locks.request(kLock, abort ? { signal: abort.signal } : { ifAvailable: true }, function (lock) {
        clearTimeout(timer);
        if (!lock) otherTab();
        done();
        if (lock) return new Promise(function () {});  // held until the page goes
      }).catch(function (e) {
        clearTimeout(timer);
        if (e && e.name === 'AbortError') otherTab();
        done();
      });
      return;
    }
    if (typeof BroadcastChannel === 'undefined') { done(); return; }
    var channel = new BroadcastChannel(kLock), held = false;
    channel.onmessage = function (e) {
      if (e.data === 'who' && held) channel.postMessage('here');
      if (e.data === 'here' && !held && storage.ok) otherTab();
    };
    channel.postMessage('who');
    setTimeout(function () { held = storage.ok; done(); }, 250);
  }
  // Writes the folder back; a request made while one runs is folded into one more run.
  Module.blazePersist = function () {
    if (!storage.ok) return;
    if (storage.busy) { storage.again = true; return; }
    storage.busy = true;
    window.blazeSaveWrites++;
    FS.syncfs(false, function (err) {
      storage.busy = false;
      if (err) storageLost('IndexedDB refused the save (' + err + ')');
      if (storage.again) { storage.again = false; Module.blazePersist(); }
    });
  };
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') {
      if (Module.blazeEventsOn && Module._blaze_events_hidden) Module._blaze_events_hidden();
      Module.blazePersist();
    }
  });

  // Analytics: batches go to the page's own /events (the server forwards them to the studio's
  // endpoint) by fetch with keepalive, answered back to the game; a hidden page's last ones by
  // sendBeacon, which has no answer. The server says at start whether it forwards at all.
  Module.blazePostEvents = function (body, beacon) {
    var type = 'application/x-ndjson';
    if (beacon) return navigator.sendBeacon('/events', new Blob([body], { type: type }));
    var abort = new AbortController();
    var timer = setTimeout(function () { abort.abort(); }, 10000);
    fetch('/events', { method: 'POST', body: body, keepalive: true, headers: { 'Content-Type': type }, signal: abort.signal })
      .then(function (r) { return r.status; }, function () { return 0; })
      .then(function (status) { clearTimeout(timer); Module._blaze_events_answered(status); });
    return true;
  };
  window.addEventListener('pagehide', function () { Module.blazePersist(); });

  Module.blazeResumeAudio = function () {
    Module.blazeAudioWanted = true;  // the game opens its audio at its next frame
    if (typeof AL === 'undefined' || !AL.contexts) return;
    for (var id in AL.contexts) {
      var c = AL.contexts[id];
      if (c && c.audioCtx && c.audioCtx.state === 'suspended') c.audioCtx.resume();
    }
  };

  // The question to the server and the tab's lock begin at once, beside the download and the
  // compilation of the game's files, instead of once those are in.
  // HEAD, which the service worker leaves to the network; 200: the server forwards events.
  // Offline nothing is asked (the events wait in the log for a visit online).
  var eventsAsked = navigator.onLine === false ? null :
    fetch('/events', { method: 'HEAD', cache: 'no-store' })
      .then(function (r) { if (r.status === 200) { Module.blazeEventsOn = true; args.push('--analytics-url', '/events'); } }, function () {});
  var idb = null;
  try { idb = window.indexedDB; } catch (e) { idb = null; }
  var folderTaken = idb ? new Promise(takeFolder) : null;
  // Each holds the start until it is done.
  function waitFor(promise, name) {
    if (!promise) return;
    addRunDependency(name);
    promise.then(function () { removeRunDependency(name); });
  }
  // The save store's key derivation by the browser's own PBKDF2 (crypto.subtle, a secure page
  // only), which answers later: each job keeps its inputs to be found by, and its key once it has
  // come. The game's crypto asks through these four (the node build's pre-script has its own);
  // where there is no crypto.subtle, DeriveAhead says no and the WebAssembly derives when asked.
  var keyJobs = [];
  var kKeyPatience = 3000;  // ms: a derivation that has not answered by then is not waited for
  function sameBytes(a, b) { return a.length === b.length && a.every(function (v, i) { return v === b[i]; }); }
  function keyJob(password, salt, iterations, keySize) {
    for (var i = 0; i < keyJobs.length; ++i) {
      var job = keyJobs[i];
      if (job.iterations === iterations && job.keySize === keySize && sameBytes(job.salt, salt) &&
          sameBytes(job.password, password))
        return i;
    }
    return -1;
  }
  Module.blazeDeriveAhead = function (password, salt, iterations, keySize) {
    if (typeof crypto !== 'object' || !crypto.subtle) return false;
    var job = { password: password, salt: salt, iterations: iterations, keySize: keySize, key: null,
                failed: false, started: Date.now(), dropped: false };
    job.done = crypto.subtle.importKey('raw', password, 'PBKDF2', false, ['deriveBits'])
      .then(function (base) {
        return crypto.subtle.deriveBits({ name: 'PBKDF2', hash: 'SHA-256', salt: salt, iterations: iterations },
                                        base, keySize * 8);
      })
      .then(function (bits) {
        job.key = new Uint8Array(bits);
        if (job.dropped) job.key.fill(0);  // asked for before it came, and derived then
      }, function () { job.failed = true; });  // derived when asked
    keyJobs.push(job);
    return true;
  };
  // The job's key if it has come, else null (the WebAssembly then derives it): taken now or never.
  Module.blazeCollectKey = function (password, salt, iterations, keySize) {
    var i = keyJob(password, salt, iterations, keySize);
    if (i < 0) return null;
    var job = keyJobs.splice(i, 1)[0];
    job.password.fill(0);
    job.dropped = !job.key;
    // Counted for the page's tests: keys that did not cost the page's thread a derivation.
    if (job.key) Module.blazeKeysTaken = (Module.blazeKeysTaken || 0) + 1;
    return job.key;
  };
  // True while the job has neither answered nor failed, for at most kKeyPatience from its start.
  Module.blazeKeyComing = function (password, salt, iterations, keySize) {
    var i = keyJob(password, salt, iterations, keySize);
    if (i < 0) return false;
    var job = keyJobs[i];
    return !job.key && !job.failed && Date.now() - job.started < kKeyPatience;
  };
  // Calls `then` once every job has answered or failed (at once when none is under way), and after
  // kKeyPatience at most: a browser whose derivation never answers still starts the game.
  Module.blazeAfterKeys = function (then) {
    var pending = keyJobs.filter(function (job) { return !job.key; }).map(function (job) { return job.done; });
    if (!pending.length) {
      then();
      return;
    }
    var called = false;
    var call = function () {
      if (called) return;
      called = true;
      then();
    };
    Promise.all(pending).then(call);
    setTimeout(call, kKeyPatience);
  };

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    waitFor(eventsAsked, 'blaze-events');
    ENV.BLAZE_FONT = '/data/DejaVuSans-Bold.ttf';
    ENV.BLAZE_ASSETS = '/assets';
    if (Module.blazeRecording) FS.mkdir('/recordings');  // in memory: a download, not a save
    FS.mkdir('/save');
    if (!idb) { storageLost('this browser gives the page no IndexedDB'); return; }
    FS.mount(IDBFS, {}, '/save');
    waitFor(folderTaken, 'blaze-tab-lock');
    // Read when the game's files are in, as late as it can be: a page being reloaded writes the
    // folder back as it goes.
    addRunDependency('blaze-save-folder');
    FS.syncfs(true, function (err) {
      if (err) storageLost('IndexedDB could not be opened (' + err + ')');
      removeRunDependency('blaze-save-folder');
    });
  });
})();
