/*
 * Decodes pictures from RCDATA resources and keeps them for the window's current scale.
 * load_picture copies a resource's bytes into an in-memory stream that GDI+ decodes. PictureCache
 * keeps decoded resources by name and one sheet per resource for the current scale: sheet picks
 * the closest sheet drawn for that scale and resamples it when the percentages differ. set_scale
 * drops the sheets when the factor changes but keeps the decoded pictures. draw copies sheet
 * pixels one to one onto the device.
 */
#include "installer/ui/win32/image.h"

#include <cmath>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace ui {

Bitmap load_picture(HMODULE module, const std::wstring& name) {
    // An empty name gives a null Bitmap instead of throwing, so an optional picture may be left
    // unnamed.
    if (name.empty()) return Bitmap();
    HRSRC info = FindResourceW(module, name.c_str(), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (!info) throw std::runtime_error("can't find image resource");
    HGLOBAL loaded = LoadResource(module, info);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    DWORD size = SizeofResource(module, info);
    // If the resource cannot be locked, the stream stays empty and the decode below fails and
    // throws.
    if (!bytes) size = 0;

    base::ComPtr<IStream> stream;
    // Passing a null HGLOBAL with TRUE makes the stream allocate and free its own memory.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.receive())) || !stream)
        throw std::runtime_error("failed to create stream");
    const char* at = static_cast<const char*>(bytes);
    // Write may take fewer bytes than asked, so it is repeated; a call that writes nothing throws
    // rather than looping forever.
    while (size > 0) {
        ULONG written = 0;
        if (FAILED(stream->Write(at, size, &written)) || written == 0) throw std::runtime_error("failed to fill stream");
        at += written;
        size -= written;
    }
    const GdiplusApi& gp = gdiplus_api();
    Gdiplus::GpBitmap* bitmap = nullptr;
    if (!gp.complete() || gp.create_bitmap_from_stream(stream.get(), &bitmap) != Gdiplus::Ok || !bitmap)
        throw std::runtime_error("failed to load an image");
    return Bitmap(bitmap, &BitmapTraits::close);
}

void PictureCache::set_scale(const Scale& scale) {
    // The same factor keeps the existing sheets. decoded_ is never cleared, so a later change of
    // scale re-samples from pictures that are already decoded.
    if (scale.factor() == scale_.factor()) return;
    scale_ = scale;
    sheets_.clear();
}

const Bitmap& PictureCache::decoded(const std::wstring& name) {
    Bitmap& cached = decoded_[name];
    // If load_picture throws, the empty entry is left behind and the next call tries again.
    if (!cached) cached = load_picture(module_, name);
    return cached;
}

const Bitmap& PictureCache::sheet(const std::wstring& resource) {
    auto found = sheets_.find(resource);
    // Entries are kept even when null, so a resource whose sheet could not be made is not looked
    // up again.
    if (found != sheets_.end()) return found->second;
    Bitmap& made = sheets_[resource];
    if (resource.empty()) return made;
    // The sheet drawn for this scale; failing that a larger one, then a smaller one. The
    // page's own resource (100) is always there, or its absence is the page's error.
    const int wanted = sheet_percent_for(scale_);
    // The order is the wanted percent, then each larger one in ascending order, then each smaller
    // one in descending order, so a downscale is preferred to an upscale.
    std::vector<int> order = {wanted};
    for (int percent : SHEET_PERCENTS)
        if (percent > wanted) order.push_back(percent);
    for (auto it = std::rbegin(SHEET_PERCENTS); it != std::rend(SHEET_PERCENTS); ++it)
        if (*it < wanted) order.push_back(*it);
    int percent = 100;
    for (int candidate : order) {
        // 100 is taken without a lookup, and percent also stays 100 when no candidate is found.
        if (candidate == 100 ||
            FindResourceW(module_, sheet_resource(resource, candidate).c_str(), MAKEINTRESOURCEW(10))) {
            percent = candidate;
            break;
        }
    }
    const Bitmap& source = decoded(sheet_resource(resource, percent));
    // When the scale matches the sheet's percent exactly, the decoded bitmap is shared and not
    // copied.
    if (scale_.factor() * 100.0 == percent) {
        made = source;
        return made;
    }
    int width = 0, height = 0;
    bitmap_size(source.get(), width, height);
    // With scale 1.5 and a 200 percent sheet 400 pixels wide, the ratio is 0.75 and the result is
    // 300 pixels wide.
    const double ratio = scale_.factor() * 100.0 / percent;
    made = resample(source.get(), static_cast<int>(std::lround(width * ratio)),
                    static_cast<int>(std::lround(height * ratio)));
    if (!made) made = source;  // drawn unscaled rather than not at all
    return made;
}

ImageRef PictureCache::resolve(std::map<std::wstring, ImageDescription>& images, const std::wstring& picture) {
    // operator[] adds a default description for an unknown picture name.
    const ImageDescription& description = images[picture];
    // The picture's offsets are scaled the same way as its sheet, so they still point at it in the
    // resampled bitmap.
    return ImageRef{sheet(description.resource), scale_(description.x), scale_(description.y)};
}

void draw(Gdiplus::GpGraphics* g, const ImageRef& picture, int dest_x, int dest_y, int source_x, int source_y,
          int width, int height) {
    if (!g || !picture.bitmap) return;
    const GdiplusApi& gp = gdiplus_api();
    // GDI+ sizes a picture drawn at a point by its resolution against the device's (a PNG
    // without one counts as 96 DPI): made equal, every pixel is copied as it is.
    Gdiplus::REAL x = 0, y = 0;
    // The resolution is set on the shared bitmap before each draw, so each control draws it
    // against its own device's DPI.
    if (gp.dpi_x(g, &x) == Gdiplus::Ok && gp.dpi_y(g, &y) == Gdiplus::Ok)
        gp.set_resolution(picture.bitmap.get(), x, y);
    gp.draw_image_point_rect(g, picture.bitmap.get(), dest_x, dest_y, source_x, source_y, width, height,
                             Gdiplus::UnitPixel);
}

}  // namespace ui
