// Runs before the node build's game. The game reads its settings from the environment (the asset
// folder, HOME and XDG_DATA_HOME for the default save folder, BLAZE_TRACE), so the process's
// environment is handed on. The assets are the copy beside this script unless BLAZE_ASSETS says
// otherwise: the runtime's own look beside the executable sees the virtual root in a wasm build.
//
// V8's optimising tier inlines small WebAssembly functions into their callers when asked to (off
// by default in node 20): calls that the link left between the game's parts (the frame's
// callbacks, the transforms' getters) cost less. Set before the module is compiled, on the nodes
// whose V8 has the setting (18 and later; an older one would print that it knows no such flag).
if (Number(process.versions.node.split('.')[0]) >= 18) require('v8').setFlagsFromString('--wasm-inlining');
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  for (var name in process.env) ENV[name] = process.env[name];
  if (!ENV.BLAZE_ASSETS) ENV.BLAZE_ASSETS = require('path').join(__dirname, 'assets');
});

// The save store's key derivation (PBKDF2, tens of milliseconds) on a thread of node's, started at
// once so that it has booted by the time the store knows a new file's salt: the game's thread,
// which has no threads of its own, then only collects the key instead of deriving it on the frame
// that commits (DeriveAhead and CollectKey, as the page's pre-script gives them with the browser's
// own). One job at a time, through one shared buffer that both sides wait on: word 0 is
// the state (0 idle, 1 a job posted, 2 its key written, 3 it failed), words 1 to 4 the sizes and
// the count, then the password, the salt and the key, each in its own slot.
(function () {
  var threads;
  try {
    threads = require('worker_threads');
  } catch (e) {
    return;
  }
  var kSlot = 256, kPassword = 32, kSalt = kPassword + kSlot, kKey = kSalt + kSlot;
  var shared = new SharedArrayBuffer(kKey + kSlot);
  var state = new Int32Array(shared, 0, 5);
  var bytes = new Uint8Array(shared);
  try {
    new threads.Worker(
        "const shared = require('worker_threads').workerData, state = new Int32Array(shared, 0, 5);" +
        "const bytes = new Uint8Array(shared), crypto = require('crypto');" +
        'for (;;) {' +
        '  while (Atomics.load(state, 0) !== 1) Atomics.wait(state, 0, Atomics.load(state, 0));' +
        '  let done = 3;' +
        '  try {' +
        '    const key = crypto.pbkdf2Sync(bytes.slice(' + kPassword + ', ' + kPassword + ' + state[1]),' +
        '        bytes.slice(' + kSalt + ', ' + kSalt + ' + state[2]), state[3], state[4], "sha256");' +
        '    bytes.set(key, ' + kKey + '); key.fill(0); done = 2;' +
        '  } catch (e) {}' +
        '  bytes.fill(0, ' + kPassword + ', ' + kKey + ');' +
        '  Atomics.store(state, 0, done); Atomics.notify(state, 0);' +
        '}',
        {eval: true, workerData: shared}).unref();  // never keeps the run alive
  } catch (e) {
    return;
  }
  var job = null;  // the posted job's inputs, to know the key asked for by
  var same = function (a, b) {
    return a.length === b.length && a.every(function (v, i) { return v === b[i]; });
  };
  // Posts a job; false when one is still out or the inputs do not fit (derived when asked then).
  Module.blazeDeriveAhead = function (password, salt, iterations, keySize) {
    if (job || Atomics.load(state, 0) !== 0 || password.length > kSlot || salt.length > kSlot || keySize > kSlot)
      return false;
    bytes.set(password, kPassword);
    bytes.set(salt, kSalt);
    state[1] = password.length;
    state[2] = salt.length;
    state[3] = iterations;
    state[4] = keySize;
    job = {password: password, salt: salt, iterations: iterations, keySize: keySize};
    Atomics.store(state, 0, 1);
    Atomics.notify(state, 0);
    return true;
  };
  // The posted job's key when these are its inputs, waiting for the worker if it is not done; null
  // when they are not, or the worker failed or does not answer.
  Module.blazeCollectKey = function (password, salt, iterations, keySize) {
    if (!job || job.iterations !== iterations || job.keySize !== keySize || !same(job.salt, salt) ||
        !same(job.password, password))
      return null;
    job.password.fill(0);
    job = null;
    // Far longer than the derivation takes on any machine; past it, the worker is not used again.
    if (Atomics.wait(state, 0, 1, 10000) === 'timed-out') {
      Module.blazeDeriveAhead = function () { return false; };
      return null;
    }
    var key = Atomics.load(state, 0) === 2 ? bytes.slice(kKey, kKey + keySize) : null;
    bytes.fill(0, kKey, kKey + keySize);
    Atomics.store(state, 0, 0);
    return key;
  };
})();
