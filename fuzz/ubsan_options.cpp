// The fuzz targets' UndefinedBehaviorSanitizer defaults, so that a plain run
// of a target needs no UBSAN_OPTIONS: a report halts the run (the engine's
// C source is built recoverable and would otherwise only print), except for
// the engine's own pattern named in ubsan.supp. UBSAN_OPTIONS still
// overrides each setting.
extern "C" const char* __ubsan_default_options() {
  return "halt_on_error=1:print_stacktrace=1:suppressions=" CB_UBSAN_SUPPRESSIONS;
}
