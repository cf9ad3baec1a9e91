#include <fstream>

#include "installer/base/win32/scoped.h"
#include "tools/installer-driver/driver.h"

namespace driver {
namespace {

// The screen's device context, from GetDC(nullptr).
struct ScreenDcTraits : base::NullIsNone<HDC> {
    static void close(HDC dc) noexcept { ReleaseDC(nullptr, dc); }
};

// A device context of CreateCompatibleDC.
struct MemoryDcTraits : base::NullIsNone<HDC> {
    static void close(HDC dc) noexcept { DeleteDC(dc); }
};

// A BMP file: the file header, the bitmap's header, then its bottom-up rows.
bool write_bmp(const std::wstring& path, BITMAPINFOHEADER header, const void* bits) {
    const DWORD row = (static_cast<DWORD>(header.biWidth) * 3 + 3) & ~3u;
    const DWORD image = row * static_cast<DWORD>(header.biHeight);
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(header);
    file.bfSize = file.bfOffBits + image;
    header.biSizeImage = image;
    std::ofstream out(path.c_str(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof(file));
    out.write(reinterpret_cast<const char*>(&header), sizeof(header));
    out.write(static_cast<const char*>(bits), image);
    return static_cast<bool>(out);
}

}  // namespace

bool save_screenshot(const std::wstring& path) {
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    const base::Scoped<ScreenDcTraits> screen(GetDC(nullptr));
    if (!screen) return false;
    const base::Scoped<MemoryDcTraits> memory(CreateCompatibleDC(screen.get()));
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up, as BMP files store it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    const base::GdiObject<HBITMAP> bitmap(CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!memory || !bitmap) return false;
    // The bitmap is selected only while it is drawn into: a selected bitmap cannot be deleted.
    const HGDIOBJ old = SelectObject(memory.get(), bitmap.get());
    BitBlt(memory.get(), 0, 0, width, height, screen.get(), 0, 0, SRCCOPY);
    GdiFlush();
    SelectObject(memory.get(), old);
    return write_bmp(path, info.bmiHeader, bits);
}

}  // namespace driver
