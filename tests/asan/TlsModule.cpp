// A library that the dynamic thread-local storage test loads with dlopen:
// its thread-local block is allocated when a thread first touches it.

extern "C" {

// 40 bytes: one block of the allocator's 64-byte class.
thread_local void* tlsModuleSlots[5];

__attribute__((visibility("default"))) void** TlsModuleSlots() { return tlsModuleSlots; }

} // extern "C"
