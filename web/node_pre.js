// Runs before the node build's game. The game reads its settings from the environment (the asset
// folder, HOME and XDG_DATA_HOME for the default save folder, BLAZE_TRACE), so the process's
// environment is handed on. The assets are the copy beside this script unless BLAZE_ASSETS says
// otherwise: the runtime's own look beside the executable sees the virtual root in a wasm build.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  for (var name in process.env) ENV[name] = process.env[name];
  if (!ENV.BLAZE_ASSETS) ENV.BLAZE_ASSETS = require('path').join(__dirname, 'assets');
});
