#pragma once
// Owners of the GDI objects the window makes.
#include <windows.h>

#include "installer/base/win32/scoped.h"

namespace ui {

using OwnedFont = base::GdiObject<HFONT>;
using OwnedBrush = base::GdiObject<HBRUSH>;

// A DC of the whole screen (GetDC(nullptr)).
struct ScreenDcTraits : base::NullIsNone<HDC> {
    static void close(HDC dc) noexcept { ReleaseDC(nullptr, dc); }
};
using ScreenDC = base::Scoped<ScreenDcTraits>;

}  // namespace ui
