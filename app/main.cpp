// vellumark [ARCHIVE]: the archive browser.

#include "browser/CVellumarkApp.h"

#include <QtGlobal>

int main(int argc, char** argv)
{
    // --version, --help and usage errors work without a display.
    if (const std::optional<int> answered = vm::CVellumarkApp::AnswerWithoutWindow(argc, argv))
        return *answered;
#ifndef Q_OS_WIN
    // Sounds play through GStreamer unless the user chose a media backend:
    // Debian's Qt also offers FFmpeg, whose decoder in this Qt version never
    // finishes on bytes it cannot read. (On Windows: Media Foundation.)
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
#endif
    vm::CVellumarkApp app(argc, argv);
    return app.Run();
}
