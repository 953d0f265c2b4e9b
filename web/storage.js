// The browser edition's folders, before the game starts (linked in front of
// varnholt.js). What the Linux launcher does for the desktop game happens
// here: the game's folder is /varnholt, where the preloaded shipped files lie
// (img/, sound/, fonts/, shipped/default-ranking.txt), and the first start
// copies the shipped ranking in. Only the saved folders live in the
// browser's storage (IndexedDB), each mounted on its own, so that no shipped
// file is ever copied there:
//   /varnholt/ranking                      the ranking
//   /varnholt/replays                      the replays, the outbox among them
//   /home/web_user/.config/varnholt        the settings
//   /home/web_user/.local/share/varnholt   the player's key
// The game asks for a copy to IndexedDB after each safe save
// (storage_web.cpp); a copy asked for while one runs follows it.
var Module = typeof Module !== "undefined" ? Module : {};
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var saved = ["/varnholt/ranking", "/varnholt/replays", "/home/web_user/.config/varnholt",
    "/home/web_user/.local/share/varnholt"];
  saved.forEach(function (folder) {
    var path = "";
    folder.split("/").slice(1).forEach(function (part) {
      path += "/" + part;
      try { FS.mkdir(path); } catch (e) { /* there already */ }
    });
    FS.mount(IDBFS, {}, folder);
  });
  var storage = { running: false, again: false, failed: false };
  storage.save = function () {
    if (storage.running) { storage.again = true; return; }
    storage.running = true;
    FS.syncfs(false, function (error) {
      storage.running = false;
      if (error && !storage.failed) {
        storage.failed = true;
        err("Varnholt: the browser's storage refused the saved files (" + error + ")");
      }
      if (storage.again) { storage.again = false; storage.save(); }
    });
  };
  Module.varnholtStorage = storage;
  addRunDependency("varnholt-storage");
  FS.syncfs(true, function (error) {
    if (error) err("Varnholt: the browser's storage could not be read (" + error + ")");
    removeRunDependency("varnholt-storage");
  });
  // Once the shipped files and the saved folders are both in place.
  addOnPreMain(function () {
    FS.chdir("/varnholt");
    if (!FS.analyzePath("/varnholt/ranking/ranking.txt").exists &&
        FS.analyzePath("/varnholt/shipped/default-ranking.txt").exists) {
      FS.writeFile("/varnholt/ranking/ranking.txt", FS.readFile("/varnholt/shipped/default-ranking.txt"));
      storage.save();
    }
  });
});
