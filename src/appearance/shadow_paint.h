#pragma once

#include <QImage>
#include <QPainterPath>

#include <cstdint>

namespace corvane {

// A Windows colour value 0x00BBGGRR and an alpha (0 to 255) as a 32-bit 0xAARRGGBB value.
[[nodiscard]] std::uint32_t ToArgb(std::uint32_t colorRef, int alpha);

// A rectangle with rounded corners of radius r (clamped to 1..100); a plain rectangle when r is
// 0 or less.
[[nodiscard]] QPainterPath RoundRectPath(double x, double y, double w, double h, double r);

// Draws the shadow rings into image (the shadow window's size W x H): ring i of s, counted from
// the outer edge, has alpha step * i, where step is 100 / s (150 / s above size 8). The area
// the owner covers, inside s of every edge, stays transparent.
void PaintShadow(QImage& image, std::uint32_t colorRef, int size);

}  // namespace corvane
