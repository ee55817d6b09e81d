// Compiled, not run: every Qt-free header of the program after <windows.h>, so
// that no name of ours is one of its macros (a constant named like one stops
// the build of any file that includes <windows.h> first), and the constants
// that mirror Win32 values still have those values.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// Those headers, one include each (written by CMake).
#include "CoreHeaders.inc"

namespace vm {

static_assert(int(ScrollRequest::LineBack) == SB_LINEUP);
static_assert(int(ScrollRequest::LineForward) == SB_LINEDOWN);
static_assert(int(ScrollRequest::PageBack) == SB_PAGEUP);
static_assert(int(ScrollRequest::PageForward) == SB_PAGEDOWN);
static_assert(int(ScrollRequest::ThumbPosition) == SB_THUMBPOSITION);
static_assert(int(ScrollRequest::ThumbTrack) == SB_THUMBTRACK);
static_assert(int(ScrollRequest::ToStart) == SB_TOP);
static_assert(int(ScrollRequest::ToEnd) == SB_BOTTOM);
static_assert(int(ScrollRequest::EndScroll) == SB_ENDSCROLL);

static_assert(kRegNone == REG_NONE);
static_assert(kRegSz == REG_SZ);
static_assert(kRegExpandSz == REG_EXPAND_SZ);
static_assert(kRegBinary == REG_BINARY);
static_assert(kRegDword == REG_DWORD);
static_assert(kRegMultiSz == REG_MULTI_SZ);

static_assert(kStaticCenter == SS_CENTER);
static_assert(kStaticRight == SS_RIGHT);
static_assert(kStaticTypeMask == SS_TYPEMASK);
static_assert(kStaticOwnerDraw == SS_OWNERDRAW);
static_assert(kStaticNoPrefix == SS_NOPREFIX);
static_assert(kStaticCenterImage == SS_CENTERIMAGE);
static_assert(kStaticEndEllipsis == SS_ENDELLIPSIS);
static_assert(kStaticPathEllipsis == SS_PATHELLIPSIS);
static_assert(kStaticWordEllipsis == SS_WORDELLIPSIS);

} // namespace vm
