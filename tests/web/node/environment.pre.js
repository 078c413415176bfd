// A test run under node sees the environment it was started with, as a desktop test does
// (CTest's TILECRAFTER_ASSETS, TC_UPDATE_GOLDEN ...); a wasm program otherwise has only
// Emscripten's few defaults. All but CI: there a skipped test fails, because on the CI
// machine a skip means something is not installed, while here it says what a page lacks
// (a sound device that plays on a thread of its own, glibc's rand).
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  for (var name in process.env) {
    if (name !== "CI") ENV[name] = process.env[name];
  }
});

// What the program writes on stderr (node's own descriptor 2), kept instead while a test
// captures it (node/WithoutProcesses.cpp).
Module.tcCapturedStderr = null;
Module.preRun.push(function () {
  var write = FS.write;
  FS.write = function (stream, buffer, offset, length, position, canOwn) {
    if (stream.fd !== 2 || Module.tcCapturedStderr === null) return write.apply(this, arguments);
    Module.tcCapturedStderr += UTF8ArrayToString(HEAPU8, offset, length);
    return length;
  };
});
