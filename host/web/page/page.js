// The page around the program: loads the program and the report the page
// was published with, hands the program its keys (the keyboard's, or the
// keys on the screen of a phone), shows its pictures on the canvas, plays
// its sound, and opens reports that are dropped on it or picked with the
// file button. A published report (vlt web) arrives in pieces listed in
// report.json: the program starts once it and the report's data chunk are
// here, and each photo is fetched when the program reads it.
'use strict';

(function () {
  // What vlt web writes beside the page.
  const Manifest = 'report.json';
  const ProgramScript = 'vellorum.js.gz';
  const ProgramWasm = 'vellorum.wasm.gz';
  // What the program says of its files once it is loaded: the names it
  // opens them by, and the size of one photo record.
  const programFiles = { photo: '', tune: '', recordBytes: 0 };
  // Sound frames the output keeps queued before it plays: about 23 ms, as
  // the window host's device buffer.
  const SoundBufferFrames = 1024;
  // Whole factors that would leave the picture under this share of the
  // room give way to the sharp fit, which fills it.
  const WholeFactorShare = 0.8;

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const sharp = document.getElementById('sharp');
  const sharpContext = sharp.getContext('2d', { alpha: false });
  const status = document.getElementById('status');
  const soundButton = document.getElementById('sound');
  const keysPanel = document.getElementById('keys');
  const loading = document.getElementById('loading');

  // What tests and people can look at from the console.
  const vellorum = (window.vellorum = {
    ready: false, shots: {}, messages: [], transcript: [], ended: null, firstPicture: -1,
    soundFrames: 0, soundUnderruns: 0, soundQuiet: false, stopped: null, fetched: [],
    stats: null, start: null,
  });

  let module = null;
  let folder = '';
  let drops = 0;
  let ended = false;
  let stopped = false; // the program aborted: nothing more is handed to it
  // Each folder the program may run in: the names its files have for the
  // person who gave them, and the files that arrive while it runs.
  const shows = new Map();
  // The published report's module, for a dropped report that brings none.
  let publishedModule = null;

  function say(text, kind) {
    if (stopped) return; // that sentence stays until the page is reloaded
    status.textContent = text;
    status.title = text;
    status.className = kind === 'error' ? 'error' : '';
    vellorum.messages.push({ kind: kind || 'info', text: text });
  }

  function kilobytes(n) { return Math.max(1, Math.round(n / 1024)).toLocaleString('en') + ' KB'; }

  // The program names its files by its own names and paths; people know
  // them by theirs.
  function ownNames(text) {
    const show = shows.get(folder);
    if (!show || !programFiles.photo) return text;
    const escape = function (s) { return s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'); };
    const photo = new RegExp('(' + escape(folder) + '/)?' + escape(programFiles.photo), 'gi');
    const tune = new RegExp('(' + escape(folder) + '/)?' + escape(programFiles.tune), 'gi');
    return text.replace(photo, show.reportName).replace(tune, show.moduleName || programFiles.tune);
  }

  // --- the picture -----------------------------------------------------

  let sharpFactors = null; // [x, y] while the sharp fit is on show

  function layout() {
    const stage = canvas.parentElement;
    // In device pixels, so that whole factors stay whole on a scaled display.
    const ratio = window.devicePixelRatio || 1;
    const width = stage.clientWidth * ratio;
    const height = stage.clientHeight * ratio;
    // 4:3 whatever the mode, filling the room: the width in portrait, the
    // height in landscape. A whole multiple of the picture's width where
    // that comes near (its height follows from 4:3, so 720x400 text is
    // shown at 720x540, each pixel as wide as the next); else the sharp
    // fit: whole factors up, smoothed down to the room.
    const across = canvas.width;
    const room = Math.floor(Math.min(width, (height * 4) / 3));
    const scale = Math.floor(room / across);
    const whole = scale >= 1 && across * scale >= room * WholeFactorShare;
    const w = whole ? across * scale : room;
    const cssWidth = w / ratio + 'px';
    const cssHeight = (w * 3) / 4 / ratio + 'px';
    if (whole) {
      sharpFactors = null;
      sharp.hidden = true;
      canvas.hidden = false;
      canvas.style.width = cssWidth;
      canvas.style.height = cssHeight;
    } else {
      sharpFactors = [Math.max(1, Math.ceil(w / across)),
                      Math.max(1, Math.ceil((w * 3) / 4 / canvas.height))];
      sharp.width = across * sharpFactors[0];
      sharp.height = canvas.height * sharpFactors[1];
      sharp.style.width = cssWidth;
      sharp.style.height = cssHeight;
      sharp.hidden = false;
      canvas.hidden = true;
      drawSharp();
    }
  }
  window.addEventListener('resize', layout);
  // The room changes with the window, and also when the keys or a longer
  // status line come and go.
  if (window.ResizeObserver) new ResizeObserver(function () { layout(); }).observe(canvas.parentElement);

  function drawSharp() {
    if (!sharpFactors) return;
    sharpContext.imageSmoothingEnabled = false;
    sharpContext.drawImage(canvas, 0, 0, sharp.width, sharp.height);
  }

  function present(pointer, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      layout();
      showKeys();
    }
    const bytes = new Uint8ClampedArray(module.HEAPU8.buffer, pointer, width * height * 4);
    context.putImageData(new ImageData(bytes, width, height), 0, 0);
    drawSharp();
    vellorum.lastPicture = performance.now();
    if (vellorum.firstPicture < 0) {
      vellorum.firstPicture = performance.now();
      // The tune is wanted once the first question is asked.
      const show = shows.get(folder);
      if (show && show.module && show.module.soon) show.module.soon(0, show.module.size);
    }
  }

  function screenshot() {
    canvas.toBlob(function (blob) {
      if (!blob) return;
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      const stamp = new Date().toISOString().replace(/[-:]/g, '').slice(0, 15);
      link.download = 'vellorum-' + stamp + '.png';
      link.click();
      setTimeout(function () { URL.revokeObjectURL(link.href); }, 1000);
    }, 'image/png');
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (document.documentElement.requestFullscreen)
      document.documentElement.requestFullscreen().catch(function () {
        say('The browser did not allow full screen here.', 'error');
      });
  }

  // --- the sound -------------------------------------------------------

  // Plays what the program sends, in order, from a short queue; an empty
  // queue plays silence and fills up again before it goes on.
  const workletSource = `
    class VellorumSound extends AudioWorkletProcessor {
      constructor(options) {
        super();
        this.buffer = options.processorOptions.buffer;
        this.chunks = []; this.offset = 0; this.queued = 0; this.filling = true;
        // Behind another tab the page's timers are slowed: then a tick each
        // frame's worth of sound (44100 / 60 frames) wakes the machine.
        this.ticks = false; this.sinceTick = 0;
        this.port.onmessage = (event) => {
          if (event.data === 'flush') {
            this.chunks = []; this.offset = 0; this.queued = 0; this.filling = true;
            return;
          }
          if (event.data === 'ticks') { this.ticks = true; return; }
          if (event.data === 'no ticks') { this.ticks = false; return; }
          this.chunks.push(event.data); this.queued += event.data.length / 2;
          // Far more than the buffer (the page was busy): drop the oldest.
          while (this.queued > this.buffer * 8 && this.chunks.length > 1) {
            const old = this.chunks.shift();
            this.queued -= (old.length - this.offset) / 2; this.offset = 0;
          }
        };
      }
      process(inputs, outputs) {
        const left = outputs[0][0], right = outputs[0][1] || outputs[0][0];
        if (this.ticks && (this.sinceTick += left.length) >= 735) {
          this.sinceTick -= 735;
          this.port.postMessage('tick');
        }
        if (this.filling && this.queued < this.buffer) { left.fill(0); right.fill(0); return true; }
        this.filling = false;
        for (let i = 0; i < left.length; i++) {
          if (this.chunks.length === 0) {
            left.fill(0, i); right.fill(0, i); this.filling = true;
            this.port.postMessage('underrun');
            break;
          }
          const chunk = this.chunks[0];
          left[i] = chunk[this.offset]; right[i] = chunk[this.offset + 1];
          this.offset += 2; this.queued -= 1;
          if (this.offset >= chunk.length) { this.chunks.shift(); this.offset = 0; }
        }
        return true;
      }
    }
    registerProcessor('vellorum-sound', VellorumSound);`;

  const sound = {
    context: null, node: null, on: false, starting: false, quiet: false, push: null, flush: null,
    ticks: null,
  };
  document.addEventListener('visibilitychange', function () {
    if (sound.ticks) sound.ticks(document.hidden);
  });

  function soundChunk(pointer, frames) {
    const samples = new Int16Array(module.HEAPU8.buffer, pointer, frames * 2);
    const floats = new Float32Array(frames * 2);
    for (let i = 0; i < samples.length; i++) floats[i] = samples[i] / 32768;
    return floats;
  }

  async function startSound() {
    if (sound.on || sound.starting || !module || stopped) return;
    sound.starting = true;
    try {
      const AudioContext = window.AudioContext || window.webkitAudioContext;
      if (!AudioContext) throw new Error('this browser has no Web Audio');
      if (!sound.context) {
        sound.context = new AudioContext({ sampleRate: 44100, latencyHint: 'interactive' });
        if (sound.context.audioWorklet) {
          const url = URL.createObjectURL(new Blob([workletSource], { type: 'text/javascript' }));
          await sound.context.audioWorklet.addModule(url);
          URL.revokeObjectURL(url);
          sound.node = new AudioWorkletNode(sound.context, 'vellorum-sound', {
            outputChannelCount: [2], processorOptions: { buffer: SoundBufferFrames },
          });
          sound.node.port.onmessage = function (event) {
            if (event.data === 'tick') { if (page.tick) page.tick(); }
            else vellorum.soundUnderruns++;
          };
          sound.ticks = function (on) { sound.node.port.postMessage(on ? 'ticks' : 'no ticks'); };
          sound.push = function (floats) { sound.node.port.postMessage(floats, [floats.buffer]); };
          sound.flush = function () { sound.node.port.postMessage('flush'); };
        } else {
          // Pages not served from localhost or https get no AudioWorklet.
          const queue = [];
          let offset = 0;
          sound.node = sound.context.createScriptProcessor(SoundBufferFrames, 0, 2);
          sound.ticks = function () {};
          sound.node.onaudioprocess = function (event) {
            if (document.hidden && page.tick) page.tick();
            const left = event.outputBuffer.getChannelData(0);
            const right = event.outputBuffer.getChannelData(1);
            for (let i = 0; i < left.length; i++) {
              if (queue.length === 0) { left.fill(0, i); right.fill(0, i); break; }
              left[i] = queue[0][offset]; right[i] = queue[0][offset + 1];
              offset += 2;
              if (offset >= queue[0].length) { queue.shift(); offset = 0; }
            }
          };
          sound.push = function (floats) { queue.push(floats); if (queue.length > 16) queue.shift(); };
          sound.flush = function () { queue.length = 0; offset = 0; };
        }
        sound.node.connect(sound.context.destination);
      }
      await sound.context.resume();
      sound.ticks(document.hidden);
      sound.on = true;
      sound.quiet = false;
      module._vellorum_sound(1);
      soundButton.textContent = 'Mute';
    } catch (error) {
      say('No sound: ' + error.message + '. The report goes on silently.', 'error');
    }
    sound.starting = false;
  }

  function stopSound() {
    if (!sound.on || stopped) return;
    sound.on = false;
    module._vellorum_sound(0);
    sound.context.suspend();
    soundButton.textContent = 'Sound on';
  }

  soundButton.addEventListener('click', function () {
    if (sound.on) stopSound();
    else startSound();
    canvas.focus();
  });

  // --- keys --------------------------------------------------------------

  // KeyboardEvent.code to the USB HID usage the key table is indexed by.
  const usages = {
    Enter: 40, Escape: 41, Backspace: 42, Tab: 43, Space: 44, Minus: 45, Equal: 46,
    BracketLeft: 47, BracketRight: 48, Backslash: 49, Semicolon: 51, Quote: 52,
    Backquote: 53, Comma: 54, Period: 55, Slash: 56, Insert: 73, Home: 74, PageUp: 75,
    Delete: 76, End: 77, PageDown: 78, ArrowRight: 79, ArrowLeft: 80, ArrowDown: 81,
    ArrowUp: 82, NumpadDivide: 84, NumpadMultiply: 85, NumpadSubtract: 86, NumpadAdd: 87,
    NumpadEnter: 88, Numpad0: 98, NumpadDecimal: 99,
  };
  for (let i = 0; i < 26; i++) usages['Key' + String.fromCharCode(65 + i)] = 4 + i;
  for (let i = 1; i <= 9; i++) usages['Digit' + i] = 29 + i;
  usages.Digit0 = 39;
  for (let i = 1; i <= 12; i++) usages['F' + i] = 57 + i;
  for (let i = 1; i <= 9; i++) usages['Numpad' + i] = 88 + i;

  function modifiers(event) {
    // The keypad's digits tell Num Lock better than getModifierState, which
    // some systems do not keep.
    const numLock = event.code.startsWith('Numpad') ? /^[0-9.]$/.test(event.key)
                                                     : event.getModifierState('NumLock');
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
           (event.getModifierState('CapsLock') ? 8 : 0) | (numLock ? 16 : 0);
  }

  function typeKey(usage, mods) {
    if (!module) return false;
    if (!module._vellorum_key(usage, mods)) return false;
    if (page.wake) page.wake();
    return true;
  }

  window.addEventListener('keydown', function (event) {
    if (!module) return;
    startSound();
    if (event.code === 'F11' || (event.code === 'Enter' && event.altKey)) {
      event.preventDefault();
      if (!event.repeat) toggleFullscreen();
      return;
    }
    if (event.code === 'F12') {
      event.preventDefault();
      if (!event.repeat) screenshot();
      return;
    }
    if (stopped) return;
    if (ended) {
      if (event.code in usages) { event.preventDefault(); startAgain(); }
      return;
    }
    const usage = usages[event.code];
    if (usage !== undefined && typeKey(usage, modifiers(event))) event.preventDefault();
  });
  // Either canvas may be the one on show.
  for (const picture of [canvas, sharp])
    picture.addEventListener('click', function () {
      startSound();
      if (ended) startAgain();
    });
  document.getElementById('full').addEventListener('click', toggleFullscreen);
  document.getElementById('snap').addEventListener('click', screenshot);

  // --- keys on the screen, for phones and tablets ------------------------

  // Each key by its key-script token, with the USB usage it types.
  const screenKeys = {
    2: { usage: 31, label: '2 \u266a', title: 'Music (the sound card at 220h)' },
    Enter: { usage: 40, label: 'Enter', title: 'Enter' },
    Esc: { usage: 41, label: 'Esc', title: 'Esc' },
    Up: { usage: 82, label: '\u25b2', title: 'Up' },
    Down: { usage: 81, label: '\u25bc', title: 'Down' },
    Minus: { usage: 45, label: '\u2212', title: 'Previous photo (-)' },
    Equals: { usage: 46, label: '+', title: 'Next photo (+)' },
  };
  // What the report asks on each of its screens, told by the screen's size:
  // the first question and the last screen are text mode, the menu and the
  // text pages 640x480, the slide shows 320x240.
  function keysForScreen() {
    if (ended) return ['Enter'];
    if (canvas.width === 720) return ['2', 'Enter'];
    if (canvas.width === 640) return ['Up', 'Down', 'Enter', 'Esc'];
    return ['Minus', 'Equals', 'Esc'];
  }
  let touchDevice = navigator.maxTouchPoints > 0 ||
                    (window.matchMedia && matchMedia('(any-pointer: coarse)').matches);
  let keysShown = '';

  function showKeys() {
    if (!touchDevice || !module) {
      keysPanel.hidden = true;
      return;
    }
    const wanted = keysForScreen();
    if (wanted.join(' ') === keysShown) return;
    keysShown = wanted.join(' ');
    keysPanel.textContent = '';
    for (const token of wanted) {
      const key = screenKeys[token];
      const button = document.createElement('button');
      button.type = 'button';
      button.dataset.key = token;
      button.textContent = key.label;
      button.title = key.title;
      button.setAttribute('aria-label', key.title);
      keysPanel.appendChild(button);
    }
    keysPanel.hidden = false;
  }

  keysPanel.addEventListener('click', function (event) {
    const button = event.target.closest('button[data-key]');
    if (!button || !module) return;
    startSound();
    if (ended) startAgain();
    else typeKey(screenKeys[button.dataset.key].usage, 0);
  });

  // A swipe across the picture in a slide show: left for the next photo,
  // right for the one before, as photo viewers have it.
  const stage = canvas.parentElement;
  let swipe = null;
  stage.addEventListener('touchstart', function (event) {
    if (!touchDevice) { touchDevice = true; showKeys(); }
    const touch = event.changedTouches[0];
    swipe = event.touches.length === 1 ? { x: touch.clientX, y: touch.clientY } : null;
  }, { passive: true });
  stage.addEventListener('touchend', function (event) {
    if (!swipe || !module) return;
    const touch = event.changedTouches[0];
    const dx = touch.clientX - swipe.x;
    const dy = touch.clientY - swipe.y;
    swipe = null;
    if (Math.abs(dx) < 40 || Math.abs(dx) < Math.abs(dy) * 1.5) return;
    startSound();
    if (!ended && canvas.width < 640) typeKey(dx < 0 ? screenKeys.Equals.usage : screenKeys.Minus.usage, 0);
  }, { passive: true });

  // --- fetching --------------------------------------------------------

  // What the program, or its start, waits for: shown as a bar with bytes.
  const waited = new Set();
  let loadingTimer = null;

  function showProgress() {
    let total = 0;
    let have = 0;
    const what = [];
    for (const item of waited) {
      total += Math.max(item.size, item.received);
      have += item.received;
      if (what.indexOf(item.label) < 0) what.push(item.label);
    }
    if (waited.size === 0) {
      clearTimeout(loadingTimer);
      loadingTimer = null;
      loading.hidden = true;
      return;
    }
    document.getElementById('loading-text').textContent =
      'Loading ' + what.join(', ') + ': ' + kilobytes(have) + ' of ' + kilobytes(total);
    const bar = loading.querySelector('progress');
    bar.max = Math.max(total, 1);
    bar.value = have;
    // A short wait passes without a flash of the bar.
    if (loading.hidden && !loadingTimer)
      loadingTimer = setTimeout(function () {
        loadingTimer = null;
        if (waited.size) loading.hidden = false;
      }, vellorum.firstPicture < 0 ? 0 : 150);
  }

  function fetchFailure(url, response) {
    return new Error(url + ': ' + response.status + (response.statusText ? ' ' + response.statusText : ''));
  }

  // The bytes at `url`; a gzipped file (as vlt web writes them) unpacked by
  // the page itself, so that no server setting is needed. A server that
  // sends it with Content-Encoding: gzip has unpacked it already.
  // `item.received` counts what came over the wire.
  async function fetchBytes(url, item, options) {
    const response = await fetch(url, options || {});
    if (!response.ok) throw fetchFailure(url, response);
    if (!item.size) item.size = Number(response.headers.get('Content-Length')) || 0;
    const parts = [];
    const reader = response.body.getReader();
    for (;;) {
      const part = await reader.read();
      if (part.done) break;
      parts.push(part.value);
      item.received += part.value.length;
      if (waited.has(item)) showProgress();
    }
    let bytes = new Uint8Array(item.received);
    let at = 0;
    for (const part of parts) { bytes.set(part, at); at += part.length; }
    if (/\.gz$/.test(url) && bytes[0] === 0x1f && bytes[1] === 0x8b) {
      const unpacked = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
      bytes = new Uint8Array(await new Response(unpacked).arrayBuffer());
    }
    vellorum.fetched.push(url);
    return bytes;
  }

  // Fetches the program waits for come first; the ones it will probably
  // want next go one at a time once none of those is on its way.
  const network = { urgent: 0, later: [], laterBusy: false };

  function nextLater() {
    if (network.urgent > 0 || network.laterBusy) return;
    while (network.later.length) {
      const piece = network.later.shift();
      if (piece.file.gone || piece.state) continue;
      network.laterBusy = true;
      piece.file.load(piece, false).then(function () {
        network.laterBusy = false;
        nextLater();
      });
      return;
    }
  }

  // A file in the program's folder that arrives while the program runs:
  // there at its full size from the start, each piece written into it when
  // it has come. The program's DOS reads wait for the pieces they touch
  // (web_host.cpp); what is not there yet reads as zeros to the loader,
  // which finds no data chunk in it.
  function LazyFile(path, size, pieces) {
    this.path = path;
    this.size = size;
    this.gone = false;
    this.pieces = pieces.map(function (p) {
      const url = p.file.split('/').map(encodeURIComponent).join('/');
      return { file: null, url: url, offset: p.offset, bytes: p.bytes, label: p.label,
               item: { size: p.packed || 0, received: 0, label: p.label }, state: null, data: null };
    });
    for (const piece of this.pieces) piece.file = this;
  }
  LazyFile.prototype.covering = function (offset, count) {
    const end = offset + Math.max(count, 1);
    return this.pieces.filter(function (p) { return p.offset < end && p.offset + p.bytes > offset; });
  };
  LazyFile.prototype.ready = function (offset, count) {
    return this.covering(offset, count).every(function (p) { return p.state === 'here'; });
  };
  LazyFile.prototype.create = function () {
    module.FS.writeFile(this.path, new Uint8Array(0));
    module.FS.truncate(this.path, this.size);
    for (const piece of this.pieces) if (piece.data) this.write(piece);
  };
  LazyFile.prototype.write = function (piece) {
    if (this.gone || !module || !module.FS.analyzePath(this.path).exists) return;
    const stream = module.FS.open(this.path, 'r+');
    module.FS.write(stream, piece.data, 0, piece.data.length, piece.offset);
    module.FS.close(stream);
    piece.data = null;
    piece.state = 'here';
  };
  // Fetches a piece, again and again while the network fails, so that a
  // program waiting for it goes on once it is back.
  LazyFile.prototype.load = function (piece, urgent) {
    if (!piece.state) {
      const file = this;
      piece.state = 'coming';
      piece.promise = (async function () {
        for (let attempt = 0; ; attempt++) {
          try {
            piece.item.received = 0;
            const data = await fetchBytes(piece.url, piece.item);
            if (data.length !== piece.bytes)
              throw new Error(piece.url + ' holds ' + data.length + ' bytes, not ' + piece.bytes);
            if (attempt > 0 && status.className === 'error') say('Loaded ' + piece.label + ' after all.');
            piece.data = data;
            if (module) file.write(piece);
            else piece.state = 'fetched';
            return;
          } catch (error) {
            if (file.gone) return;
            if (waited.has(piece.item) || urgent)
              say('Loading ' + piece.label + ' failed (' + error.message + '); trying again.', 'error');
            await new Promise(function (r) { setTimeout(r, Math.min(1000 * 2 ** attempt, 8000)); });
          }
        }
      })();
    }
    if (!urgent) return piece.promise;
    network.urgent++;
    waited.add(piece.item);
    showProgress();
    return piece.promise.then(function () {
      network.urgent--;
      waited.delete(piece.item);
      showProgress();
      nextLater();
    });
  };
  // A new start ends the run that waits (it stops at once, web_host.cpp),
  // whether or not the network ever brings what it waited for.
  let endWait = null;
  LazyFile.prototype.wait = function (offset, count) {
    const file = this;
    const pieces = Promise.all(this.covering(offset, count).map(function (p) {
      return p.state === 'here' ? null : file.load(p, true);
    }));
    const ended = new Promise(function (resolve) { endWait = resolve; });
    return Promise.race([pieces, ended]).then(function () { endWait = null; });
  };
  LazyFile.prototype.soon = function (offset, count) {
    for (const piece of this.covering(offset, count))
      if (!piece.state && network.later.indexOf(piece) < 0) network.later.push(piece);
    nextLater();
  };

  function lazyFile(path) {
    for (const show of shows.values())
      for (const file of show.files) if (file.path === path) return file;
    return null;
  }

  // --- the program's folders -------------------------------------------

  function removeFolder(dir) {
    const show = shows.get(dir);
    if (show) for (const file of show.files) file.gone = true;
    shows.delete(dir);
    const FS = module.FS;
    if (!FS.analyzePath(dir).exists) return;
    for (const name of FS.readdir(dir))
      if (name !== '.' && name !== '..') FS.unlink(dir + '/' + name);
    FS.rmdir(dir);
  }

  // Once a run has started in `dir`, what no run will show again goes.
  function freeFoldersBut(dir) {
    for (const other of Array.from(shows.keys())) if (other !== dir) removeFolder(other);
  }
  // The folders the program's file system holds.
  vellorum.folders = function () {
    return module.FS.readdir('/').filter(function (n) { return n.startsWith('show-'); })
      .map(function (n) { return '/' + n; });
  };

  function newFolder() {
    const dir = '/show-' + ++drops;
    module.FS.mkdir(dir);
    return dir;
  }

  // The published report's module (or the one it lacks) for a folder.
  function moduleFor(dir) {
    if (!publishedModule) return null;
    const path = dir + '/' + programFiles.tune;
    const published = publishedModule.file;
    if (published && !published.gone && published.ready(0, published.size)) {
      module.FS.writeFile(path, module.FS.readFile(published.path));
      return null;
    }
    const file = new LazyFile(path, publishedModule.bytes, [publishedModule.piece]);
    file.create();
    return file;
  }

  // --- reports of one's own ---------------------------------------------

  // What a file that is not a report often is, by its first bytes.
  function pictureKind(bytes) {
    const text = String.fromCharCode.apply(null, bytes.subarray(0, 12));
    if (bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff) return 'a JPEG picture';
    if (text.startsWith('\x89PNG')) return 'a PNG picture';
    if (text.startsWith('GIF8')) return 'a GIF picture';
    if (text.startsWith('RIFF') && text.slice(8, 12) === 'WEBP') return 'a WebP picture';
    if (text.slice(4, 8) === 'ftyp') return 'a HEIC picture or a video';
    if (text.startsWith('PK\x03\x04')) return 'a ZIP archive';
    if (text.startsWith('%PDF')) return 'a PDF document';
    return '';
  }

  async function openFiles(files) {
    if (!module || stopped) return;
    let report = null;
    let tune = null;
    for (const file of files) {
      const name = file.name.toLowerCase();
      if (name.endsWith('.vlt')) report = file;
      else if (name.endsWith('.mod')) tune = file;
      else {
        say(file.name + ' is neither a report (.vlt) nor a module (.mod).', 'error');
        return;
      }
    }
    if (!report) {
      say('Drop a report.vlt too: a module alone has no photos to show.', 'error');
      return;
    }
    const goesOn = folder && !ended ? ' The report on show goes on.' : '';
    let reportBytes, tuneBytes;
    try {
      reportBytes = new Uint8Array(await report.arrayBuffer());
      tuneBytes = tune ? new Uint8Array(await tune.arrayBuffer()) : null;
    } catch (error) {
      say('The file could not be read: ' + error.message + '.' + goesOn, 'error');
      return;
    }
    const kind = pictureKind(reportBytes);
    if (kind) {
      say(report.name + ' is ' + kind + ', not a report: vlt pack or vlt build turns pictures ' +
          'into one.' + goesOn, 'error');
      return;
    }
    // Checked as vlt check does before anything stops: a file the program
    // cannot show leaves the running report as it is.
    const dir = newFolder();
    const path = dir + '/' + programFiles.photo;
    module.FS.writeFile(path, reportBytes);
    reportBytes = null;
    const problem = module.UTF8ToString(module._vellorum_check(cString(path), cString(report.name)));
    freeScratch();
    if (problem) {
      removeFolder(dir);
      say(report.name + ' is not a report the program can show: ' +
          problem.replace(report.name + ': ', '') + '.' + goesOn, 'error');
      return;
    }
    const arriving = [];
    if (tuneBytes) module.FS.writeFile(dir + '/' + programFiles.tune, tuneBytes);
    else {
      const lazy = moduleFor(dir);
      if (lazy) arriving.push(lazy);
    }
    shows.set(dir, { reportName: report.name, moduleName: tune ? tune.name : publishedModule ?
                     publishedModule.name : '', files: arriving, module: arriving[0] || null });
    say('Showing ' + report.name + (tune ? ' with ' + tune.name : '') + '.');
    start(dir, '');
  }

  document.getElementById('file').addEventListener('change', function (event) {
    openFiles(Array.from(event.target.files));
    event.target.value = '';
    canvas.focus();
  });
  let dragDepth = 0;
  window.addEventListener('dragenter', function (event) {
    event.preventDefault();
    if (++dragDepth === 1) document.body.classList.add('dragging');
  });
  window.addEventListener('dragleave', function () {
    if (--dragDepth <= 0) { dragDepth = 0; document.body.classList.remove('dragging'); }
  });
  window.addEventListener('dragover', function (event) { event.preventDefault(); });
  window.addEventListener('drop', function (event) {
    event.preventDefault();
    dragDepth = 0;
    document.body.classList.remove('dragging');
    openFiles(Array.from(event.dataTransfer.files));
  });
  vellorum.open = openFiles;

  // --- the run -----------------------------------------------------------

  // Strings in wasm memory for the calls that take strings; the program
  // copies what it keeps, so they are freed after each call.
  const scratch = [];
  function cString(text) {
    const size = module.lengthBytesUTF8(text) + 1;
    const pointer = module._malloc(size);
    module.stringToUTF8(text, pointer, size);
    scratch.push(pointer);
    return pointer;
  }
  function freeScratch() {
    while (scratch.length) module._free(scratch.pop());
  }

  function start(dir, script) {
    if (stopped) return false;
    folder = dir;
    ended = false;
    vellorum.ended = null;
    const error = module.UTF8ToString(module._vellorum_start(cString(dir), cString(script)));
    freeScratch();
    if (!error && endWait) endWait();
    if (error) say('The key script in the address has a fault: ' + error + '.', 'error');
    showKeys();
    return !error;
  }
  vellorum.start = start;
  vellorum.folder = function () { return folder; };

  function startAgain() {
    if (start(folder, '')) say('The report starts again.');
  }

  const page = {
    clock: performance.now(),
    startWaiter: null,
    wake: null,
    tick: null,
    present: present,
    shot: function (name, frame) {
      vellorum.shots[name] = {
        frame: frame, png: canvas.toDataURL('image/png'), stats: vellorum.stats(),
      };
    },
    sound: function (pointer, frames) {
      if (!sound.on) return;
      sound.push(soundChunk(pointer, frames));
      vellorum.soundFrames += frames;
    },
    // The program's sound has been silent a while (true) or has come back
    // (false): the output pauses meanwhile, and starts again from an empty
    // queue so that no stale silence delays what comes.
    soundQuiet: function (quiet) {
      vellorum.soundQuiet = quiet;
      if (!sound.on || sound.quiet === quiet) return;
      sound.quiet = quiet;
      sound.flush();
      if (quiet) sound.context.suspend();
      else sound.context.resume();
    },
    message: function (kind, text) {
      if (kind === 'error') say('The report stopped: ' + ownNames(text), 'error');
      else say(text, kind);
    },
    console: function (line) { vellorum.transcript.push(line); console.log(line); },
    report: function (title, refusal) {
      document.title = title ? title + ' \u2014 Vellorum' : 'Vellorum';
      if (refusal) {
        ended = true;
        showKeys();
        say('This report cannot be shown: ' + ownNames(refusal), 'error');
      }
      freeFoldersBut(folder);
    },
    ended: function (code) {
      ended = true;
      vellorum.ended = code;
      showKeys();
      if (status.className !== 'error')
        say('The report has ended. Press a key or tap the picture to start it again.');
    },
    fileReady: function (path, offset, count) {
      const file = lazyFile(path);
      return !file || file.ready(offset, count);
    },
    fileWait: function (path, offset, count) {
      const file = lazyFile(path);
      return file ? file.wait(offset, count) : Promise.resolve();
    },
    fileSoon: function (path, offset, count) {
      const file = lazyFile(path);
      if (file) file.soon(offset, count);
    },
  };

  // An abort of the program once it runs: Emscripten's abort() (which
  // calls onAbort, then throws a RuntimeError) or a trap of the wasm, an
  // access out of bounds for one, which throws a RuntimeError of its own.
  // Either comes out of whatever call into the wasm was under way, mostly
  // one resumed from a promise, so the page listens for both. The program
  // cannot go on from there: the page says so once and hands it nothing more.
  // Before the program is loaded, the loader's own failure says it.
  function programStopped(reason) {
    if (!module) return false;
    if (stopped) return true;
    const detail = String(reason && reason.message !== undefined ? reason.message : reason);
    console.error('vellorum: the program stopped with an internal error: ' +
                  (detail || 'abort()'));
    say('The program stopped with an internal error; reload the page to start again.', 'error');
    stopped = true;
    vellorum.stopped = detail || 'abort()';
    if (sound.on) {
      sound.on = false;
      sound.context.suspend();
    }
    soundButton.disabled = true;
    return true;
  }
  function isWasmError(error) {
    return typeof WebAssembly === 'object' && error instanceof WebAssembly.RuntimeError;
  }
  window.addEventListener('error', function (event) {
    if (isWasmError(event.error) && programStopped(event.error)) event.preventDefault();
  });
  window.addEventListener('unhandledrejection', function (event) {
    if (isWasmError(event.reason) && programStopped(event.reason)) event.preventDefault();
  });

  vellorum.soundState = function () { return sound.context ? sound.context.state : 'none'; };

  vellorum.stats = function () {
    if (!module) return null;
    const stat = module._vellorum_stat;
    return {
      framesEmulated: stat(0), picturesShown: stat(1), picturesLost: stat(2),
      browserLate: stat(3), busiestTurnMs: stat(5), firstPicture: vellorum.firstPicture,
    };
  };

  // --- the start -------------------------------------------------------

  // The published report's folder: its files at full size, the data chunk
  // (if it has one) fetched at once, the photos and the module as they are
  // wanted.
  function publishedShow(manifest) {
    const report = manifest.report;
    const recordBytes = programFiles.recordBytes || 64778;
    const pieces = report.pieces.map(function (p) {
      const photo = p.bytes === recordBytes && p.offset % recordBytes === 0;
      return Object.assign({ chunk: !photo, label: photo ? 'photo ' + (p.offset / recordBytes + 1)
                                                          : 'the report\u2019s menu and texts' }, p);
    });
    const show = { reportName: report.name, moduleName: '', files: [], module: null,
                   reportFile: null, reportPieces: pieces };
    if (manifest.module) {
      show.moduleName = manifest.module.name;
      publishedModule = {
        name: manifest.module.name, bytes: manifest.module.bytes,
        piece: { file: manifest.module.file, offset: 0, bytes: manifest.module.bytes,
                 packed: manifest.module.bytes, label: 'the music (' + manifest.module.name + ')' },
      };
    }
    return show;
  }

  async function boot() {
    layout();
    if (location.protocol === 'file:') {
      say('This page needs a web server: opened from disk, the browser keeps it from reading ' +
          'its own files. In its folder run  python3 -m http.server  and open ' +
          'http://localhost:8000/ instead.', 'error');
      return;
    }
    if (typeof WebAssembly !== 'object') {
      say('This browser cannot run WebAssembly, which the report needs.', 'error');
      return;
    }
    if (typeof DecompressionStream !== 'function') {
      say('This browser cannot unpack the page\u2019s files (it has no DecompressionStream); ' +
          'a recent Chrome, Edge, Firefox or Safari can.', 'error');
      return;
    }
    // Everything the start needs is asked for at once: the list of the
    // report's pieces, the program's script and its wasm; then the data
    // chunk, as soon as the list names it.
    const startItems = {
      script: { size: 0, received: 0, label: 'the program' },
      wasm: { size: 0, received: 0, label: 'the program' },
      manifest: { size: 0, received: 0, label: 'the report' },
    };
    for (const item of Object.values(startItems)) waited.add(item);
    showProgress();
    const fresh = { cache: 'no-cache' };
    const manifestBytes = fetchBytes(Manifest, startItems.manifest, fresh);
    const scriptBytes = fetchBytes(ProgramScript, startItems.script, fresh);
    const wasmBytes = fetchBytes(ProgramWasm, startItems.wasm, fresh);
    for (const p of [manifestBytes, scriptBytes, wasmBytes]) p.catch(function () {});
    const manifest = manifestBytes.then(function (bytes) {
      const parsed = JSON.parse(new TextDecoder().decode(bytes));
      if (parsed.program) {
        startItems.script.size = startItems.script.size || parsed.program[ProgramScript] || 0;
        startItems.wasm.size = startItems.wasm.size || parsed.program[ProgramWasm] || 0;
      }
      const show = publishedShow(parsed);
      // The report's file, before the program is there to hold it.
      show.reportFile = new LazyFile('', parsed.report.bytes, show.reportPieces);
      show.reportFile.pieces.forEach(function (piece, i) {
        if (show.reportPieces[i].chunk) show.reportFile.load(piece, true);
      });
      return show;
    });
    manifest.catch(function () {});
    try {
      const script = await scriptBytes;
      const url = URL.createObjectURL(new Blob([script], { type: 'text/javascript' }));
      await new Promise(function (resolve, reject) {
        const loader = document.createElement('script');
        loader.src = url;
        loader.onload = resolve;
        loader.onerror = function () { reject(new Error(ProgramScript + ' does not run')); };
        document.head.appendChild(loader);
      });
      URL.revokeObjectURL(url);
      if (typeof createVellorum !== 'function') throw new Error(ProgramScript + ' holds no program');
      let wasmFailed = null;
      const wasmFailure = new Promise(function (resolve, reject) { wasmFailed = reject; });
      const instantiateWasm = function (imports, receive) {
        wasmBytes.then(function (bytes) { return WebAssembly.instantiate(bytes, imports); })
          .then(function (result) { receive(result.instance, result.module); }, wasmFailed);
        return {};
      };
      module = await Promise.race([createVellorum({
        page: page,
        instantiateWasm: instantiateWasm,
        onAbort: programStopped,
        print: function (text) { console.log(text); },
        printErr: function (text) { console.warn(text); },
      }), wasmFailure]);
    } catch (error) {
      waited.clear();
      showProgress();
      const text = String(error && error.message ? error.message : error)
        .replace(/\s*Build with -s ASSERTIONS=1 for more info\.?/, '').replace(/\.$/, '');
      say('The program could not be loaded (' + text + ').', 'error');
      return;
    }
    waited.delete(startItems.script);
    waited.delete(startItems.wasm);
    programFiles.photo = module.UTF8ToString(module._vellorum_photo_file());
    programFiles.tune = module.UTF8ToString(module._vellorum_module_file());
    programFiles.recordBytes = module._vellorum_record_bytes();
    let show;
    try {
      show = await manifest;
    } catch (error) {
      waited.clear();
      showProgress();
      say('The report could not be loaded (' + error.message + '). Open a report of ' +
          'your own with the button below.', 'error');
      vellorum.ready = true;
      return;
    }
    waited.delete(startItems.manifest);
    const dir = newFolder();
    const reportFile = show.reportFile;
    reportFile.path = dir + '/' + programFiles.photo;
    reportFile.create();
    show.files.push(reportFile);
    if (publishedModule) {
      show.module = moduleFor(dir);
      publishedModule.file = show.module;
      if (show.module) show.files.push(show.module);
    }
    shows.set(dir, show);
    // The data chunk: the program's start needs it.
    await Promise.all(reportFile.pieces.filter(function (p) { return p.state === 'coming'; })
                        .map(function (p) { return p.promise; }));
    showProgress();
    const script = new URLSearchParams(location.search).get('keys') || '';
    if (start(dir, script))
      say(script ? 'Playing the key script from the address.'
                 : touchDevice ? 'The keys on the screen answer the report; a swipe turns its photos.'
                 : 'A digit 2 to 9 answers the sound card question with music, Enter without. ' +
                   'Arrow keys, Enter and Esc in the menu.');
    vellorum.ready = true;
    canvas.focus();
  }

  boot();
})();
