// The page around the program: loads the wasm and the sample report, hands
// it the keys, shows its pictures on the canvas, plays its sound, and opens
// reports that are dropped on it or picked with the file button.
'use strict';

(function () {
  // The sample report and its tune, beside the page.
  const SampleReport = 'report.vlt';
  const SampleTune = 'amu-liz.mod';
  // What the program says of its files once it is loaded: the names it
  // opens them by, and what a report starts with: a photo record of
  // recordBytes, or the data chunk's magic when it has no photos of its own.
  const programFiles = { photo: '', tune: '', recordBytes: 0, chunkMagic: '' };
  // Sound frames the output keeps queued before it plays: about 23 ms, as
  // the window host's device buffer.
  const SoundBufferFrames = 1024;

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const status = document.getElementById('status');
  const soundButton = document.getElementById('sound');

  // What tests and people can look at from the console.
  const vellorum = (window.vellorum = {
    ready: false, shots: {}, messages: [], transcript: [], ended: null, firstPicture: -1,
    soundFrames: 0, soundUnderruns: 0, soundQuiet: false, stopped: null,
    stats: null, start: null,
  });

  let module = null;
  let folder = '/sample';
  let drops = 0;
  let ended = false;
  let stopped = false; // the program aborted: nothing more is handed to it

  function say(text, kind) {
    if (stopped) return; // that sentence stays until the page is reloaded
    status.textContent = text;
    status.title = text;
    status.className = kind === 'error' ? 'error' : '';
    vellorum.messages.push({ kind: kind || 'info', text: text });
  }

  // --- the picture -----------------------------------------------------

  function layout() {
    const stage = canvas.parentElement;
    // In device pixels, so that whole factors stay whole on a scaled display.
    const ratio = window.devicePixelRatio || 1;
    const width = stage.clientWidth * ratio;
    const height = stage.clientHeight * ratio;
    // 4:3 whatever the mode, at a whole multiple of the picture's width
    // where one fits (its height follows from 4:3, so 720x400 text is shown
    // at 720x540, each pixel as wide as the next).
    const across = canvas.width;
    const scale = Math.floor(Math.min(width / across, height / ((across * 3) / 4)));
    let w = scale >= 1 ? across * scale : Math.min(width, (height * 4) / 3);
    w = Math.floor(w);
    canvas.style.width = w / ratio + 'px';
    canvas.style.height = (w * 3) / 4 / ratio + 'px';
  }
  window.addEventListener('resize', layout);

  function present(pointer, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      layout();
    }
    const bytes = new Uint8ClampedArray(module.HEAPU8.buffer, pointer, width * height * 4);
    context.putImageData(new ImageData(bytes, width, height), 0, 0);
    if (vellorum.firstPicture < 0) vellorum.firstPicture = performance.now();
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
    if (usage !== undefined && module._vellorum_key(usage, modifiers(event))) {
      event.preventDefault();
      if (page.wake) page.wake();
    }
  });
  canvas.addEventListener('click', function () {
    startSound();
    if (ended) startAgain();
  });
  document.getElementById('full').addEventListener('click', toggleFullscreen);
  document.getElementById('snap').addEventListener('click', screenshot);

  // --- reports of one's own ---------------------------------------------

  function readFile(file) {
    return new Promise(function (resolve, reject) {
      const reader = new FileReader();
      reader.onload = function () { resolve(new Uint8Array(reader.result)); };
      reader.onerror = function () { reject(new Error('cannot read ' + file.name)); };
      reader.readAsArrayBuffer(file);
    });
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
    let reportBytes, tuneBytes;
    try {
      reportBytes = await readFile(report);
      tuneBytes = tune ? await readFile(tune)
                       : module.FS.readFile('/sample/' + programFiles.tune);
    } catch (error) {
      say('The file could not be read: ' + error.message + '.', 'error');
      return;
    }
    const magic = String.fromCharCode.apply(
        null, reportBytes.subarray(0, programFiles.chunkMagic.length));
    if (reportBytes.length < programFiles.recordBytes && magic !== programFiles.chunkMagic) {
      say(report.name + ' is not a report: it holds ' + reportBytes.length +
          ' bytes, less than one photo.', 'error');
      return;
    }
    const dir = '/report-' + ++drops;
    module.FS.mkdir(dir);
    module.FS.writeFile(dir + '/' + programFiles.photo, reportBytes);
    module.FS.writeFile(dir + '/' + programFiles.tune, tuneBytes);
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

  // A string in wasm memory, for the one call that takes strings: each gets
  // a block of its own, all freed once the call returns (the program copies
  // what it keeps).
  const scratch = [];
  function cString(text) {
    const size = module.lengthBytesUTF8(text) + 1;
    const pointer = module._malloc(size);
    module.stringToUTF8(text, pointer, size);
    scratch.push(pointer);
    return pointer;
  }

  function start(dir, script) {
    if (stopped) return false;
    folder = dir;
    ended = false;
    vellorum.ended = null;
    const error = module.UTF8ToString(module._vellorum_start(cString(dir), cString(script)));
    while (scratch.length) module._free(scratch.pop());
    if (error) say('The key script in the address has a fault: ' + error + '.', 'error');
    return !error;
  }
  vellorum.start = start;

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
      if (kind === 'error') say('The report stopped: ' + text, 'error');
      else say(text, kind);
    },
    console: function (line) { vellorum.transcript.push(line); console.log(line); },
    report: function (title, refusal) {
      document.title = title ? title + ' \u2014 Vellorum' : 'Vellorum';
      if (refusal) {
        ended = true;
        say('This report cannot be shown: ' + refusal, 'error');
      }
    },
    ended: function (code) {
      ended = true;
      vellorum.ended = code;
      if (status.className !== 'error')
        say('The report has ended. Press a key or click the picture to start it again.');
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

  async function fetchBytes(name) {
    const response = await fetch(name);
    if (!response.ok) throw new Error(name + ': ' + response.status + ' ' + response.statusText);
    return new Uint8Array(await response.arrayBuffer());
  }

  async function boot() {
    layout();
    if (typeof WebAssembly !== 'object' || typeof createVellorum !== 'function') {
      say('This browser cannot run WebAssembly, which the report needs.', 'error');
      return;
    }
    const samples = Promise.all([fetchBytes(SampleReport), fetchBytes(SampleTune)]);
    samples.catch(function () {});
    // The wasm is fetched here rather than by the loader, so that a missing
    // or refused file is named on the page.
    let wasmFailed = null;
    const wasmFailure = new Promise(function (resolve, reject) { wasmFailed = reject; });
    function instantiateWasm(imports, receive) {
      fetch('vellorum.wasm').then(function (response) {
        if (!response.ok)
          throw new Error('vellorum.wasm: ' + response.status + ' ' + response.statusText);
        const type = response.headers.get('Content-Type') || '';
        if (WebAssembly.instantiateStreaming && type.startsWith('application/wasm'))
          return WebAssembly.instantiateStreaming(response, imports);
        return response.arrayBuffer().then(function (bytes) {
          return WebAssembly.instantiate(bytes, imports);
        });
      }).then(function (result) { receive(result.instance, result.module); }, wasmFailed);
      return {};
    }
    try {
      module = await Promise.race([createVellorum({
        page: page,
        instantiateWasm: instantiateWasm,
        onAbort: programStopped,
        print: function (text) { console.log(text); },
        printErr: function (text) { console.warn(text); },
      }), wasmFailure]);
    } catch (error) {
      const text = String(error && error.message ? error.message : error)
        .replace(/\s*Build with -s ASSERTIONS=1 for more info\.?/, '').replace(/\.$/, '');
      say('The program could not be loaded (' + text + ').', 'error');
      return;
    }
    programFiles.photo = module.UTF8ToString(module._vellorum_photo_file());
    programFiles.tune = module.UTF8ToString(module._vellorum_module_file());
    programFiles.recordBytes = module._vellorum_record_bytes();
    programFiles.chunkMagic = module.UTF8ToString(module._vellorum_chunk_magic());
    let sample;
    try {
      sample = await samples;
    } catch (error) {
      say('The sample report could not be loaded (' + error.message + '). Open a report of ' +
          'your own with the button below.', 'error');
      vellorum.ready = true;
      return;
    }
    module.FS.mkdir('/sample');
    module.FS.writeFile('/sample/' + programFiles.photo, sample[0]);
    module.FS.writeFile('/sample/' + programFiles.tune, sample[1]);
    const script = new URLSearchParams(location.search).get('keys') || '';
    if (start('/sample', script))
      say(script ? 'Playing the key script from the address.'
                 : 'A digit 2 to 9 answers the sound card question with music, Enter without. ' +
                   'Arrow keys, Enter and Esc in the menu.');
    vellorum.ready = true;
    canvas.focus();
  }

  const loader = document.createElement('script');
  loader.src = 'vellorum.js';
  loader.onload = boot;
  loader.onerror = function () {
    say('The program (vellorum.js) could not be loaded from the server.', 'error');
  };
  document.head.appendChild(loader);
})();
