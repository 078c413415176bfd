// Runtime helpers that SDL's audio code calls by name from its inline JavaScript, which the
// linker cannot see; depending on them here keeps them in the page's script.
mergeInto(LibraryManager.library, {
  tc_web_runtime_deps__deps: ["$autoResumeAudioContext", "$dynCall"],
  tc_web_runtime_deps: function () {},
});
