// The browser edition's page: starts the game (emscripten's varnholt.js),
// one tab at a time; keeps F11 and
// Alt+Enter for the Fullscreen API; hands the input method's text to the
// game; turns touches into the mouse events SDL reads; and says in one line
// what went wrong. web/README.md lists what passes between page and game.
'use strict';

(function () {
  const WIDTH = 950, HEIGHT = 600;          // the game's picture
  const WATCH_FOLDER = '/watch';
  const LOCK_NAME = 'varnholt';             // one tab plays at a time
  // The weapon bar: its three boxes span x 0..789 on rows 550..599.
  const BAR_TOP = 550, BAR_RIGHT = 790;
  const SWIPE_STEP = 100;                   // picture pixels along the bar for one weapon
  const WHEEL_DELTA = 100;                  // pixels: one wheel step to SDL

  const canvas = document.getElementById('canvas');
  const frame = document.getElementById('frame');
  const ime = document.getElementById('ime');
  const status = document.getElementById('status');
  const again = document.getElementById('again');

  let failed = false;

  // One line on the page; the first failure stays, later ones go to the console.
  function fail(line) {
    console.error('varnholt: ' + line);
    if (failed) return;
    failed = true;
    status.textContent = line;
    status.hidden = false;
  }

  function watchedRun() {
    if (!location.hash) return null;
    const found = /^#watch=([0-9a-f]{64})$/.exec(location.hash);
    return found ? found[1] : '';
  }

  // What emscripten's output puts on Module (EXPORTED_RUNTIME_METHODS) or,
  // not modularized, at the top level of its script.
  function runtime(name) {
    if (window.Module && Module[name]) return Module[name];
    return window[name];
  }

  // ------------------------------------------------------------ text
  // The input method writes into the page's own field, laid over the game's
  // name field; its composition and its committed text go to the game's
  // exported functions. Plain typing reaches SDL through its own keypress.
  let keypressSeen = false;

  function callGame(name, types, values) {
    const ccall = runtime('ccall');
    if (!ccall) return;
    try {
      ccall(name, null, types, values);
    } catch (error) {
      console.error('varnholt: ' + name + ': ' + error);
    }
  }

  function characters(text) { return Array.from(text).length; }

  function sendComposition() {
    const value = ime.value;
    const cursor = ime.selectionStart === null ? value.length : ime.selectionStart;
    callGame('web_text_editing', ['string', 'number'], [value, characters(value.slice(0, cursor))]);
  }

  function placeField(x, y, w, h) {
    const box = canvas.getBoundingClientRect(), outer = frame.getBoundingClientRect();
    const scale = box.width / WIDTH;
    ime.style.left = (box.left - outer.left + x * scale) + 'px';
    ime.style.top = (box.top - outer.top + y * scale) + 'px';
    ime.style.width = Math.max(1, w * scale) + 'px';
    ime.style.height = Math.max(1, h * scale) + 'px';
    ime.style.fontSize = Math.max(1, h * scale * 0.8) + 'px';
  }

  function textField(active, x, y, w, h) {
    ime.value = '';
    if (active) {
      placeField(x, y, w, h);
      ime.hidden = false;
      ime.focus({ preventScroll: true });
    } else {
      ime.blur();
      ime.hidden = true;
    }
  }

  ime.addEventListener('input', function (event) {
    if (event.isComposing) return sendComposition();
    // Typed with no keypress (a phone's keyboard sends none): SDL saw
    // nothing, so the text goes to the game from here.
    if (!keypressSeen && event.data) callGame('web_text_input', ['string'], [event.data]);
    keypressSeen = false;
    ime.value = '';
  });
  ime.addEventListener('compositionend', function (event) {
    callGame('web_text_editing', ['string', 'number'], ['', 0]);
    if (event.data) callGame('web_text_input', ['string'], [event.data]);
    ime.value = '';
  });

  // ------------------------------------------------------------ keys
  function fullscreen() { return document.fullscreenElement || document.webkitFullscreenElement; }

  function toggleFullscreen() {
    if (fullscreen()) {
      (document.exitFullscreen || document.webkitExitFullscreen).call(document);
      return;
    }
    const request = frame.requestFullscreen || frame.webkitRequestFullscreen;
    if (!request) return;
    Promise.resolve(request.call(frame, { navigationUI: 'hide' })).then(function () {
      // Esc stays the game's (held down, it leaves full screen) where the
      // browser can lock the keyboard.
      if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock(['Escape']).catch(function () {});
    }).catch(function (error) { console.error('varnholt: full screen: ' + error); });
  }

  // Caught before SDL's own handlers (which listen on the window's bubbling
  // side) and kept from them.
  window.addEventListener('keydown', function (event) {
    resumeSound();
    if (event.key === 'F11' || (event.key === 'Enter' && event.altKey)) {
      event.preventDefault();
      event.stopImmediatePropagation();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    // The input method's own keys (Backspace, Enter, arrows inside the
    // composition) edit the composition, not the name.
    if (event.isComposing || event.keyCode === 229) { event.stopImmediatePropagation(); }
  }, true);
  window.addEventListener('keyup', function (event) {
    if (event.key === 'F11' || (event.key === 'Enter' && event.altKey) || event.isComposing) {
      event.stopImmediatePropagation();
    }
  }, true);
  window.addEventListener('keypress', function () { keypressSeen = true; }, true);
  document.addEventListener('fullscreenchange', function () {
    if (!fullscreen() && navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
  });

  // ------------------------------------------------------------ sound
  // Browsers start sound only after a click or a key.
  function resumeSound() {
    const sdl = window.Module && Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state === 'suspended') sdl.audioContext.resume();
  }
  window.addEventListener('pointerdown', resumeSound, true);
  window.addEventListener('touchend', resumeSound, true);

  // ------------------------------------------------------------ touch
  // Touches become the mouse events SDL reads from the canvas: SDL never sees
  // the touches (stopped on the way down) nor the browser's emulated mouse
  // events (prevented).
  const touch = { fingers: new Map(), mode: 'none', barFrom: 0, barMoved: false, last: null };

  function pictureX(t) {
    const box = canvas.getBoundingClientRect();
    return (t.clientX - box.left) * WIDTH / box.width;
  }

  function pictureY(t) {
    const box = canvas.getBoundingClientRect();
    return (t.clientY - box.top) * HEIGHT / box.height;
  }

  function inWeaponBar(t) {
    const x = pictureX(t), y = pictureY(t);
    return x >= 0 && x < BAR_RIGHT && y >= BAR_TOP && y < HEIGHT;
  }

  function mouse(type, t, button) {
    const pressed = { 0: 1, 2: 2 }[button] || 0;
    canvas.dispatchEvent(new MouseEvent(type, {
      bubbles: true, cancelable: true, view: window,
      clientX: t.clientX, clientY: t.clientY, screenX: t.screenX, screenY: t.screenY,
      button: button || 0, buttons: type === 'mouseup' ? 0 : pressed,
    }));
  }

  function wheel(t, deltaY) {
    canvas.dispatchEvent(new WheelEvent('wheel', {
      bubbles: true, cancelable: true, view: window,
      clientX: t.clientX, clientY: t.clientY, deltaY: deltaY, deltaMode: 0,
    }));
  }

  function touchStart(event) {
    for (const t of event.changedTouches) touch.fingers.set(t.identifier, t);
    const t = event.changedTouches[0];
    if (touch.fingers.size === 1) {
      if (inWeaponBar(t)) {
        touch.mode = 'bar';
        touch.barFrom = pictureX(t);
        touch.barMoved = false;
      } else {
        // A tap fires where it lands.
        touch.mode = 'fire';
        mouse('mousemove', t);
        mouse('mousedown', t, 0);
      }
      touch.last = t;
    } else if (touch.mode !== 'reload') {
      // A second finger: reload (the right button) until every finger lifts.
      if (touch.mode === 'fire') mouse('mouseup', touch.last, 0);
      touch.mode = 'reload';
      mouse('mousedown', touch.last, 2);
    }
  }

  function touchMove(event) {
    for (const t of event.changedTouches) {
      if (!touch.fingers.has(t.identifier)) continue;
      touch.fingers.set(t.identifier, t);
      if (touch.mode === 'fire') {
        mouse('mousemove', t);  // the crosshair follows the finger
        touch.last = t;
      } else if (touch.mode === 'bar') {
        // Right along the bar: the next weapon (the wheel turned up).
        const x = pictureX(t);
        while (x - touch.barFrom >= SWIPE_STEP) { wheel(t, -WHEEL_DELTA); touch.barFrom += SWIPE_STEP; touch.barMoved = true; }
        while (touch.barFrom - x >= SWIPE_STEP) { wheel(t, WHEEL_DELTA); touch.barFrom -= SWIPE_STEP; touch.barMoved = true; }
        touch.last = t;
      }
    }
  }

  function touchEnd(event) {
    for (const t of event.changedTouches) {
      if (touch.fingers.delete(t.identifier) && touch.mode !== 'reload') touch.last = t;
    }
    if (touch.fingers.size > 0) return;
    if (touch.mode === 'fire') {
      mouse('mouseup', touch.last, 0);
    } else if (touch.mode === 'reload') {
      mouse('mouseup', touch.last, 2);
    } else if (touch.mode === 'bar' && !touch.barMoved) {
      // A tap on the bar that did not swipe is a click there.
      mouse('mousemove', touch.last);
      mouse('mousedown', touch.last, 0);
      mouse('mouseup', touch.last, 0);
    }
    touch.mode = 'none';
  }

  function onTouch(handler) {
    return function (event) {
      if (event.target !== canvas) return;
      event.preventDefault();
      event.stopPropagation();
      resumeSound();
      handler(event);
    };
  }
  window.addEventListener('touchstart', onTouch(touchStart), { capture: true, passive: false });
  window.addEventListener('touchmove', onTouch(touchMove), { capture: true, passive: false });
  window.addEventListener('touchend', onTouch(touchEnd), { capture: true, passive: false });
  window.addEventListener('touchcancel', onTouch(touchEnd), { capture: true, passive: false });
  canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); });

  // ------------------------------------------------------------ the end
  function ended() {
    if (!again.hidden) return;
    again.hidden = false;
    again.focus();
  }

  // The game's end as the page sees it: SDL closes the window, which leaves
  // the canvas without a size. (emscripten calls onExit only when main
  // returns without ever having slept, which the game's frame loop does.)
  function watchForTheEnd() {
    let drawn = false;
    const timer = setInterval(function () {
      if (canvas.width > 0) { drawn = true; return; }
      if (!drawn) return;
      clearInterval(timer);
      ended();
    }, 250);
  }
  again.addEventListener('click', function () {
    // A watched run ends in play: the page again, without #watch.
    if (location.hash) history.replaceState(null, '', location.pathname + location.search);
    location.reload();
  });

  // ------------------------------------------------------------ start
  function start(watch, replay) {
    const args = watch ? ['--replay', WATCH_FOLDER + '/' + watch + '.replay'] : [];
    window.Module = {
      canvas: canvas,
      arguments: args,
      noExitRuntime: false,
      // The saved folders are the game's own (web/storage.js mounts them);
      // the page only lays the watched run where --replay finds it.
      preRun: [function () {
        if (!replay) return;
        const FS = runtime('FS');
        FS.mkdir(WATCH_FOLDER);
        FS.writeFile(args[1], replay);
      }],
      varnholtTextField: textField,
      varnholtEnded: ended,
      onExit: ended,
      onAbort: function (what) { fail('Varnholt が止まりました: ' + what); },
      print: function (text) { console.log(text); },
      printErr: function (text) { console.error(text); },
      locateFile: function (name) { return name; },
    };
    watchForTheEnd();
    const script = document.createElement('script');
    script.src = 'varnholt.js';
    script.onerror = function () { fail('ゲームを読み込めません (varnholt.js)'); };
    document.body.appendChild(script);
  }

  function begin() {
    if (typeof WebAssembly !== 'object') return fail('このブラウザーは WebAssembly を動かせません');
    const watch = watchedRun();
    if (watch === '') return fail('見るリプレイの ID が正しくありません (#watch= に 64 桁の16進数)');
    if (watch) {
      return fetch('/replays/' + watch + '.replay').then(function (answer) {
        if (!answer.ok) throw new Error(answer.status === 404 ? 'そのリプレイはありません' : 'HTTP ' + answer.status);
        return answer.arrayBuffer();
      }).then(function (bytes) {
        start(watch, new Uint8Array(bytes));
      }).catch(function (error) { fail('リプレイを読めません: ' + error.message); });
    }
    // One tab plays: the lock is held as long as this page lives.
    if (!navigator.locks) return start(null, null);
    navigator.locks.request(LOCK_NAME, { ifAvailable: true }, function (lock) {
      if (!lock) {
        fail('Varnholt は別のタブで遊ばれています: 一度に遊べるのは一つのタブだけです');
        return undefined;
      }
      start(null, null);
      return new Promise(function () {});
    });
  }

  // What the game saved last is written out before the page goes.
  window.addEventListener('pagehide', function () {
    const storage = window.Module && Module.varnholtStorage;
    if (storage) storage.save();
  });
  window.addEventListener('error', function (event) { fail('Varnholt が止まりました: ' + event.message); });
  window.addEventListener('unhandledrejection', function (event) {
    fail('Varnholt が止まりました: ' + (event.reason && event.reason.message || event.reason));
  });
  begin();
})();
