// driver/sanitizer_options: how the sanitizers behave in a program built
// with KARVEN_SANITIZE (linked into the program only then).
//
// A finding ends the run with status 99, which no run of the program
// returns by itself, so that no test can take a finding for an expected
// failure. The link-order check is off, since the tests run the program
// under faketime, whose library is preloaded ahead of the sanitizers'.
// ASAN_OPTIONS and UBSAN_OPTIONS given in the environment still apply on
// top of these.
extern "C" const char* __asan_default_options() { return "verify_asan_link_order=0:exitcode=99"; }
extern "C" const char* __ubsan_default_options() { return "exitcode=99:print_stacktrace=1"; }
