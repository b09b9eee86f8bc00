/*
 * Picks the face the window's texts are set in and makes fonts of it. ChineseFontFace asks the
 * screen's device context, face by face in list order, whether that face exists with the GB2312
 * character set. It returns the first one found, or the list's first face when none is found or
 * there is no screen context; MakeChineseFont builds a normal-weight font of the chosen face.
 */
#include "app/win32/chinese_font.h"

#include <cwchar>

namespace dalvex {

namespace {

constexpr const wchar_t* kFaces[] = {
    L"Microsoft YaHei",      // Windows Vista and later
    L"SimSun",               // older Windows with Chinese support
    L"WenQuanYi Micro Hei",  // Linux (Wine)
    L"Noto Sans CJK SC",
    L"Noto Sans SC",
};

int CALLBACK NoteFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;  // one is enough
}

bool Installed(HDC dc, const wchar_t* face) {
  LOGFONTW wanted = {};
  wanted.lfCharSet = GB2312_CHARSET;
  // The zeroed struct and the LF_FACESIZE - 1 limit keep the name terminated even for a longer
  // face.
  wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
  bool found = false;
  EnumFontFamiliesExW(dc, &wanted, NoteFound, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

}  // namespace

std::wstring ChineseFontFace() {
  HDC screen = GetDC(nullptr);
  std::wstring chosen = kFaces[0];
  if (screen != nullptr) {
    for (const wchar_t* face : kFaces) {
      if (Installed(screen, face)) {
        chosen = face;
        break;
      }
    }
    ReleaseDC(nullptr, screen);
  }
  return chosen;
}

HFONT MakeChineseFont(const std::wstring& face, int pixels, UINT dpi) {
  // A negative height asks for the character height, not the cell height; at 144 dpi, MulDiv(12,
  // 144, 96) gives 18.
  const int height = MulDiv(pixels, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
  return CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, face.c_str());
}

}  // namespace dalvex
