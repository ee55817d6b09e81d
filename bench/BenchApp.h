#pragma once
// The one QApplication of the benchmark program, made on first use by
// whichever window benchmark runs first.
#ifdef VELLUMARK_BENCH_GUI

#include <QApplication>

namespace vm::bench {

inline QApplication& App()
{
    static int argc = 1;
    static char name[] = "vellumark-bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

} // namespace vm::bench

#endif // VELLUMARK_BENCH_GUI
