// The page's side of the browser host: the canvas, keys, mouse, full screen, the
// audio stream and the waits. The program's side (web_host.cpp) calls it through
// Module.hv; the program runs on this thread and gives it back at every wait.
Module.hv = (function () {
  'use strict';
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const queue = [];
  let wake = null;
  let timer = 0;
  let resized = true;
  let ended = false;
  const printed = [];
  // For the bench: how often the program woke and what it drew.
  const counts = { waits: 0, blits: 0, pixels: 0 };

  Module.print = (line) => { printed.push(line); console.log(line); };
  Module.printErr = (line) => { console.warn(line); };

  function wakeNow() {
    if (!wake) return;
    const w = wake;
    wake = null;
    clearTimeout(timer);
    w();
  }
  function push(e) {
    if (ended) return;
    queue.push(e);
    wakeNow();
  }

  // An immediate turn of the event loop, without the clamp that nested timers get.
  const channel = new MessageChannel();
  channel.port1.onmessage = wakeNow;

  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const h = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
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

  // The browser keeps its own shortcuts (Ctrl+R, Alt+Left, F5, F12 ...); every other
  // key belongs to the program.
  function browserKey(e) {
    return e.ctrlKey || e.metaKey || e.altKey || e.code === 'F5' || e.code === 'F12';
  }

  document.addEventListener('keydown', (e) => {
    audio.allow();
    if (e.code === 'F11' || (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter'))) {
      e.preventDefault();
      if (!e.repeat) toggleFullScreen();
      return;
    }
    if (ended) return;
    if (!browserKey(e)) e.preventDefault();
    const mods = (e.ctrlKey ? 1 : 0) | (e.altKey ? 2 : 0) | (e.shiftKey ? 4 : 0) | (e.metaKey ? 8 : 0);
    push({ kind: 1, code: e.code, key: e.key, x: 0, y: 0, buttons: 0, mods: mods });
  });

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
    const x = Math.floor((e.clientX - r.left) * canvas.width / r.width);
    const y = Math.floor((e.clientY - r.top) * canvas.height / r.height);
    push({ kind: 2, code: '', key: '', x: x, y: y, buttons: buttons, mods: 0 });
  }
  canvas.addEventListener('mousedown', (e) => { audio.allow(); e.preventDefault(); mouse(e, 'down'); });
  window.addEventListener('mouseup', (e) => mouse(e, 'up'));
  window.addEventListener('mousemove', (e) => mouse(e, 'move'));
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  canvas.addEventListener('dblclick', (e) => { e.preventDefault(); toggleFullScreen(); });
  window.addEventListener('blur', () => { buttons = 0; });

  // The speaker: one stream, rendered by the program's square wave when the
  // browser asks for samples. Browsers start audio only after a key or a click.
  const audio = {
    ctx: null,
    node: null,
    wanted: false,
    allow() {
      if (!this.ctx) {
        const Ctx = window.AudioContext || window.webkitAudioContext;
        if (!Ctx) return;
        try {
          this.ctx = new Ctx();
        } catch (err) {
          return;
        }
        this.node = this.ctx.createScriptProcessor(1024, 0, 1);
        this.node.onaudioprocess = (ev) => {
          const out = ev.outputBuffer.getChannelData(0);
          const ptr = Module._hv_web_fill(out.length) >> 2;
          out.set(HEAPF32.subarray(ptr, ptr + out.length));
        };
        this.node.connect(this.ctx.destination);
        if (!this.wanted) this.ctx.suspend();
      }
      if (this.wanted && this.ctx.state !== 'running') this.ctx.resume();
    },
    // The stream's sample rate, or 0 while the page may not sound yet.
    open() {
      this.wanted = true;
      if (!this.ctx) return 0;
      if (this.ctx.state !== 'running') this.ctx.resume();
      return this.ctx.sampleRate;
    },
    close() {
      this.wanted = false;
      if (this.ctx && this.ctx.state === 'running') this.ctx.suspend();
    },
  };

  const tones = [];
  function stop(line) {
    ended = true;
    queue.length = 0;
    document.getElementById('ended-text').textContent = line;
    document.getElementById('ended').hidden = false;
    document.getElementById('again').focus();
    canvas.style.cursor = 'default';
    audio.close();
  }
  // The module could not load or stopped in a way the program does not know.
  Module.onAbort = (what) => stop('Horavant konnte nicht laufen: ' + what);
  // Opened as a file, the browser refuses to fetch the module: it needs a web server.
  const cannotLoad = (why) => stop('Horavant konnte nicht laden (' + why + '). Die Seite braucht einen ' +
                                   'Webserver, etwa: scripts/web.sh --serve');
  window.addEventListener('unhandledrejection', (e) => { if (!placed && !ended) cannotLoad(e.reason); });
  if (location.protocol === 'file:') setTimeout(() => cannotLoad('als Datei ge\u00f6ffnet'), 0);

  let placed = null;
  let palette = null;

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
    size() { return [canvas.width, canvas.height]; },
    blit(ptr, w, h, x, y, rw, rh) {
      counts.blits++;
      counts.pixels += rw * rh;
      if (rw === w && rh === h) {
        context.putImageData(new ImageData(new Uint8ClampedArray(HEAPU8.buffer, ptr, w * h * 4), w, h), 0, 0);
        return;
      }
      // Only the changed rectangle: the browser would otherwise take in the whole canvas.
      const part = new ImageData(rw, rh);
      for (let row = 0; row < rh; ++row) {
        const from = ptr + 4 * ((y + row) * w + x);
        part.data.set(HEAPU8.subarray(from, from + 4 * rw), 4 * row * rw);
      }
      context.putImageData(part, x, y);
    },
    pointer(shown) { canvas.style.cursor = shown ? 'default' : 'none'; },
    placed(x, y, w, h, sw, sh, shownPtr, palettePtr) {
      placed = { x: x, y: y, w: w, h: h, sw: sw, sh: sh, shownPtr: shownPtr };
      palette = HEAPU8.slice(palettePtr, palettePtr + 48);
    },
    audio: audio,
    tone(t) {
      tones.push(t);
      if (tones.length > 200) tones.shift();
    },
    ended(code) {
      // A run-time error has printed its line; "Programmende" prints nothing.
      const line = printed.length ? printed[printed.length - 1] : '';
      stop(code === 0 || !line ? 'Horavant wurde beendet.' : line);
    },

    // -- for tests: the screen as the program last showed it, and as the canvas
    // shows it at the centre of each screen pixel; RGB, base64.
    debug: {
      state() {
        const r = canvas.getBoundingClientRect();
        return { ended: ended, width: placed ? placed.sw : 0, height: placed ? placed.sh : 0, placed: placed,
                 ratio: r.width > 0 ? canvas.width / r.width : 1,
                 cursor: canvas.style.cursor, printed: printed.slice() };
      },
      // Tones as the stream sounded them: where they began and ended in its samples,
      // and when the program switched them (performance.now() milliseconds).
      tones() { return tones.slice(); },
      counts() { return Object.assign({}, counts); },
      audio() { return audio.ctx ? audio.ctx.state : 'none'; },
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
        const all = context.getImageData(0, 0, canvas.width, canvas.height).data;
        const p = placed;
        return screenRgb((x, y, rgb, i) => {
          const cx = p.x + Math.floor((2 * x + 1) * p.w / (2 * p.sw));
          const cy = p.y + Math.floor((2 * y + 1) * p.h / (2 * p.sh));
          const j = 4 * (cy * canvas.width + cx);
          rgb[i] = all[j];
          rgb[i + 1] = all[j + 1];
          rgb[i + 2] = all[j + 2];
        });
      },
    },
  };
})();
