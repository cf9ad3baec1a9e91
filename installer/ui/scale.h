#pragma once
// Page coordinates are logical pixels at 96 DPI; the window multiplies every one of them
// by its monitor's scale, and draws its pictures from the sheet drawn closest above it.

#include <string>

namespace ui {

constexpr int BASE_DPI = 96;
// The picture sheets the artwork is drawn at, in percent of the page's pixels.
constexpr int SHEET_PERCENTS[] = {100, 150, 200};

// A rectangle in device pixels.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class Scale {
public:
    Scale() = default;
    // The monitor's DPI over 96, taken exactly; a DPI of 0 or less (unknown) is 96.
    static Scale for_dpi(int dpi);
    double factor() const { return factor_; }
    bool is_unit() const { return factor_ == 1.0; }
    // A length or coordinate, rounded to the nearest device pixel.
    int operator()(int logical) const;
    // Both edges are rounded, so rectangles that touch at 100 % still touch.
    PixelRect rect(int x, int y, int width, int height) const;
    // Em size in device pixels of text given in points (72 points to the logical inch).
    double font_pixels(int points) const { return points * (BASE_DPI / 72.0) * factor_; }

private:
    explicit Scale(double factor) : factor_(factor) {}
    double factor_ = 1.0;
};

// The sheet for a scale: the smallest drawn at or above it, else the largest; a
// picture is never enlarged from a smaller sheet while a larger one exists.
int sheet_percent_for(const Scale& scale);
// The resource name of a picture's sheet: "bg.png" at 150 is "bg_150.png"; at 100 the
// name itself.
std::wstring sheet_resource(const std::wstring& resource, int percent);

}  // namespace ui
