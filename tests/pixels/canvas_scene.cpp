// The dial and the graph drawn through a fixed scene by the display's own procedures, saved as
// PNG files: the pictures the two editions are compared by (tests/pixels/compare_scenes.sh). Only
// the glyphs come from the system; every other pixel follows the canvas's own rules and must be
// the same on both.
//
//   konsivo-canvas-scene FOLDER     writes FOLDER/dial.png and FOLDER/graph.png

#include <cmath>
#include <cstdio>
#include <string>

#include "display/dial.h"
#include "display/graph.h"
#include "form/form_state.h"
#ifdef _WIN32
#include "raster/gdi_glyphs.h"
#endif

namespace {

using namespace konsivo;

// A run of class 2 with both mark times, a curve that rises and settles, its three marks and a
// needle that followed the plant for a while.
void drawScene(FormState& form)
{
    DrawDial(form, 100);
    for (int v = -12; v <= 57; ++v)
        ShowConsistency(form, v);
    for (int v = 57; v >= 31; --v)
        ShowConsistency(form, v);

    RedrawGraphForRun(form, 2, 30, 60, 80);
    int x = 0;
    for (; x <= 300; ++x) {
        const double t = x / 4.0;
        const int value = int(std::lround(70.0 - 40.0 * std::exp(-t / 12.0) + 5.0 * std::sin(t)));
        DrawCurveSegment(form, x, value);
        if (x == 120)
            DrawMarkLabel(form, clRed, value, 30);
        if (x == 240)
            DrawMarkLabel(form, clBlue, value, 60);
    }
    DrawEndMark(form, 68, 75, x - 1);
    DrawCurveSegment(form, x, 68);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::fprintf(stderr,
                     "usage: konsivo-canvas-scene FOLDER\n"
                     "Draws the dial and the graph through a fixed scene and writes\n"
                     "FOLDER/dial.png and FOLDER/graph.png.\n");
        return argc == 2 ? 0 : 2;
    }
#ifdef _WIN32
    // The glyphs the Windows front end draws with.
    setGlyphSource(openGdiFace);
#endif
    FormState form;
    drawScene(form);
    const std::string folder = argv[1];
    if (!form.Image2.savePng(folder + "/dial.png") || !form.Image1.savePng(folder + "/graph.png")) {
        std::fprintf(stderr, "konsivo-canvas-scene: cannot write to %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
