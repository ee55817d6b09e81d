// vellumark [ARCHIVE]: the archive browser.

#include "browser/CVellumarkApp.h"

int main(int argc, char** argv)
{
    vm::CVellumarkApp app(argc, argv);
    return app.Run();
}
