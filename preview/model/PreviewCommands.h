#pragma once
// Identifiers of the preview window's template and of the preview's commands
// in context menu 130: its "Image" and "Hex" popups. The menu's layout and
// the entry list's commands are those of res/MenuCommands.h.

namespace vm {

// Both child controls of the preview carry this identifier.
constexpr int IDC_PREVIEW_CONTROL = 100;

// "Image" > "Background"
constexpr int ID_BACKGROUND_BLACK = 32772;
constexpr int ID_BACKGROUND_WHITE = 32773;
constexpr int ID_BACKGROUND_CHECK = 32774;
constexpr int ID_BACKGROUND_GREY = 32775;
constexpr int ID_BACKGROUND_NONE = 32776;
// "Image"
constexpr int ID_IMAGE_EXPORTIMAGE = 32779;
// "Hex"
constexpr int ID_HEX_EXPORTRAWDATA = 32780;
// "Hex" > "Columns"
constexpr int ID_COLUMNS_SHOWADDRESS = 32782;
constexpr int ID_COLUMNS_SHOWHEX = 32783;
constexpr int ID_COLUMNS_SHOWDECIMAL = 32784;
constexpr int ID_COLUMNS_SHOWOCTAL = 32785;
constexpr int ID_COLUMNS_SHOWBINARY = 32786;
constexpr int ID_COLUMNS_SHOWASCII = 32787;
constexpr int ID_COLUMNS_SHOWHEADER = 32788;
// "Hex" > "Header"
constexpr int ID_HEADER_SHOWADDRESS = 32790;
constexpr int ID_HEADER_SHOWHEX = 32791;
constexpr int ID_HEADER_SHOWDECIMAL = 32792;
constexpr int ID_HEADER_SHOWBINARY = 32794;
constexpr int ID_HEADER_SHOWOCTAL = 32795;
constexpr int ID_HEADER_SHOWASCII = 32796;

// Additions to "Hex", after its standard items.
// "Hex" > "Row Width" (a radio group)
constexpr int ID_HEX_ROWWIDTH_AUTO = 32900;
constexpr int ID_HEX_ROWWIDTH_8 = 32901;
constexpr int ID_HEX_ROWWIDTH_16 = 32902;
constexpr int ID_HEX_ROWWIDTH_32 = 32903;
// "Hex"
constexpr int ID_HEX_WORDS = 32904;
constexpr int ID_HEX_LITTLEENDIAN = 32905;
constexpr int ID_HEX_TEXTVIEW = 32906;
constexpr int ID_HEX_COPYHEX = 32907;
constexpr int ID_HEX_COPYTEXT = 32908;
constexpr int ID_HEX_FIND = 32909;
constexpr int ID_HEX_GOTO = 32910;

} // namespace vm
