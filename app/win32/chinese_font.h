#pragma once
// The font the window's texts are set in: one with the GB2312 character set.
// Windows has had "Microsoft YaHei" since Vista. Elsewhere (Wine) the font
// mapper, asked for a face that is missing, may pick a Chinese font without
// Latin letters and digits, which then show as boxes; so the face is chosen
// among the installed ones.

#include <windows.h>

#include <string>

namespace dalvex {

// The first installed face of a short list of Chinese user-interface fonts,
// "Microsoft YaHei" first; "Microsoft YaHei" when none is installed.
std::wstring ChineseFontFace();

// A font of that face, `pixels` high at 96 dots per inch, scaled to `dpi`.
HFONT MakeChineseFont(const std::wstring& face, int pixels, UINT dpi);

}  // namespace dalvex
