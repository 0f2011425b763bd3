// The page's side of the web adapter (linked with --js-library): the canvas and its
// scaling, the listeners that feed the program's input state, the browser's full
// screen, fingers and the on-screen keyboard, the offer of the web page on small
// screens, and the AudioWorklet the program's mix is fed to.
mergeInto(LibraryManager.library, {
  $WEB: {
    canvas: null,
    context: null,
    image: null,
    audio: null,
    // Sound figures the tests read: frames handed to the browser and the audio
    // clock when the first block was asked for.
    pulledFrames: 0,
    firstBlockAt: -1,
    // The least sound (in seconds) the worklet still held when it was asked for a block,
    // the blocks it played and those that came short of samples (a gap).
    leastSlack: 1e9,
    blocks: 0,
    lateBlocks: 0,
    playedFrames: 0,
    // Set by the program while typed text goes to a query (F then types an f).
    typing: false,
    // The browser's storage of the state folder: one entry, a JSON object of file
    // names and texts, named after the issue (issue.txt's web-state; cmake/WebPages.cmake
    // writes it in), so that each issue on a site keeps its own place.
    storageKey: '@VELDRUNE_WEB_STATE@',
    storedFileBytes: 4096,

    // The picture and the page's own controls (the link to the page, the search
    // key) share the window without covering each other: the picture as large as it
    // can be, whole-number scaled where it fits at least once, the controls in the
    // bottom corners where the picture leaves room below it or beside it, or else in a
    // strip the picture leaves free at the bottom.
    gap: 8,
    fit: function () {
      // (The layout viewport's size: a phone's browser may zoom out over a picture that
      // was too large for the window a moment ago.)
      var c = WEB.canvas, W = document.documentElement.clientWidth, H = document.documentElement.clientHeight, gap = WEB.gap;
      var scaleIn = function (w, h) {
        var s = Math.min(w / c.width, h / c.height);
        return s >= 1 ? Math.floor(s) : s;
      };
      var place = function (e, left, top) {
        e.style.left = left + 'px';
        e.style.top = top + 'px';
        e.style.right = 'auto';
        e.style.bottom = 'auto';
      };
      var picture = function (top, height) {
        var s = scaleIn(W, height);
        var w = c.width * s, h = c.height * s;
        c.style.width = w + 'px';
        c.style.height = h + 'px';
        var r = {left: (W - w) / 2, top: top + (height - h) / 2, width: w, height: h};
        place(c, r.left, r.top);
        return r;
      };
      var shown = function (e) { return e && getComputedStyle(e).display !== 'none'; };
      var link = document.getElementById('as-page'), key = document.getElementById('search-key');
      if (!shown(link)) link = null;
      if (!shown(key)) key = null;
      var whole = picture(0, H);
      if (!link && !key) return;
      var keyBox = key ? key.getBoundingClientRect() : {width: 0, height: 0};
      var keyW = key ? keyBox.width + gap : 0;
      // The controls in the bottom corners, the link at most `width` wide: their
      // boxes, to be held against the picture's.
      var corners = function (width) {
        var boxes = [];
        if (link) {
          link.style.maxWidth = Math.max(width, 1) + 'px';
          var b = link.getBoundingClientRect();
          place(link, gap, H - gap - b.height);
          boxes.push({left: gap, top: H - gap - b.height, width: b.width, height: b.height});
        }
        if (key) {
          place(key, W - gap - keyBox.width, H - gap - keyBox.height);
          boxes.push({left: W - gap - keyBox.width, top: H - gap - keyBox.height, width: keyBox.width, height: keyBox.height});
        }
        return boxes;
      };
      var apart = function (a, b) {
        return a.left + a.width <= b.left || b.left + b.width <= a.left || a.top + a.height <= b.top || b.top + b.height <= a.top;
      };
      var clear = function (boxes, r) { return boxes.every(function (b) { return apart(b, r); }); };
      // Below the picture, in one row.
      var row = W - 2 * gap - keyW;
      var boxes = corners(row);
      if (clear(boxes, whole)) return;
      // Beside it: the link in the left margin, the key in the right one.
      var margin = whole.left - 2 * gap;
      if (margin >= 60 && (!key || keyBox.width <= margin)) {
        boxes = corners(margin);
        if (clear(boxes, whole) && boxes.every(function (b) { return b.top >= 0; })) return;
      }
      // A strip at the bottom, the picture smaller above it.
      boxes = corners(row);
      var strip = boxes.reduce(function (most, b) { return Math.max(most, b.height); }, 0) + 2 * gap;
      picture(0, Math.max(H - strip, 1));
    },

    // A class of the page's body that the page's look follows (`finger`: the last input
    // came from a finger; `reading`: the reader is shown); the layout is fitted again
    // when one changes.
    setLook: function (name, on) {
      if (document.body.classList.contains(name) === on) return;
      document.body.classList.toggle(name, on);
      if (WEB.canvas) WEB.fit();
    },

    // On a screen where the picture would be drawn smaller than three quarters of its
    // size, the page first offers the issue as a web page, or the magazine anyway.
    offerPage: function () {
      var offer = document.getElementById('offer');
      var c = WEB.canvas;
      if (!offer || Math.min(window.innerWidth / c.width, window.innerHeight / c.height) >= 0.75) return;
      offer.hidden = false;
      // A phone already held sideways needs no advice to turn it.
      var hint = document.getElementById('turn-hint');
      var sideways = function () { if (hint) hint.hidden = window.innerWidth > window.innerHeight; };
      sideways();
      window.addEventListener('resize', sideways);
      document.getElementById('start-anyway').addEventListener('click', function (e) {
        e.preventDefault();
        offer.hidden = true;
      });
    },

    openGl: function (c) {
      var gl = null;
      try {
        gl = c.getContext('webgl', {alpha: false, antialias: false, depth: false, stencil: false,
                                    preserveDrawingBuffer: true, premultipliedAlpha: false});
      } catch (e) {}
      if (!gl) return null;
      var shader = function (type, text) {
        var sh = gl.createShader(type);
        gl.shaderSource(sh, text);
        gl.compileShader(sh);
        return sh;
      };
      var program = gl.createProgram();
      gl.attachShader(program, shader(gl.VERTEX_SHADER,
        'attribute vec2 p; varying vec2 uv;' +
        'void main() { uv = vec2(p.x + 1.0, 1.0 - p.y) * 0.5; gl_Position = vec4(p, 0.0, 1.0); }'));
      gl.attachShader(program, shader(gl.FRAGMENT_SHADER,
        'precision mediump float; uniform sampler2D frame; varying vec2 uv;' +
        'void main() { vec4 c = texture2D(frame, uv); gl_FragColor = vec4(c.b, c.g, c.r, 1.0); }'));
      gl.linkProgram(program);
      if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return null;
      gl.useProgram(program);
      gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
      gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
      var at = gl.getAttribLocation(program, 'p');
      gl.enableVertexAttribArray(at);
      gl.vertexAttribPointer(at, 2, gl.FLOAT, false, 0, 0);
      gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
      [gl.TEXTURE_MIN_FILTER, gl.TEXTURE_MAG_FILTER].forEach(function (k) { gl.texParameteri(gl.TEXTURE_2D, k, gl.NEAREST); });
      [gl.TEXTURE_WRAP_S, gl.TEXTURE_WRAP_T].forEach(function (k) { gl.texParameteri(gl.TEXTURE_2D, k, gl.CLAMP_TO_EDGE); });
      gl.pixelStorei(gl.UNPACK_ALIGNMENT, 4);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, c.width, c.height, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
      gl.viewport(0, 0, c.width, c.height);
      return gl;
    },

    toggleFullScreen: function () {
      var done = document.fullscreenElement ? document.exitFullscreen()
                                            : document.documentElement.requestFullscreen();
      if (done && done.catch) done.catch(function () {});
    },

    // The sound runs off the page's thread: an AudioWorklet plays what the page has fed
    // it ahead of time (half a second), so a page busy for a while (a long
    // frame, a garbage collection, a layout) leaves no gap. The worklet counts the
    // blocks it had to play short of samples (late ones) and tells the page.
    aheadFrames: 22050,
    feedFramesMost: 4096,
    workletSource: [
      'class Feed extends AudioWorkletProcessor {',
      '  constructor() {',
      '    super();',
      '    this.queue = []; this.at = 0; this.queued = 0; this.started = false;',
      '    this.blocks = 0; this.late = 0; this.played = 0; this.least = 1e9; this.lateAt = [];',
      '    this.port.onmessage = (e) => { this.queue.push(e.data); this.queued += e.data[0].length; };',
      '  }',
      '  process(inputs, outputs) {',
      '    const left = outputs[0][0], right = outputs[0][1], n = left.length;',
      '    if (this.started || this.queued > 0) {',
      '      this.started = true;',
      '      ++this.blocks;',
      '      this.least = Math.min(this.least, this.queued);',
      '      if (this.queued < n && ++this.late <= 16) this.lateAt.push(currentTime);',
      '    }',
      '    let i = 0;',
      '    while (i < n && this.queue.length > 0) {',
      '      const chunk = this.queue[0], take = Math.min(n - i, chunk[0].length - this.at);',
      '      left.set(chunk[0].subarray(this.at, this.at + take), i);',
      '      right.set(chunk[1].subarray(this.at, this.at + take), i);',
      '      i += take; this.at += take; this.queued -= take; this.played += take;',
      '      if (this.at === chunk[0].length) { this.queue.shift(); this.at = 0; }',
      '    }',
      '    left.fill(0, i); right.fill(0, i);',
      '    if ((this.blocks & 15) === 0) this.port.postMessage({blocks: this.blocks, late: this.late, played: this.played, least: this.least, lateAt: this.lateAt});',
      '    return true;',
      '  }',
      '}',
      "registerProcessor('veldrune-feed', Feed);"
    ].join('\n'),

    // Browsers let a page sound only after a gesture: the first one starts the output.
    startAudio: function () {
      if (WEB.audio) {
        if (WEB.audio.state === 'suspended') WEB.audio.resume().catch(function () {});
        return;
      }
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      var ctx = new Context({sampleRate: 44100, latencyHint: 'playback'});
      WEB.audio = ctx;
      ctx.resume().catch(function () {});
      if (!ctx.audioWorklet) return;
      var url = URL.createObjectURL(new Blob([WEB.workletSource], {type: 'text/javascript'}));
      ctx.audioWorklet.addModule(url).then(function () {
        var node = new AudioWorkletNode(ctx, 'veldrune-feed', {numberOfInputs: 0, outputChannelCount: [2]});
        node.port.onmessage = function (e) {
          WEB.blocks = e.data.blocks;
          WEB.lateBlocks = e.data.late;
          WEB.playedFrames = e.data.played;
          WEB.leastSlack = e.data.least / ctx.sampleRate;
          WEB.lateAt = e.data.lateAt;
        };
        node.connect(ctx.destination);
        WEB.node = node;
        WEB.firstBlockAt = ctx.currentTime;
        WEB.feed();
        // Fed from a timer as well as from the frames: a hidden tab runs no frames.
        WEB.feeder = setInterval(WEB.feed, 20);
      }).catch(function (e) { console.warn('no sound: ' + e); });
    },

    // Tops the worklet's queue up to aheadFrames past what it has played by now.
    feed: function () {
      var ctx = WEB.audio;
      if (!WEB.node || ctx.state !== 'running') return;
      var played = Math.max(WEB.playedFrames, (ctx.currentTime - WEB.firstBlockAt) * ctx.sampleRate);
      var want = played + WEB.aheadFrames - WEB.pulledFrames;
      while (want > 0) {
        var frames = Math.min(WEB.feedFramesMost, Math.ceil(want));
        var at = _web_audio_pull(frames) >> 1;
        var samples = HEAP16;
        var left = new Float32Array(frames);
        var right = new Float32Array(frames);
        for (var i = 0; i < frames; ++i) {
          left[i] = samples[at + 2 * i] / 32768;
          right[i] = samples[at + 2 * i + 1] / 32768;
        }
        WEB.node.port.postMessage([left, right], [left.buffer, right.buffer]);
        WEB.pulledFrames += frames;
        want -= frames;
      }
    },

    pointAt: function (e) {
      var r = WEB.canvas.getBoundingClientRect();
      var x = Math.floor((e.clientX - r.left) * WEB.canvas.width / r.width);
      var y = Math.floor((e.clientY - r.top) * WEB.canvas.height / r.height);
      _web_note_pointer(x, y);
      return [x, y];
    },

    // Fingers: the one finger that works the screen, and the fling a drag leaves behind.
    finger: null,
    fling: 0,
    flingAt: 0,
    flingCarry: 0,
    tapSlop: 10,  // picture pixels a tap may wander

    fingerDown: function (e) {
      WEB.fling = 0;
      WEB.setLook('finger', true);
      _web_note_finger(1);
      var p = WEB.pointAt(e);
      var drags = _web_finger_drags_at(p[0], p[1]) !== 0;
      WEB.finger = {id: e.pointerId, x: p[0], y: p[1], lastY: e.clientY, mode: drags ? 'pending' : 'press', moves: []};
      if (!drags) _web_note_button(1);
    },

    fingerMove: function (e) {
      var f = WEB.finger;
      if (!f || f.id !== e.pointerId) return;
      var r = WEB.canvas.getBoundingClientRect();
      var scale = WEB.canvas.height / r.height;
      if (f.mode === 'press') { WEB.pointAt(e); return; }
      if (f.mode === 'pending') {
        var p = [(e.clientX - r.left) * scale, (e.clientY - r.top) * scale];
        if (Math.abs(p[0] - f.x) <= WEB.tapSlop && Math.abs(p[1] - f.y) <= WEB.tapSlop) return;
        f.mode = 'drag';
      }
      // The text stays under the finger: a finger moving up moves the text up.
      var moved = (f.lastY - e.clientY) * scale;
      f.lastY = e.clientY;
      WEB.scrollText(moved);
      f.moves.push([e.timeStamp, moved]);
    },

    fingerUp: function (e, cancelled) {
      var f = WEB.finger;
      if (!f || f.id !== e.pointerId) return;
      WEB.finger = null;
      // The pointer leaves with the finger: what it pressed keeps no hover.
      _web_note_finger_lifted();
      if (f.mode === 'press') {
        _web_note_button(0);
      } else if (f.mode === 'pending' && !cancelled) {
        _web_note_pointer(f.x, f.y);
        _web_note_button(1);
        _web_note_button(0);
      } else if (f.mode === 'drag') {
        // A finger that lifts while moving flings the text on at the speed of its last
        // moves (up to four, over at most 200 ms); one that stood still leaves it.
        var last = f.moves.length ? f.moves[f.moves.length - 1][0] : -1e9;
        var recent = f.moves.filter(function (m) { return last - m[0] <= 200; }).slice(-4);
        if (e.timeStamp - last <= 150 && recent.length >= 2) {
          var pixels = recent.slice(1).reduce(function (sum, m) { return sum + m[1]; }, 0);
          var speed = pixels / Math.max(last - recent[0][0], 8);  // picture pixels a millisecond
          if (Math.abs(speed) > 0.05) {
            WEB.fling = speed;
            WEB.flingAt = performance.now();
            requestAnimationFrame(WEB.flingStep);
          }
        }
      }
    },

    // Whole pixels to the program; the fractions wait for the next move.
    scrollText: function (pixels) {
      WEB.flingCarry += pixels;
      var whole = Math.trunc(WEB.flingCarry);
      WEB.flingCarry -= whole;
      if (whole !== 0) _web_note_finger_scroll(whole);
    },

    flingStep: function (now) {
      if (WEB.fling === 0) return;
      var dt = Math.max(0, Math.min(now - WEB.flingAt, 50));
      WEB.flingAt = now;
      WEB.scrollText(WEB.fling * dt);
      WEB.fling *= Math.exp(-dt / 325);  // slows down to a stop in about a second
      if (Math.abs(WEB.fling) < 0.02) WEB.fling = 0;
      else requestAnimationFrame(WEB.flingStep);
    },

    // The on-screen keyboard: an invisible text field that takes the typed text while
    // the search line is open (a touch screen's keyboard opens only for a focused field).
    typeField: null,

    typeInto: function () {
      var t = WEB.typeField;
      t.value = '';
      t.focus({preventScroll: true});
    },

    listen: function () {
      var c = WEB.canvas;
      window.addEventListener('resize', WEB.fit);
      document.addEventListener('fullscreenchange', WEB.fit);
      // Mouse, finger and pen alike through pointer events; a mouse works as it always
      // has, a finger taps, pulls the text or presses the scrollbar.
      c.style.touchAction = 'none';
      window.addEventListener('pointermove', function (e) {
        if (e.pointerType === 'mouse') {
          WEB.pointAt(e);
          _web_note_finger(0);
          WEB.setLook('finger', false);
        } else {
          WEB.fingerMove(e);
        }
      });
      // A browser lets a page start its sound within a gesture: for the mouse that is
      // the press, for a finger or a pen only the end of the touch (pointerup, touchend,
      // click), so each of them starts the sound (once).
      c.addEventListener('pointerdown', function (e) {
        if (e.pointerType === 'mouse') WEB.startAudio();
        e.preventDefault();
        if (e.pointerType !== 'mouse') {
          if (!WEB.finger) WEB.fingerDown(e);
          try { c.setPointerCapture(e.pointerId); } catch (err) {}
          return;
        }
        _web_note_finger(0);
        WEB.pointAt(e);
        if (e.button === 0) _web_note_button(1);
      });
      window.addEventListener('pointerup', function (e) {
        if (e.pointerType !== 'mouse') {
          if (e.target === c) WEB.startAudio();
          WEB.fingerUp(e, false);
          return;
        }
        WEB.pointAt(e);
        if (e.button === 0) _web_note_button(0);
      });
      window.addEventListener('pointercancel', function (e) { WEB.fingerUp(e, true); });
      c.addEventListener('touchend', function () { WEB.startAudio(); });
      c.addEventListener('click', function () { WEB.startAudio(); });
      c.addEventListener('contextmenu', function (e) { e.preventDefault(); });
      window.addEventListener('wheel', function (e) {
        // One step per message: away from the user is up.
        e.preventDefault();
        if (e.deltaY < 0) _web_note_wheel(1);
        if (e.deltaY > 0) _web_note_wheel(-1);
      }, {passive: false});
      window.addEventListener('keydown', function (e) {
        WEB.startAudio();
        if (e.isComposing || e.keyCode === 229) return;  // an input method's keys are its own
        // Ctrl or Cmd makes a chord that types nothing (AltGr, which some systems report
        // as Ctrl+Alt, still types).
        var chord = (e.ctrlKey || e.metaKey) && !e.getModifierState('AltGraph');
        var plain = !e.altKey && !chord;
        var inField = e.target === WEB.typeField;
        if ((plain && e.code === 'KeyF' && !WEB.typing && !inField) || (e.altKey && e.key === 'Enter')) {
          e.preventDefault();
          if (!e.repeat) WEB.toggleFullScreen();
          return;
        }
        // The key's own text on the user's layout: one character ('/', '?', '+', a
        // letter); names such as 'Enter' or 'Dead' type nothing. In the text field the
        // field's input events carry the text.
        var text = !chord && typeof e.key === 'string' && Array.from(e.key).length === 1 ? e.key : '';
        var ours = _web_key_is_ours(e.keyCode) !== 0;
        // The program's keys and text are its own: the page does not scroll, move focus,
        // go back, or open the browser's help or find bar (F1, F3, Ctrl+F, '/').
        // (In the text field a key that types, F among them, is left to the field.)
        if (inField ? ours && !text : ours || text) e.preventDefault();
        // Every press counts, as on the desktop: a key held down counts once, while its
        // text repeats.
        if (!e.repeat) _web_note_key(e.keyCode, 1);
        if (text && !inField) _web_note_text(text.codePointAt(0));
      });
      window.addEventListener('keyup', function (e) {
        if (_web_key_is_ours(e.keyCode)) {
          e.preventDefault();
          _web_note_key(e.keyCode, 0);
        }
      });
      var t = WEB.typeField = document.createElement('input');
      t.type = 'text';
      t.setAttribute('aria-label', 'Search the issue');
      t.autocapitalize = 'off';
      t.autocomplete = 'off';
      t.spellcheck = false;
      // (Unseen and untouchable: it covers nothing the finger or the mouse aims at.)
      t.style.cssText = 'position:fixed;left:0;bottom:0;width:1px;height:1px;opacity:0;border:0;padding:0;font-size:16px;pointer-events:none';
      document.body.appendChild(t);
      // The field's text goes to the program as it is typed. A keyboard that composes
      // (most phone keyboards, input methods) shows a word while it is being made ("d",
      // "di", "dis", ...); only the word it commits is typed text.
      var composing = false;
      var take = function () {
        Array.from(t.value).forEach(function (ch) { _web_note_text(ch.codePointAt(0)); });
        t.value = '';
      };
      t.addEventListener('compositionstart', function () { composing = true; });
      t.addEventListener('compositionend', function () {
        composing = false;
        take();
      });
      t.addEventListener('input', function (e) {
        if (composing || e.isComposing) return;
        if (e.inputType === 'deleteContentBackward') {
          _web_note_key(8, 1);
          _web_note_key(8, 0);
        }
        take();
      });
      // The search key for touch screens: opens the search line and the keyboard at once
      // (a keyboard opens only within the tap itself).
      var key = document.getElementById('search-key');
      if (key) {
        key.addEventListener('click', function (e) {
          e.preventDefault();
          WEB.typeInto();
          if (!WEB.typing) _web_note_text(47);  // '/'
        });
      }
      // Hidden (another tab, a closed lid) or left (reload, closed tab): the program
      // keeps its state while it still can.
      document.addEventListener('visibilitychange', function () {
        if (document.visibilityState === 'hidden') _web_page_leaving();
      });
      window.addEventListener('pagehide', function () { _web_page_leaving(); });
      window.addEventListener('blur', function () { _web_note_focus_lost(); });
    }
  },

  web_page_open__deps: ['$WEB'],
  web_page_open: function (title, width, height) {
    document.title = UTF8ToString(title);
    // Whether the screen is worked with fingers first (a phone, a tablet): true until
    // the first input says otherwise.
    var coarse = window.matchMedia && window.matchMedia('(pointer: coarse)').matches ? 1 : 0;
    if (WEB.canvas) return coarse;
    var c = document.getElementById('screen');
    c.width = width;
    c.height = height;
    WEB.canvas = c;
    // The frame goes to the screen as a WebGL texture of the program's own pixels
    // (0x00RRGGBB words: bytes B, G, R, 0), which the shader reads in that order: no
    // conversion on the page's thread. Without WebGL (or with ?present=2d in the
    // address) the program converts the frame to RGBA for a 2D canvas.
    if (!/[?&]present=2d\b/.test(location.search)) WEB.gl = WEB.openGl(c);
    if (!WEB.gl) WEB.context = c.getContext('2d', {alpha: false});
    WEB.listen();
    WEB.fit();
    WEB.offerPage();
    // What the tests read about the sound.
    Module['webAudioFigures'] = function () {
      return {lateAt: WEB.lateAt || [], pulledFrames: WEB.pulledFrames, firstBlockAt: WEB.firstBlockAt, leastSlack: WEB.leastSlack, blocks: WEB.blocks, lateBlocks: WEB.lateBlocks,
              now: WEB.audio ? WEB.audio.currentTime : -1,
              state: WEB.audio ? WEB.audio.state : 'none', aheadFrames: WEB.aheadFrames};
    };
    return coarse;
  },

  // The reader is shown (the search key belongs to it) or not (the start picture, the
  // intro, the closing picture).
  web_page_reading__deps: ['$WEB'],
  web_page_reading: function (reading) {
    WEB.setLook('reading', reading !== 0);
  },

  // True when the frame went to WebGL; false asks for the RGBA frame (web_page_present).
  web_page_present_direct__deps: ['$WEB'],
  web_page_present_direct: function (pixels, width, height) {
    var gl = WEB.gl;
    if (!gl) return 0;
    gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE,
                     HEAPU8.subarray(pixels, pixels + width * height * 4));
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    WEB.feed();
    return 1;
  },

  web_page_present__deps: ['$WEB'],
  web_page_present: function (rgba, width, height) {
    if (!WEB.image || WEB.image.data.buffer !== HEAPU8.buffer || WEB.imageAt !== rgba) {
      WEB.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
      WEB.imageAt = rgba;
    }
    WEB.context.putImageData(WEB.image, 0, 0);
    WEB.feed();
  },

  web_page_show_pointer__deps: ['$WEB'],
  web_page_show_pointer: function (show) {
    if (WEB.canvas) WEB.canvas.style.cursor = show ? 'default' : 'none';
  },

  web_page_typing__deps: ['$WEB'],
  web_page_typing: function (typing) {
    WEB.typing = typing !== 0;
    // The search line closed: so does the on-screen keyboard.
    if (!WEB.typing && WEB.typeField && document.activeElement === WEB.typeField) WEB.typeField.blur();
  },

  // The stored files go back into the folder. Storage that is switched off or full, or
  // an entry that is not ours, counts as nothing kept; the program itself judges each
  // file's text, as it judges a file on disk.
  web_page_restore_state__deps: ['$WEB', '$FS'],
  web_page_restore_state: function (folder) {
    var dir = UTF8ToString(folder);
    try { FS.mkdirTree(dir); } catch (e) { return; }
    var files = null;
    try { files = JSON.parse(window.localStorage.getItem(WEB.storageKey)); } catch (e) { return; }
    if (!files || typeof files !== 'object' || Array.isArray(files)) return;
    Object.keys(files).forEach(function (name) {
      var text = files[name];
      if (!/^[A-Za-z0-9_-][A-Za-z0-9._-]{0,63}$/.test(name) || typeof text !== 'string' ||
          text.length > WEB.storedFileBytes) return;
      try { FS.writeFile(dir + '/' + name, text); } catch (e) {}
    });
  },

  // The folder's files (not the half-written ones, *.new) as one entry.
  web_page_keep_state__deps: ['$WEB', '$FS'],
  web_page_keep_state: function (folder) {
    var dir = UTF8ToString(folder);
    var files = {};
    try {
      FS.readdir(dir).forEach(function (name) {
        if (name === '.' || name === '..' || /\.new$/.test(name)) return;
        var path = dir + '/' + name;
        if (!FS.isFile(FS.stat(path).mode)) return;
        var text = FS.readFile(path, {encoding: 'utf8'});
        if (text.length <= WEB.storedFileBytes) files[name] = text;
      });
      window.localStorage.setItem(WEB.storageKey, JSON.stringify(files));
    } catch (e) {}
  },

  web_page_error: function (caption, text) {
    console.error(UTF8ToString(caption) + ': ' + UTF8ToString(text));
  }
});
