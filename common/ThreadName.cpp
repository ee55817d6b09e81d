#include "common/ThreadName.h"

#if defined(__linux__)
#include <pthread.h>
#elif defined(_WIN32)
#include <windows.h>

#include <string>
#endif

namespace vm {

void NameThisThread([[maybe_unused]] const char* name)
{
#if defined(__linux__)
    pthread_setname_np(pthread_self(), name);
#elif defined(_WIN32)
    // SetThreadDescription exists from Windows 10 version 1607 on: looked up
    // at run time, so that older systems run the program without the names.
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    static const auto setDescription = reinterpret_cast<SetDescription>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (setDescription == nullptr)
        return;
    // The names are ASCII.
    std::wstring wide;
    for (const char* c = name; *c != '\0' && wide.size() < 15; ++c)
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
    setDescription(GetCurrentThread(), wide.c_str());
#endif
}

} // namespace vm
