// driver/sanitizer_options: how the sanitizers behave in a program built
// with KARVEN_SANITIZE (linked into the program only then).
//
// A finding ends the run with status 99, which no run of the program
// returns by itself, so that no test can take a finding for an expected
// failure. The tests run the program under faketime, whose library is
// preloaded ahead of the sanitizers' runtime: the link-order check is off,
// and the allocator never reads the clock to time its returns of memory to
// the system, since a first clock read inside the allocator sends
// libfaketime's set-up back into malloc, which then waits for itself.
// ASAN_OPTIONS and UBSAN_OPTIONS given in the environment still apply on
// top of these.
extern "C" const char* __asan_default_options() {
    return "verify_asan_link_order=0:allocator_release_to_os_interval_ms=-1:exitcode=99";
}
extern "C" const char* __ubsan_default_options() { return "exitcode=99:print_stacktrace=1"; }
extern "C" const char* __tsan_default_options() { return "exitcode=99:halt_on_error=1"; }
