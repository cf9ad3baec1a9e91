/*
 * Thin helpers over the bound GDI+ flat table. Each one checks the table or its inputs first,
 * wraps every object it creates in a move-only owner so early returns release it, and either
 * returns a null owner or draws nothing when GDI+ refuses. make_font falls back through several
 * families, resample draws a whole bitmap into a new premultiplied 32-bit one, and draw_frame and
 * draw_text make a brush or pen per call from an opaque 0x00RRGGBB colour.
 */
#include "installer/ui/win32/gdiplus.h"

namespace ui {

Graphics graphics_on(HDC dc) {
    const GdiplusApi& gp = gdiplus_api();
    Gdiplus::GpGraphics* g = nullptr;
    // An incomplete table gives a null Graphics, so every draw that needs a graphics object is
    // skipped.
    if (!gp.complete() || gp.create_from_hdc(dc, &g) != Gdiplus::Ok) return Graphics();
    return Graphics(g);
}

static FontFamily family_named(const wchar_t* face) {
    const GdiplusApi& gp = gdiplus_api();
    Gdiplus::GpFontFamily* f = nullptr;
    if (!gp.complete() || gp.create_font_family_from_name(face, nullptr, &f) != Gdiplus::Ok) return FontFamily();
    return FontFamily(f);
}

Font make_font(const std::wstring& face, double em_pixels) {
    const GdiplusApi& gp = gdiplus_api();
    if (!gp.complete()) return Font();
    FontFamily family = family_named(face.c_str());
    if (!family) {
        Gdiplus::GpFontFamily* f = nullptr;
        // The generic sans-serif family is tried when the face is unknown, and Tahoma only after
        // that fails too.
        if (gp.generic_sans_serif(&f) == Gdiplus::Ok) family.reset(f);
    }
    if (!family) family = family_named(L"Tahoma");
    if (!family) return Font();
    Gdiplus::GpFont* font = nullptr;
    // UnitPixel makes em_pixels count device pixels, so 16.0 gives a 16-pixel em whatever DPI the
    // DC reports.
    if (gp.create_font(family.get(), static_cast<Gdiplus::REAL>(em_pixels), Gdiplus::FontStyleRegular,
                       Gdiplus::UnitPixel, &font) != Gdiplus::Ok)
        return Font();
    return Font(font);  // the font keeps what it needs of its family
}

void draw_text(Gdiplus::GpGraphics* g, const std::wstring& text, Gdiplus::GpFont* font, int rgb) {
    if (!g || !font || text.empty()) return;  // g exists only where the table is complete
    const GdiplusApi& gp = gdiplus_api();
    Gdiplus::GpSolidFill* fill = nullptr;
    // The alpha byte is forced to FF, so 0x336699 becomes the opaque 0xFF336699.
    if (gp.create_solid_fill(0xFF000000u | static_cast<Gdiplus::ARGB>(rgb), &fill) != Gdiplus::Ok) return;
    Brush brush(fill);
    gp.set_text_rendering_hint(g, Gdiplus::TextRenderingHintAntiAlias);
    // A zero-sized layout rectangle makes GDI+ draw from the origin with no wrapping or clipping.
    Gdiplus::RectF layout(0, 0, 0, 0);
    int length = static_cast<int>(text.size() > 255 ? 255 : text.size());
    gp.draw_string(g, text.c_str(), length, font, &layout, nullptr, brush.get());
}

void bitmap_size(Gdiplus::GpBitmap* bitmap, int& width, int& height) {
    UINT w = 0, h = 0;
    const GdiplusApi& gp = gdiplus_api();
    if (bitmap && gp.complete()) {
        // Failed calls leave w and h at 0, so callers see 0 x 0.
        gp.image_width(bitmap, &w);
        gp.image_height(bitmap, &h);
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
}

Bitmap resample(Gdiplus::GpBitmap* bitmap, int width, int height) {
    const GdiplusApi& gp = gdiplus_api();
    int source_width = 0, source_height = 0;
    bitmap_size(bitmap, source_width, source_height);
    // Empty sources or empty targets give a null Bitmap rather than a zero-sized one.
    if (!source_width || !source_height || width <= 0 || height <= 0) return Bitmap();
    Gdiplus::GpBitmap* made = nullptr;
    if (gp.create_bitmap(width, height, 0, PixelFormat32bppPARGB, nullptr, &made) != Gdiplus::Ok) return Bitmap();
    // From here result owns the new bitmap, so each failure below releases it when it returns.
    Bitmap result(made, &BitmapTraits::close);
    Gdiplus::GpGraphics* raw = nullptr;
    if (gp.image_graphics(made, &raw) != Gdiplus::Ok) return Bitmap();
    Graphics g(raw);
    Gdiplus::GpImageAttributes* attributes = nullptr;
    if (gp.create_image_attributes(&attributes) != Gdiplus::Ok) return Bitmap();
    ImageAttributes mirrored(attributes);
    // Without it the filter reads transparent pixels beyond the edges and darkens them.
    gp.set_wrap_mode(attributes, Gdiplus::WrapModeTileFlipXY, 0, FALSE);
    // SourceCopy writes the resampled pixels directly instead of blending them over the
    // transparent new bitmap.
    gp.set_compositing_mode(raw, Gdiplus::CompositingModeSourceCopy);
    gp.set_interpolation_mode(raw, Gdiplus::InterpolationModeHighQualityBicubic);
    // The half-pixel offset puts pixel centres on half coordinates, so the scaled picture is not
    // shifted by half a pixel.
    gp.set_pixel_offset_mode(raw, Gdiplus::PixelOffsetModeHalf);
    // The whole source, source_width x source_height, is stretched onto the whole destination.
    if (gp.draw_image_rect_rect(raw, bitmap, 0, 0, width, height, 0, 0, source_width, source_height,
                                Gdiplus::UnitPixel, attributes, nullptr, nullptr) != Gdiplus::Ok)
        return Bitmap();
    return result;
}

void draw_frame(Gdiplus::GpGraphics* g, int x, int y, int width, int height, int pen_width, int rgb) {
    if (!g || width <= 0 || height <= 0) return;
    const GdiplusApi& gp = gdiplus_api();
    Gdiplus::GpPen* raw = nullptr;
    if (gp.create_pen(0xFF000000u | static_cast<Gdiplus::ARGB>(rgb), static_cast<Gdiplus::REAL>(pen_width),
                      Gdiplus::UnitPixel, &raw) != Gdiplus::Ok)
        return;
    Pen pen(raw);
    // A pen is centred on its line: the outline's first pixel column is at x.
    const int inset = pen_width / 2;
    // With pen_width 3, x 10 and width 20, the inset is 1 and the lines run from 11 to 28. A
    // 3-pixel stroke centred there reaches columns 10 and 29, the rectangle's first and last.
    gp.draw_rectangle(g, raw, x + inset, y + inset, width - pen_width, height - pen_width);
}

}  // namespace ui
