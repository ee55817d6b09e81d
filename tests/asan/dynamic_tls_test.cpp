// The leak check at exit, in a program whose heap holds the thread-local
// block of a library loaded with dlopen 16 bytes past a page boundary, with
// the only pointer to a live allocation kept in that block. The program must
// end without a leak report and without the leak check failing
// (cmake/AsanDefaultOptions.cpp says why it could).

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace {

// Kept here, where the leak check finds them, rather than in a container
// whose destructor would run before the check.
void* heapFiller[4096];

constexpr uintptr_t kPage = 4096;
// The allocator's class for a 40-byte request: 16 bytes of header before
// each 40-byte block, in steps of 64.
constexpr size_t kBlockBytes = 40;
constexpr uintptr_t kClassStep = 64;

} // namespace

TEST(DynamicThreadLocalStorage, ABlockStartingJustPastAPageIsScannedByTheLeakCheck)
{
    void* module = ::dlopen(VM_TLS_MODULE, RTLD_NOW);
    ASSERT_NE(module, nullptr) << ::dlerror();
    auto slots = reinterpret_cast<void** (*)()>(::dlsym(module, "TlsModuleSlots"));
    ASSERT_NE(slots, nullptr) << ::dlerror();

    // Blocks of the same class, until the next one would start 16 bytes past
    // a page boundary; the thread-local block is that next one.
    size_t filled = 0;
    while (filled < std::size(heapFiller)) {
        heapFiller[filled] = std::malloc(kBlockBytes);
        const auto at = reinterpret_cast<uintptr_t>(heapFiller[filled++]);
        if ((at + kClassStep) % kPage == 16)
            break;
    }
    void** block = slots();
    ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % kPage, 16u)
        << "the thread-local block is at " << static_cast<void*>(block)
        << ": this allocator lays out its heap otherwise than the test expects, so it proves nothing";
    // Reachable only through the thread-local block: reported as a leak if
    // the check does not scan it.
    block[0] = std::malloc(100);
}
