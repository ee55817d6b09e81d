// Linked into the window's test programs and the storm when they are built
// with ThreadSanitizer.
//
// Qt comes from the system, without ThreadSanitizer: its threads (the
// raster painter's thread pool among them) allocate and free through calls
// the sanitizer intercepts, and an event posted to another thread is handed
// over under Qt's own lock; those locks are invisible to the sanitizer,
// which makes every such hand-over look like a race. Calls made from
// libraries that are not instrumented are left out; every access our code
// makes is still checked. TSAN_OPTIONS adds to this.
extern "C" const char* __tsan_default_options() { return "ignore_noninstrumented_modules=1"; }
