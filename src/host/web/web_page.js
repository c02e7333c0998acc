// The page calls that web_page.cpp declares, as an Emscripten JavaScript library.
mergeInto(LibraryManager.library, {
  hv_page_now: function () { return performance.now(); },
  hv_page_local: function (out) {
    var d = new Date();
    var v = [d.getFullYear(), d.getMonth() + 1, d.getDate(), d.getHours(), d.getMinutes(), d.getSeconds(),
             d.getMilliseconds()];
    // In another zone the date and time of day as the browser's zone data have them.
    if (Module.hvZone) {
      var parts = Module.hvZone.formatToParts(d);
      var names = ['year', 'month', 'day', 'hour', 'minute', 'second'];
      for (var p = 0; p < parts.length; ++p) {
        var at = names.indexOf(parts[p].type);
        if (at >= 0) v[at] = parseInt(parts[p].value, 10) % (at === 3 ? 24 : 100000);
      }
    }
    for (var i = 0; i < 7; ++i) HEAP32[(out >> 2) + i] = v[i];
  },
  hv_page_zone: function (zone) {
    try {
      Module.hvZone = new Intl.DateTimeFormat('en-US', {
        timeZone: UTF8ToString(zone), hourCycle: 'h23', year: 'numeric', month: 'numeric', day: 'numeric',
        hour: 'numeric', minute: 'numeric', second: 'numeric'
      });
      return 1;
    } catch (e) {
      return 0;  // RangeError: a zone the browser does not know
    }
  },
  // Suspends the program (Asyncify) until the page's wait ends.
  hv_page_wait: function (ms) {
    return Asyncify.handleAsync(function () { return Module.hv.wait(ms); });
  },
  hv_page_next: function (nums, code, codeLen, key, keyLen) {
    var e = Module.hv.next();
    if (!e) return 0;
    HEAP32[nums >> 2] = e.x;
    HEAP32[(nums >> 2) + 1] = e.y;
    HEAP32[(nums >> 2) + 2] = e.buttons;
    HEAP32[(nums >> 2) + 3] = e.mods;
    stringToUTF8(e.code, code, codeLen);
    stringToUTF8(e.key, key, keyLen);
    return e.kind;
  },
  hv_page_take_resize: function () { return Module.hv.takeResize() ? 1 : 0; },
  hv_page_size: function (wh) {
    var s = Module.hv.size();
    HEAP32[wh >> 2] = s[0];
    HEAP32[(wh >> 2) + 1] = s[1];
  },
  hv_page_blit: function (p, w, h, x, y, rw, rh) { Module.hv.blit(p, w, h, x, y, rw, rh); },
  hv_page_pointer: function (shown) { Module.hv.pointer(shown !== 0); },
  hv_page_placed: function (x, y, w, h, sw, sh, shown, pal) { Module.hv.placed(x, y, w, h, sw, sh, shown, pal); },
  hv_page_audio_open: function () { return Module.hv.audio.open(); },
  hv_page_audio_close: function () { Module.hv.audio.close(); },
  hv_page_tone: function (onFrame, offFrame, hz, onMs, offMs, rate) {
    Module.hv.tone({ onFrame: onFrame, offFrame: offFrame, hz: hz, onMs: onMs, offMs: offMs, rate: rate });
  },
  hv_page_showing: function (scene, label, time) {
    Module.hv.showing(UTF8ToString(scene), UTF8ToString(label), UTF8ToString(time));
  },
  hv_page_ended: function (code) { Module.hv.ended(code); },
  hv_page_full_screen_at_first_input: function () { Module.hv.fullScreenAtFirstInput(); },
});
