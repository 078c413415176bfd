// The page's sound beside SDL's mixer (platform/web/WebSound.cpp calls it): the music decoded
// and looped by the browser itself, and the mixer's audio context put to sleep while the
// mixer has nothing to play. Both keep the idle menu's page quiet: the mixer's script
// processor wakes the page's thread some forty times a second even for silence, and a
// context at a tap's latency keeps the browser's audio threads busy in small buffers.
Module.tcSound = (function () {
  // After the mixer's last sound ends it stays awake this long, so a run of taps does not
  // put it to sleep and wake it between each two.
  var kMixerGraceMs = 1500;
  // Music answers no tap: a long output buffer lets the browser's audio threads run a few
  // times a second instead of every few milliseconds.
  var kMusicLatencySeconds = 0.3;

  var music = {
    context: null, gain: null, source: null, buffer: null, bufferPath: "",
    path: "", loop: true, wanted: false, paused: false, generation: 0,
    asked: undefined,  // whether we last asked the context to run (its state lags behind)
  };
  var mixer = { timer: 0, until: 0, asleep: false };
  var counts = { musicStarts: 0, mixerSleeps: 0, mixerWakes: 0, lastWakeMs: -1 };

  function musicContext() {
    if (music.context) return music.context;
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return null;
    try {
      music.context = new Context({ latencyHint: kMusicLatencySeconds });
    } catch (e) {
      music.context = new Context();  // a browser that takes no options
    }
    music.gain = music.context.createGain();
    music.gain.connect(music.context.destination);
    return music.context;
  }

  // The music's context runs only while a track sounds: a suspended one costs nothing. A
  // context's state changes a while after it is asked, and the asks run in order, so what
  // counts is what was asked last.
  function settle() {
    var context = music.context;
    if (!context || context.state === "closed") return;
    var run = music.wanted && !music.paused && music.source !== null;
    if (run && (music.asked !== true || context.state !== "running")) {
      context.resume().catch(function () {});
    } else if (!run && music.asked !== false) {
      context.suspend().catch(function () {});
    }
    music.asked = run;
  }

  function startSource() {
    var source = music.context.createBufferSource();
    source.buffer = music.buffer;
    source.loop = music.loop;
    source.connect(music.gain);
    source.onended = function () {
      if (music.source !== source) return;  // stopped for another track
      music.source = null;
      music.wanted = false;
      settle();
    };
    music.source = source;
    source.start();
    counts.musicStarts++;
    settle();
  }

  function stopSource() {
    if (!music.source) return;
    var source = music.source;
    music.source = null;
    try {
      source.stop();
    } catch (e) {
      // never started
    }
    source.disconnect();
  }

  function mixerContext() {
    var sdl = Module.SDL2;
    var context = sdl && sdl.audioContext;
    return context && context.state !== "closed" ? context : null;
  }

  function mixerCheck() {
    mixer.timer = 0;
    var context = mixerContext();
    if (!context) return;
    var now = performance.now();
    if (now < mixer.until) {
      mixer.timer = setTimeout(mixerCheck, mixer.until - now);
    } else if (Module._tc_web_mixer_busy()) {
      mixer.until = now + kMixerGraceMs;
      mixer.timer = setTimeout(mixerCheck, kMixerGraceMs);
    } else if (!mixer.asleep || context.state === "running") {
      mixer.asleep = true;
      context.suspend().catch(function () {});
      counts.mixerSleeps++;
    }
  }

  // A browser starts audio only after the player's first tap or key: a context made before
  // it waits suspended, and the music's goes on with the first one. The runtime resumes
  // the mixer's at that tap too (whether it sleeps or not), so its sleep is looked at again.
  ["pointerdown", "mousedown", "touchstart", "touchend", "keydown"].forEach(function (type) {
    window.addEventListener(type, function () {
      settle();
      if (mixer.asleep && !mixer.timer) mixer.timer = setTimeout(mixerCheck, kMixerGraceMs);
    }, { passive: true, capture: true });
  });

  return {
    // Starts the track at `path` in the page's file system; false when this browser has no
    // audio to play it with. A track the browser cannot decode goes back to the mixer
    // (Module._tc_web_music_unplayable).
    play: function (path, loop, volume) {
      var context = musicContext();
      if (!context) return false;
      stopSource();
      var generation = ++music.generation;
      music.path = path;
      music.loop = loop;
      music.wanted = true;
      music.paused = false;
      music.gain.gain.value = volume;
      if (music.buffer && music.bufferPath === path) {
        startSource();
        return true;
      }
      // One track is kept decoded: the one that plays (some 20 MB a minute).
      music.buffer = null;
      music.bufferPath = "";
      var bytes;
      try {
        bytes = FS.readFile(path);
      } catch (e) {
        return false;
      }
      var data = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
      var refused = function () {
        if (generation !== music.generation) return;
        music.wanted = false;
        Module._tc_web_music_unplayable(music.paused ? 1 : 0);
      };
      var decoded = function (buffer) {
        if (generation !== music.generation) return;
        music.buffer = buffer;
        music.bufferPath = path;
        if (music.wanted) startSource();
      };
      // The callbacks as well as the promise: older browsers have only the callbacks.
      var pending = context.decodeAudioData(data, decoded, refused);
      if (pending && pending.catch) pending.catch(function () {});
      return true;
    },
    stop: function () {
      ++music.generation;  // a decode still running is not wanted any more
      music.wanted = false;
      stopSource();
      settle();
    },
    pause: function () {
      music.paused = true;
      settle();
    },
    resume: function () {
      music.paused = false;
      settle();
    },
    playing: function () {
      return music.wanted && !music.paused;
    },
    volume: function (volume) {
      if (music.gain) music.gain.gain.value = volume;
    },
    // The mixer has something to play for at least `seconds`: its context runs until then
    // and as long as the mixer says it is busy after.
    mixerBusy: function (seconds) {
      var context = mixerContext();
      if (!context) return;
      // A sleep still under way ends before this wake (the asks run in order), so the
      // sound is never left waiting in a context that has just gone to sleep.
      if (mixer.asleep || context.state === "suspended") {
        mixer.asleep = false;
        var asked = performance.now();
        counts.mixerWakes++;
        context.resume().then(function () {
          counts.lastWakeMs = performance.now() - asked;
        }, function () {});
      }
      mixer.until = Math.max(mixer.until, performance.now() + seconds * 1000 + kMixerGraceMs);
      if (!mixer.timer) mixer.timer = setTimeout(mixerCheck, mixer.until - performance.now());
    },
    // For the page's tests and measurements: what plays, where.
    state: function () {
      var context = mixerContext();
      return {
        music: music.context ? music.context.state : "none",
        musicTime: music.context ? music.context.currentTime : 0,
        musicPath: music.source ? music.bufferPath : "",
        musicVolume: music.gain ? music.gain.gain.value : 0,
        mixer: context ? context.state : "none",
        musicStarts: counts.musicStarts,
        mixerSleeps: counts.mixerSleeps,
        mixerWakes: counts.mixerWakes,
        lastWakeMs: counts.lastWakeMs,
      };
    },
  };
})();
