// Linked into every program of a build with AddressSanitizer.
//
// A library loaded with dlopen keeps its thread-local variables in a block
// that the C library allocates with malloc on first use (libjpeg does, loaded
// by Qt's JPEG image plugin). This compiler's sanitizer runtime watches those
// allocations to give the leak check their bounds, and guesses them from the
// 16 bytes before the block whenever the block starts 16 bytes past a page
// boundary, a layout older C libraries used. Here those bytes are the
// sanitizer's own heap header, the guessed range covers gigabytes of
// unmapped memory, and the leak check at exit dies ("Tracer caught signal
// 11") in whichever program the heap happens to place such a block there.
//
// Not watching those calls loses nothing: the blocks are reached through
// each thread's table of them, which the leak check scans with the thread's
// own storage. tests/asan/ holds a program that places a block so and keeps
// a pointer only there. Settings from ASAN_OPTIONS come after these.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
