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
