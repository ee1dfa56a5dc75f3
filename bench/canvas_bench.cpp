// The canvas's lines on an image the time graph's size: the grid's horizontal and vertical lines,
// solid and dotted, which take the short paths, and the slanted lines of the curve and the
// needles, inside the image and clipped at its edges. Each iteration draws one set of lines
// across the image, so the figures compare per line shape.

#include <benchmark/benchmark.h>

#include "raster/canvas.h"

namespace {

using konsivo::Canvas;
using konsivo::PenMode;
using konsivo::PenStyle;

constexpr int Width = 384;
constexpr int Height = 177;
constexpr int Lines = 16;

enum class Shape { Horizontal, Vertical, Slanted, SlantedClipped };

void drawLines(Canvas& canvas, Shape shape)
{
    for (int i = 0; i < Lines; ++i) {
        switch (shape) {
        case Shape::Horizontal:
            canvas.moveTo(0, 5 + 10 * i);
            canvas.lineTo(Width, 5 + 10 * i);
            break;
        case Shape::Vertical:
            canvas.moveTo(5 + 20 * i, -3);
            canvas.lineTo(5 + 20 * i, Height);
            break;
        case Shape::Slanted:
            canvas.moveTo(2 * i, Height - 1 - i);
            canvas.lineTo(Width - 1 - 3 * i, 4 * i);
            break;
        case Shape::SlantedClipped:
            canvas.moveTo(-200 + 7 * i, Height + 90);
            canvas.lineTo(Width + 150 - 5 * i, -120);
            break;
        }
    }
}

void BM_Lines(benchmark::State& state, Shape shape, PenStyle style, PenMode mode)
{
    Canvas canvas(Width, Height);
    canvas.pen.style = style;
    canvas.pen.mode = mode;
    canvas.brush.color = konsivo::clSilver;
    for (auto _ : state) {
        drawLines(canvas, shape);
        benchmark::DoNotOptimize(canvas.pixels().data());
    }
    state.SetItemsProcessed(state.iterations() * Lines);
}

BENCHMARK_CAPTURE(BM_Lines, Horizontal, Shape::Horizontal, PenStyle::Solid, PenMode::Copy);
BENCHMARK_CAPTURE(BM_Lines, HorizontalDotted, Shape::Horizontal, PenStyle::Dot, PenMode::Copy);
BENCHMARK_CAPTURE(BM_Lines, Vertical, Shape::Vertical, PenStyle::Solid, PenMode::Copy);
BENCHMARK_CAPTURE(BM_Lines, VerticalDotted, Shape::Vertical, PenStyle::Dot, PenMode::Copy);
BENCHMARK_CAPTURE(BM_Lines, Slanted, Shape::Slanted, PenStyle::Solid, PenMode::Copy);
BENCHMARK_CAPTURE(BM_Lines, SlantedNotXor, Shape::Slanted, PenStyle::Solid, PenMode::NotXor);
BENCHMARK_CAPTURE(BM_Lines, SlantedClipped, Shape::SlantedClipped, PenStyle::Solid, PenMode::Copy);

}  // namespace
