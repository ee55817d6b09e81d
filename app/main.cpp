// vellumark [ARCHIVE]: the archive browser.

#include "browser/CVellumarkApp.h"

#include <QtGlobal>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // Answered before the window system is started, so that they work
    // without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            std::printf("vellumark %s\n", VELLUMARK_VERSION);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (std::strcmp(argv[i], "--") == 0)
            break;
    }
    // Sounds play through GStreamer unless the user chose a media backend:
    // Debian's Qt also offers FFmpeg, whose decoder in this Qt version never
    // finishes on bytes it cannot read.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
    vm::CVellumarkApp app(argc, argv);
    return app.Run();
}
