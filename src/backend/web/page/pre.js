// The game's side of the page, put in front of schildwacht.js: its arguments, its storage and
// the flag the page holds it with. index.html does the rest (canvas, progress, hint, audio).
Module.arguments = Module.arguments || ['--assets', '/assets'];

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
