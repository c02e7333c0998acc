// The page's side of the browser host: the canvas, keys, mouse, the touch screen's
// keys, full screen, the screen's wake lock, the audio stream and the waits. The
// program's side (web_host.cpp) calls it through Module.hv; the program runs on this
// thread and gives it back at every wait.
Module.hv = (function () {
  'use strict';
  const canvas = document.getElementById('screen');
  // The program's name and messages, from its table (index.html carries them).
  const words = Module.words;
  // Drawn through an offscreen canvas where the browser draws on one in two
  // dimensions: its frames go to the screen without a new frame of the whole page.
  const offscreen = !!canvas.transferControlToOffscreen && typeof OffscreenCanvasRenderingContext2D === 'function';
  const surface = offscreen ? canvas.transferControlToOffscreen() : canvas;
  // The offscreen canvas's context is taken at the hand-over (see handOver): taken
  // now, its first frame would take the main thread while the module starts.
  let context = offscreen ? null : surface.getContext('2d', { alpha: false });
  // An offscreen canvas shows its first picture a frame or two after a page's
  // canvas would. So the first pictures go to a canvas of the page lying over it,
  // which lets the pointer through; once the offscreen canvas has the same picture
  // and has surely shown it, the page's canvas goes (see handOver).
  const first = offscreen ? document.createElement('canvas') : null;
  const firstContext = first ? first.getContext('2d', { alpha: false }) : null;
  if (first) {
    first.style.pointerEvents = 'none';
    first.setAttribute('aria-hidden', 'true');
    canvas.after(first);
  }
  // Where the blits go: the page's canvas, then both, then the offscreen canvas.
  let targets = first ? [firstContext] : [context];
  const queue = [];
  let wake = null;
  let timer = 0;
  let resized = true;
  let ended = false;
  const printed = [];
  // For the bench: how often the program woke and what it drew.
  const counts = { waits: 0, blits: 0, pixels: 0, wakeLocks: 0, inputs: 0, heldKey: '' };

  // "Out of Memory Error" ends its line with CR LF, as DOS did; the page shows no CR.
  Module.print = (text) => {
    const line = text.replace(/\r$/, '');
    printed.push(line);
    console.log(line);
  };
  Module.printErr = (line) => { console.warn(line); };

  // The module as index.html began to compile it while the page loaded. Where that
  // failed (a server that gives it another type than application/wasm) or could not
  // begin, its bytes are fetched and compiled now.
  const compiled = Module.compiled;
  if (compiled !== undefined) {
    Module.instantiateWasm = (imports, receive) => {
      const bytes = () => fetch('horavant.wasm', { credentials: 'same-origin' }).then((r) => {
        if (!r.ok) throw "failed to load wasm binary file at 'horavant.wasm'";
        return r.arrayBuffer();
      });
      Promise.resolve(compiled)
        .then((module) => module || bytes().then((b) => WebAssembly.compile(b)))
        .then((module) => WebAssembly.instantiate(module, imports))
        .then((instance) => receive(instance), (err) => {
          // No fetch at all (no server, or opened as a file) is a page that could not load.
          if (ended) return;
          if (err instanceof TypeError) cannotLoad(err);
          else abort(err);
        });
      return {};
    };
  }

  // The URL's options are the command line's: "?clock&date" runs as "--clock --date".
  // Only "sleep" is the page's own: the screen keeps its own settings in the clock.
  const params = new URLSearchParams(location.search);
  const keepAwake = !(params.has('sleep') && params.get('sleep') === '');
  Module.arguments = [];
  for (const [name, value] of params) {
    if (name !== 'sleep' || value !== '') Module.arguments.push('--' + name + (value ? '=' + value : ''));
  }

  function wakeNow() {
    if (!wake) return;
    const w = wake;
    wake = null;
    clearTimeout(timer);
    w();
  }
  function push(e) {
    if (ended) return;
    counts.inputs++;
    queue.push(e);
    wakeNow();
  }

  // An immediate turn of the event loop, without the clamp that nested timers get.
  const channel = new MessageChannel();
  channel.port1.onmessage = wakeNow;

  // The canvas has at most this many pixels a side, and the browser enlarges it
  // beyond: the program keeps a copy of them, which no window's size may make
  // larger than its memory.
  const maxSide = 8192;
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const want = [canvas.clientWidth * ratio, canvas.clientHeight * ratio];
    const over = Math.max(1, want[0] / maxSide, want[1] / maxSide);
    const w = Math.min(maxSide, Math.max(1, Math.round(want[0] / over)));
    const h = Math.min(maxSide, Math.max(1, Math.round(want[1] / over)));
    if (surface.width !== w || surface.height !== h) {
      surface.width = w;
      surface.height = h;
      // A new size clears a canvas; the program draws all of it again.
      if (first) {
        first.width = w;
        first.height = h;
      }
      resized = true;
      wakeNow();
    }
  }
  new ResizeObserver(fit).observe(canvas);
  window.addEventListener('resize', fit);
  fit();

  function toggleFullScreen() {
    const done = () => {};
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(done);
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(done);
    }
  }
  // ?fullscreen: browsers allow it only in answer to a key or a tap, so at the first.
  let fullAtFirstInput = false;
  function firstInput() {
    if (!fullAtFirstInput) return;
    fullAtFirstInput = false;
    if (!document.fullscreenElement) {
      toggleFullScreen();
      lockLandscape();
    }
  }
  // A phone in full screen turns the picture sideways where the browser lets it.
  function lockLandscape() {
    const done = () => {};
    document.addEventListener('fullscreenchange', function once() {
      document.removeEventListener('fullscreenchange', once);
      if (document.fullscreenElement && screen.orientation && screen.orientation.lock) {
        screen.orientation.lock('landscape').catch(done);
      }
    });
  }

  // The browser keeps its own shortcuts (Ctrl+R, Alt+Left, F5, F12 ...); every other
  // key belongs to the program.
  function browserKey(e) {
    return e.ctrlKey || e.metaKey || e.altKey || e.code === 'F5' || e.code === 'F12';
  }

  document.addEventListener('keydown', (e) => {
    if (help.keydown(e)) return;
    audio.allow();
    if (e.code === 'F11' || (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter'))) {
      e.preventDefault();
      fullAtFirstInput = false;
      if (!e.repeat) toggleFullScreen();
      return;
    }
    firstInput();
    if (ended) return;
    if (!browserKey(e)) e.preventDefault();
    const mods = (e.ctrlKey ? 1 : 0) | (e.altKey ? 2 : 0) | (e.shiftKey ? 4 : 0) | (e.metaKey ? 8 : 0);
    push({ kind: 1, code: e.code, key: e.key, x: 0, y: 0, buttons: 0, mods: mods });
  });

  // The touch screen's keys: shown where the pointer is a finger, or at the first
  // touch. Each gives its key as the keyboard does; the canvas keeps the focus, and
  // the program's mouse does not see the taps.
  const keys = document.getElementById('keys');
  const coarse = window.matchMedia('(pointer: coarse)');
  const showKeys = () => document.documentElement.classList.add('touch');
  if (coarse.matches) showKeys();
  coarse.addEventListener('change', () => { if (coarse.matches) showKeys(); });
  window.addEventListener('touchstart', showKeys, { passive: true });
  for (const kind of ['mousedown', 'mouseup', 'mousemove']) {
    keys.addEventListener(kind, (e) => {
      e.stopPropagation();
      if (kind === 'mousedown') e.preventDefault();
    });
  }
  touchKeyRepeat(keys, (code) => push({ kind: 1, code: code, key: code, x: 0, y: 0, buttons: 0, mods: 0 }), () => {
    audio.allow();
    firstInput();
  });

  // A touch key held gives its key again and again, as a held key does on the
  // desktop: after the X server's default delay, at its default rate. The key goes
  // at the press; what needs a gesture (sound, full screen) waits for the moment the
  // browser counts as one: a finger's lifting, a mouse button's press.
  function touchKeyRepeat(row, press, gesture) {
    const delayMs = 660;
    const everyMs = 40;
    let timer = 0;
    let held = null;
    const release = () => {
      clearTimeout(timer);
      held = null;
      counts.heldKey = '';
    };
    row.addEventListener('pointerdown', (e) => {
      const button = e.target.closest('button[data-code]');
      if (!button || held) return;
      held = button;
      counts.heldKey = button.dataset.code;
      if (e.pointerType === 'mouse') gesture();
      press(button.dataset.code);
      const again = (ms) => {
        timer = setTimeout(() => {
          if (held !== button || ended) return;
          press(button.dataset.code);
          again(everyMs);
        }, ms);
      };
      again(delayMs);
    });
    row.addEventListener('pointerup', (e) => {
      if (e.pointerType !== 'mouse' && held) gesture();
      release();
    });
    row.addEventListener('pointercancel', release);
    row.addEventListener('pointerout', (e) => { if (held && e.target === held) release(); });
    window.addEventListener('blur', release);
    // A button pressed otherwise than by a pointer (a screen reader, say) is one press.
    row.addEventListener('click', (e) => {
      const button = e.target.closest('button[data-code]');
      if (button && e.detail === 0 && !held) {
        gesture();
        press(button.dataset.code);
      }
    });
  }

  // The page's help: the keys and the URL options. It opens by its button or by the
  // ? key where the program takes no key (not on the title screen, which any key
  // closes, nor in the clock, which any key restarts); while open, no key reaches
  // the program, and Esc closes it.
  const help = (function () {
    const box = document.getElementById('help');
    // Where any key is the program's: the title waits for one, the clock restarts on one.
    let scene = 'starting';
    let before = null;
    function open() {
      if (!box.hidden) return;
      before = document.activeElement;
      box.hidden = false;
      document.getElementById('help-close').focus();
    }
    function close() {
      box.hidden = true;
      (before && before.isConnected ? before : canvas).focus();
    }
    for (const b of document.querySelectorAll('.help-open')) {
      b.addEventListener('click', (e) => {
        e.stopPropagation();
        open();
      });
    }
    document.getElementById('help-close').addEventListener('click', close);
    for (const kind of ['mousedown', 'mouseup', 'mousemove', 'touchstart', 'pointerdown']) {
      box.addEventListener(kind, (e) => e.stopPropagation());
    }
    return {
      // The help's button, once the first picture is on the screen or the page ended.
      ready() { document.getElementById('help-button').hidden = false; },
      // What the program shows, as it tells it.
      shown(now) { scene = now; },
      // True when the key was the help's own.
      keydown(e) {
        if (!box.hidden) {
          if (e.key === 'Escape') {
            e.preventDefault();
            close();
          }
          return true;
        }
        if (e.key === '?' && !e.ctrlKey && !e.altKey && !e.metaKey && !['starting', 'title', 'clock'].includes(scene) && !ended) {
          e.preventDefault();
          open();
          return true;
        }
        return false;
      },
    };
  })();

  let buttons = 0;
  function mouse(e, kind) {
    const r = canvas.getBoundingClientRect();
    if (r.width <= 0 || r.height <= 0) return;
    // Only the left and right buttons count; e.buttons has them as bits 1 and 2.
    if (kind === 'move') {
      if (e.buttons !== undefined) buttons = e.buttons & 3;
    } else {
      const bit = e.button === 0 ? 1 : e.button === 2 ? 2 : 0;
      if (bit === 0) return;
      buttons = kind === 'down' ? buttons | bit : buttons & ~bit;
    }
    const x = Math.floor((e.clientX - r.left) * surface.width / r.width);
    const y = Math.floor((e.clientY - r.top) * surface.height / r.height);
    push({ kind: 2, code: '', key: '', x: x, y: y, buttons: buttons, mods: 0 });
  }
  canvas.addEventListener('mousedown', (e) => { audio.allow(); firstInput(); e.preventDefault(); mouse(e, 'down'); });
  window.addEventListener('mouseup', (e) => mouse(e, 'up'));
  window.addEventListener('mousemove', (e) => mouse(e, 'move'));
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  canvas.addEventListener('dblclick', (e) => { e.preventDefault(); toggleFullScreen(); });
  window.addEventListener('blur', () => { buttons = 0; });

  // The speaker: one stream, rendered by the program's square wave when the
  // browser asks for samples. Browsers start audio only after a key or a click.
  // An AudioWorklet plays it where there is one: its thread asks the page for
  // blocks, the program renders them here (as a script processor's callback did).
  const worklet = `
    class HvSpeaker extends AudioWorkletProcessor {
      constructor() {
        super();
        this.blocks = [];
        this.at = 0;
        this.queued = 0;
        this.asked = 0;
        this.port.onmessage = (e) => {
          this.blocks.push(e.data);
          this.queued += e.data.length;
          this.asked -= e.data.length;
        };
      }
      process(inputs, outputs) {
        const out = outputs[0][0];
        let i = 0;
        while (i < out.length && this.blocks.length) {
          const b = this.blocks[0];
          const n = Math.min(out.length - i, b.length - this.at);
          out.set(b.subarray(this.at, this.at + n), i);
          i += n;
          this.at += n;
          this.queued -= n;
          if (this.at === b.length) {
            this.blocks.shift();
            this.at = 0;
          }
        }
        out.fill(0, i);
        // At most 2048 frames ahead (46 ms at 44.1 kHz), within the program's latency,
        // in blocks as large as the script processor's, so the page wakes as often.
        // Each ask says where its block will play, on the context's frames.
        while (this.queued + this.asked < 1024) {
          this.port.postMessage([1024, currentFrame + out.length + this.queued + this.asked]);
          this.asked += 1024;
        }
        return true;
      }
    }
    registerProcessor('hv-speaker', HvSpeaker);`;
  const audio = {
    ctx: null,
    node: null,
    wanted: false,
    // The program has a sound to give, or the URL turned one on.
    asked: params.has('tick') || params.has('chime'),
    allow() {
      if (!this.ctx) {
        const Ctx = window.AudioContext || window.webkitAudioContext;
        if (!Ctx) return;
        try {
          this.ctx = new Ctx();
        } catch (err) {
          return;
        }
        this.ctx.addEventListener('statechange', soundHint);
        if (this.ctx.audioWorklet && typeof AudioWorkletNode === 'function' && location.protocol !== 'file:') {
          const url = URL.createObjectURL(new Blob([worklet], { type: 'text/javascript' }));
          this.ctx.audioWorklet.addModule(url).then(() => this.playBy('worklet'), () => this.playBy('script'));
        } else {
          this.playBy('script');
        }
        if (!this.wanted) this.ctx.suspend();
        soundHint();
      }
      if (this.wanted && this.ctx.state !== 'running') this.ctx.resume();
    },
    playBy(kind) {
      if (kind === 'worklet') {
        this.node = new AudioWorkletNode(this.ctx, 'hv-speaker', { numberOfInputs: 0, outputChannelCount: [1] });
        const port = this.node.port;
        port.onmessage = (e) => {
          const n = e.data[0];
          const ptr = this.fill(n, e.data[1] / this.ctx.sampleRate) >> 2;
          const block = HEAPF32.slice(ptr, ptr + n);
          port.postMessage(block, [block.buffer]);
        };
      } else {
        this.node = this.ctx.createScriptProcessor(1024, 0, 1);
        this.node.onaudioprocess = (ev) => {
          const out = ev.outputBuffer.getChannelData(0);
          const ptr = this.fill(out.length, ev.playbackTime) >> 2;
          out.set(HEAPF32.subarray(ptr, ptr + out.length));
        };
      }
      this.kind = kind;
      this.node.connect(this.ctx.destination);
    },
    // The program's next n samples, which play at the context's time playsAt; kept
    // for the bench, which tells each tone's delay from its switch to its sound.
    filled: 0,
    fills: [],
    fill(n, playsAt) {
      this.fills.push({ frame: this.filled, at: playsAt });
      if (this.fills.length > 64) this.fills.shift();
      this.filled += n;
      return Module._hv_web_fill(n);
    },
    // Where the stream's frame sounds, in performance.now() milliseconds.
    soundsAt(frame) {
      const f = this.fills.filter((x) => x.frame <= frame).pop();
      if (!f || !this.ctx.getOutputTimestamp) return null;
      const ts = this.ctx.getOutputTimestamp();
      return ts.performanceTime + (f.at + (frame - f.frame) / this.ctx.sampleRate - ts.contextTime) * 1000;
    },
    // The stream's sample rate, or 0 while the page may not sound yet.
    open() {
      this.wanted = true;
      // Each opening is a new stream, its frames counted from its first fill.
      this.filled = 0;
      this.fills = [];
      if (!this.ctx) {
        this.asked = true;
        soundHint();
        return 0;
      }
      if (this.ctx.state !== 'running') this.ctx.resume();
      return this.ctx.sampleRate;
    },
    close() {
      this.wanted = false;
      if (this.ctx && this.ctx.state === 'running') this.ctx.suspend();
    },
  };

  // Until a click or a tap has let the page sound, a line beside the picture says
  // so where a sound is wanted; its click turns the sound on and reaches nothing else.
  const hint = document.getElementById('sound-hint');
  function soundHint() {
    const show = audio.asked && !audio.ctx && !ended;
    if (hint.hidden === show) hint.hidden = !show;
  }
  hint.addEventListener('click', (e) => {
    e.stopPropagation();
    audio.allow();
    // Running once in answer to the click, the stream may run again whenever asked.
    if (audio.ctx && audio.ctx.state !== 'running') {
      audio.ctx.resume().then(() => { if (!audio.wanted) audio.ctx.suspend(); }, () => {});
    }
    canvas.focus();
  });
  for (const kind of ['mousedown', 'mouseup', 'mousemove', 'touchstart']) {
    document.getElementById('lines').addEventListener(kind, (e) => e.stopPropagation());
  }
  soundHint();

  // The running clock keeps the screen on while the page is visible; the browser lets
  // the lock go when the page is hidden, so it is taken again when it shows.
  let clockShows = false;
  let lock = null;
  let locking = false;
  let refused = false;
  function holdScreen() {
    const want = keepAwake && clockShows && !ended && document.visibilityState === 'visible';
    if (want && !lock && !locking && navigator.wakeLock) {
      locking = true;
      counts.wakeLocks++;
      navigator.wakeLock.request('screen').then((sentinel) => {
        locking = false;
        lock = sentinel;
        sentinel.addEventListener('release', () => { if (lock === sentinel) lock = null; });
        holdScreen();
      }, (err) => {
        locking = false;
        if (!refused) console.info(words.name + ': the screen may go dark under the clock (' + err.message + ')');
        refused = true;
      });
    } else if (!want && lock) {
      const held = lock;
      lock = null;
      held.release().catch(() => {});
    }
  }
  document.addEventListener('visibilitychange', holdScreen);

  const tones = [];
  function stop(line) {
    ended = true;
    help.ready();
    holdScreen();
    queue.length = 0;
    document.getElementById('ended-text').textContent = line;
    document.getElementById('ended').hidden = false;
    describe(line, '');
    document.getElementById('again').focus();
    canvas.style.cursor = 'default';
    audio.close();
    soundHint();
  }
  // The module could not load or stopped in a way the program does not know.
  Module.onAbort = (what) => stop(words.failed + what);
  // Opened as a file, the browser refuses to fetch the module: it needs a web server.
  const cannotLoad = (why) => stop(words.cannotLoad + ' (' + why + '). ' + words.needsServer);
  window.addEventListener('unhandledrejection', (e) => { if (!placed && !ended) cannotLoad(e.reason); });
  if (location.protocol === 'file:') setTimeout(() => cannotLoad(words.asFile), 0);

  let placed = null;
  let palette = null;

  // The text alternative: the canvas is an image labelled with what it shows; in the
  // clock a polite live region outside the picture says the time once a minute.
  const said = document.getElementById('said');
  function describe(label, time) {
    canvas.setAttribute('aria-label', label);
    if (said.textContent !== time) said.textContent = time;
  }

  // The program's pixels, whole, as the last blit gave them.
  let drawn = null;
  function frames(n, then) { requestAnimationFrame(() => (n > 1 ? frames(n - 1, then) : then())); }
  // Two frames after the first picture (the page's canvas has shown it), the
  // offscreen canvas takes the whole picture and, as the page's canvas, every blit
  // after it. Three frames and a fifth of a second later it has surely shown it
  // too, and the page's canvas goes. A hidden page has no frames: it waits.
  function handOver() {
    frames(2, function take() {
      // Not while a new size waits for the program to draw it.
      if (resized || drawn.w !== surface.width || drawn.h !== surface.height) {
        requestAnimationFrame(take);
        return;
      }
      const all = new Uint8ClampedArray(HEAPU8.buffer, drawn.ptr, 4 * drawn.w * drawn.h);
      context = surface.getContext('2d', { alpha: false });
      context.putImageData(new ImageData(all, drawn.w, drawn.h), 0, 0);
      targets = [firstContext, context];
      const since = performance.now();
      frames(3, function gone() {
        if (performance.now() - since < 200) {
          requestAnimationFrame(gone);
          return;
        }
        targets = [context];
        first.remove();
      });
    });
  }

  function screenRgb(sample) {
    if (!placed) return null;
    const sw = placed.sw;
    const sh = placed.sh;
    const rgb = new Uint8Array(sw * sh * 3);
    for (let y = 0, i = 0; y < sh; ++y) {
      for (let x = 0; x < sw; ++x, i += 3) sample(x, y, rgb, i);
    }
    let s = '';
    for (let i = 0; i < rgb.length; i += 0x8000) s += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
    return { width: sw, height: sh, rgb: btoa(s) };
  }

  return {
    // -- for the program's side
    wait(ms) {
      counts.waits++;
      return new Promise((resolve) => {
        if (queue.length || resized) {
          resolve();
          return;
        }
        wake = resolve;
        if (ms === 0) {
          channel.port2.postMessage(0);
        } else if (ms > 0) {
          timer = setTimeout(wakeNow, Math.ceil(ms));
        }
      });
    },
    next() { return queue.shift(); },
    takeResize() {
      const r = resized;
      resized = false;
      return r;
    },
    size() { return [surface.width, surface.height]; },
    blit(ptr, w, h, x, y, rw, rh) {
      if (!counts.blits) counts.firstFrameMs = performance.now();
      counts.blits++;
      counts.pixels += rw * rh;
      // The rows of the changed rectangle, read in place; only the rectangle reaches
      // the canvas, since the browser would otherwise take in all of them.
      const rows = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, ptr + 4 * y * w, 4 * w * rh), w, rh);
      for (const c of targets) c.putImageData(rows, 0, y, x, 0, rw, rh);
      drawn = { ptr: ptr, w: w, h: h };
      if (counts.blits === 1) {
        // Once the picture is on the screen: its text laid out in the first
        // picture's frame would hold that frame back.
        frames(2, help.ready);
        if (first) handOver();
      }
    },
    pointer(shown) { canvas.style.cursor = shown ? 'default' : 'none'; },
    fullScreenAtFirstInput() { fullAtFirstInput = true; },
    placed(x, y, w, h, sw, sh, shownPtr, palettePtr) {
      placed = { x: x, y: y, w: w, h: h, sw: sw, sh: sh, shownPtr: shownPtr };
      palette = HEAPU8.slice(palettePtr, palettePtr + 48);
      holdScreen();
    },
    // What the program shows: the clock keeps the screen awake; the canvas's label
    // and the spoken time follow it.
    showing(scene, label, time) {
      help.shown(scene);
      if ((scene === 'clock') !== clockShows) {
        clockShows = scene === 'clock';
        holdScreen();
      }
      describe(label, time);
    },
    audio: audio,
    tone(t) {
      // Reported from within the fill that placed its end, while that fill is known.
      if (audio.ctx) t.soundMs = audio.soundsAt(t.onFrame);
      tones.push(t);
      if (tones.length > 200) tones.shift();
    },
    ended(code) {
      // A run-time error has printed its line; "Programmende" prints nothing.
      const line = printed.length ? printed[printed.length - 1] : '';
      stop(code === 0 || !line ? words.ended : line);
    },

    // -- for tests: the screen as the program last showed it, and as the canvas
    // shows it at the centre of each screen pixel; RGB, base64.
    debug: {
      state() {
        const r = canvas.getBoundingClientRect();
        return { ended: ended, width: placed ? placed.sw : 0, height: placed ? placed.sh : 0, placed: placed,
                 ratio: r.width > 0 ? surface.width / r.width : 1,
                 cursor: canvas.style.cursor, printed: printed.slice(), wakeLock: !!lock && !lock.released,
                 memory: typeof HEAPU8 === 'undefined' ? 0 : HEAPU8.length };
      },
      // Tones as the stream sounded them: where they began and ended in its samples,
      // and when the program switched them (performance.now() milliseconds).
      tones() { return tones.slice(); },
      counts() { return Object.assign({}, counts); },
      // All of the canvas's pixels (the page's own canvas, or the offscreen one it shows).
      image() { return targets[0].getImageData(0, 0, surface.width, surface.height); },
      audio() { return audio.ctx ? audio.ctx.state : 'none'; },
      // How the stream is played: 'worklet', 'script', or none yet.
      audioKind() { return audio.kind || 'none'; },
      screen() {
        return screenRgb((x, y, rgb, i) => {
          const c = HEAPU8[placed.shownPtr + y * placed.sw + x] & 15;
          rgb[i] = palette[3 * c];
          rgb[i + 1] = palette[3 * c + 1];
          rgb[i + 2] = palette[3 * c + 2];
        });
      },
      canvas() {
        if (!placed) return null;
        const all = this.image().data;
        const p = placed;
        return screenRgb((x, y, rgb, i) => {
          const cx = p.x + Math.floor((2 * x + 1) * p.w / (2 * p.sw));
          const cy = p.y + Math.floor((2 * y + 1) * p.h / (2 * p.sh));
          const j = 4 * (cy * surface.width + cx);
          rgb[i] = all[j];
          rgb[i + 1] = all[j + 1];
          rgb[i + 2] = all[j + 2];
        });
      },
    },
  };
})();
