// The game's side of the page, put in front of schildwacht.js: its arguments, its storage and
// the flag the page holds it with. index.html does the rest (canvas, progress, hint, audio).
// The page's address may give a few of the game's options, for the browser test and for trying
// things in a desktop browser: index.html?scene=4 starts level 4, ?autopilot lets the bot play
// by touch, ?difficulty=2. Other parameters (a shared link's) are left alone.
Module.arguments = Module.arguments || ['--assets', '/assets'].concat((function () {
  var out = [];
  if (typeof location === 'undefined' || typeof URLSearchParams === 'undefined') return out;
  new URLSearchParams(location.search).forEach(function (value, name) {
    if (['scene', 'difficulty', 'autopilot'].indexOf(name) < 0) return;
    out.push('--' + name);
    if (value !== '') out.push(value);
  });
  return out;
})());

Module.schildwacht = Module.schildwacht || {};
(function (game) {
  // HOME of the page's file system: the game keeps its data (.local/share/schildwacht) and
  // its cache (.cache/schildwacht) under it, so one IndexedDB store holds both.
  var home = '/home/web_user';
  var syncing = false, again = false;
  game.held = game.held || false;
  game.storage = true;

  function refused(why) {
    if (!game.storage) return;
    game.storage = false;
    console.warn('Saves are kept only until this page is closed: the browser refuses storage (' + why + ')');
    if (game.onStorageRefused) game.onStorageRefused();
  }

  // Called after every crash-safe write of the game: the files as they are now go to
  // IndexedDB in one transaction, so a tab closed meanwhile keeps the previous save whole.
  game.persist = function () {
    if (!game.storage) return;
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) { refused(err && err.message || err); return; }
      if (again) { again = false; game.persist(); }
    });
  };

  // Script actions for the game's next frame, as the headless runner's scripts write them
  // ({set: 'Player.position', value: [30, 16.5]}, {click: 'PlayerUI/PauseButton'}): for the
  // browser test and for trying things at the console.
  game.asked = [];
  game.act = function (action) { game.asked.push(Object.assign({at: 0}, action)); };

  // The controls on screen now, by path: {x, y, w, h} in the page's CSS pixels and the label.
  game.controls = function () {
    var controls = JSON.parse(UTF8ToString(Module['_schildwacht_controls']()));
    var canvas = Module.canvas, box = canvas.getBoundingClientRect();
    var kx = box.width / (canvas.width || 1), ky = box.height / (canvas.height || 1);
    Object.keys(controls).forEach(function (path) {
      var c = controls[path];
      c.x = box.left + c.x * kx; c.y = box.top + c.y * ky; c.w *= kx; c.h *= ky;
    });
    return controls;
  };

  Module.preRun = [].concat(Module.preRun || [], function () {
    try {
      if (typeof indexedDB === 'undefined' || !indexedDB) throw new Error('no IndexedDB');
      FS.mount(IDBFS, {}, home);
    } catch (e) {
      refused(e.message || e);
      return;
    }
    // What the last visit stored, before main and so before the first scene.
    addRunDependency('schildwacht-saves');
    FS.syncfs(true, function (err) {
      if (err) refused(err && err.message || err);
      removeRunDependency('schildwacht-saves');
    });
  });
})(Module.schildwacht);
