/*
 * Fills one GdiplusApi table with every GDI+ flat export that drawing uses, once per process, from
 * gdiplus.dll loaded through SystemLibrary. complete() is the gate: graphics objects, fonts and
 * decoded pictures are only made when it holds, so a missing export means nothing is drawn rather
 * than a call through a null pointer. The owners in gdiplus.h then call the release entries
 * without checking, because their objects can only exist where the table was complete.
 */
#include "installer/ui/win32/gdiplus_api.h"

#include "installer/base/win32/system_library.h"

namespace ui {
namespace {

GdiplusApi bind_gdiplus(const base::SystemLibrary& library) {
    GdiplusApi api;
    // Every entry starts null, so complete() reports any export that bind did not fill.
    library.bind(api.startup, "GdiplusStartup");
    library.bind(api.shutdown, "GdiplusShutdown");
    library.bind(api.create_from_hdc, "GdipCreateFromHDC");
    library.bind(api.delete_graphics, "GdipDeleteGraphics");
    library.bind(api.set_text_rendering_hint, "GdipSetTextRenderingHint");
    library.bind(api.create_font_family_from_name, "GdipCreateFontFamilyFromName");
    library.bind(api.generic_sans_serif, "GdipGetGenericFontFamilySansSerif");
    library.bind(api.delete_font_family, "GdipDeleteFontFamily");
    library.bind(api.create_font, "GdipCreateFont");
    library.bind(api.delete_font, "GdipDeleteFont");
    library.bind(api.create_solid_fill, "GdipCreateSolidFill");
    library.bind(api.delete_brush, "GdipDeleteBrush");
    library.bind(api.draw_string, "GdipDrawString");
    library.bind(api.create_bitmap_from_stream, "GdipCreateBitmapFromStream");
    library.bind(api.dispose_image, "GdipDisposeImage");
    library.bind(api.draw_image_point_rect, "GdipDrawImagePointRectI");
    library.bind(api.image_width, "GdipGetImageWidth");
    library.bind(api.image_height, "GdipGetImageHeight");
    library.bind(api.create_bitmap, "GdipCreateBitmapFromScan0");
    library.bind(api.image_graphics, "GdipGetImageGraphicsContext");
    library.bind(api.set_interpolation_mode, "GdipSetInterpolationMode");
    library.bind(api.set_pixel_offset_mode, "GdipSetPixelOffsetMode");
    library.bind(api.set_compositing_mode, "GdipSetCompositingMode");
    library.bind(api.create_image_attributes, "GdipCreateImageAttributes");
    library.bind(api.set_wrap_mode, "GdipSetImageAttributesWrapMode");
    library.bind(api.dispose_image_attributes, "GdipDisposeImageAttributes");
    library.bind(api.draw_image_rect_rect, "GdipDrawImageRectRectI");
    library.bind(api.dpi_x, "GdipGetDpiX");
    library.bind(api.dpi_y, "GdipGetDpiY");
    library.bind(api.set_resolution, "GdipBitmapSetResolution");
    library.bind(api.draw_rectangle, "GdipDrawRectangleI");
    library.bind(api.create_pen, "GdipCreatePen1");
    library.bind(api.delete_pen, "GdipDeletePen");
    return api;
}

}  // namespace

// The check is all or nothing: one missing export disables all drawing, even calls that would not
// need it.
bool GdiplusApi::complete() const {
    return startup && shutdown && create_from_hdc && delete_graphics && set_text_rendering_hint &&
           create_font_family_from_name && generic_sans_serif && delete_font_family && create_font && delete_font &&
           create_solid_fill && delete_brush && draw_string && create_bitmap_from_stream && dispose_image &&
           draw_image_point_rect && image_width && image_height && create_bitmap && image_graphics &&
           set_interpolation_mode && set_pixel_offset_mode && set_compositing_mode && create_image_attributes &&
           set_wrap_mode && dispose_image_attributes && draw_image_rect_rect && dpi_x && dpi_y && set_resolution && draw_rectangle && create_pen &&
           delete_pen;
}

const GdiplusApi& gdiplus_api() {
    // A function-local static is initialised once even when several threads call at the same time,
    // which is what makes gdiplus_api thread-safe.
    static const GdiplusApi api = [] {
        // GDI+ loads the imaging codecs, and they the property system, when a picture is
        // first decoded.
        base::preload_system_libraries({L"propsys.dll", L"windowscodecs.dll"});
        // The library is static so that it stays loaded for the whole process and the bound
        // pointers stay valid.
        static const base::SystemLibrary library(L"gdiplus.dll");
        return bind_gdiplus(library);
    }();
    return api;
}

}  // namespace ui
