#include "measure/measure_run.h"

#include "display/graph.h"
#include "link/plant_link.h"
#include "measure/mark_text.h"
#include "platform/clock.h"
#include "platform/cp1252.h"
#include "platform/sound.h"
#include "run/run_events.h"

namespace konsivo {

namespace {

constexpr const char* RunCaption = "Consistency";

// A batch variable's block as this start read it; empty when the plant was never read.
std::string batchBlock(Var v)
{
    return linkHasBuffer(v) ? std::string(linkBytes(v)) : std::string();
}

// What a start reads and sets, as the run's record and the broker keep it.
MeasurementRun runAtStart(const FormState& form)
{
    MeasurementRun run;
    run.startUtcMs = utcNowMs();
    run.degree = form.CurrentDegree;
    run.joined = !form.RunStartSeen;
    if (form.CurrentDegree < form.LevelValues.size())
        run.level = form.LevelValues[form.CurrentDegree];
    run.timeControl1 = form.TrackBar[TimeBar1 - 1].position;
    run.timeControl2 = form.TrackBar[TimeBar2 - 1].position;
    run.orderCode = batchBlock(Var::G_Mixer1_Order_Code);
    run.recipeCode = batchBlock(Var::G_Mixer1_Recipe_Code);
    run.batchState = batchBlock(Var::G_Mixer1_Batch_State);
    run.batchVolume = batchBlock(Var::G_Mixer1_Batch_Volume);
    for (std::size_t i = 0; i < RunCorrectionRows; ++i)
        run.corrections[i] = {windows1252ToUtf8(form.Rows[i].nameText),
                              windows1252ToUtf8(form.Rows[i].valueText)};
    return run;
}

// The run's events go to whoever the form names; none, nobody is told.
void tellCurvePoint(const FormState& form)
{
    if (form.Runs)
        form.Runs->curvePoint(form, {form.ElapsedSeconds, form.DisplayValue});
}

void tellMark(const FormState& form, RunMarkKind kind, const std::string& text)
{
    if (form.Runs)
        form.Runs->markTaken(
            form, kind, {true, form.ElapsedSeconds, form.DisplayValue, windows1252ToUtf8(text)});
}

void tellRightEdge(const FormState& form)
{
    if (form.Runs)
        form.Runs->rightEdgeReached(form);
}

void takeEndMark(FormState& form)
{
    form.TextT2 = FormatMarkText(form.DisplayValue, form.ElapsedSeconds);
    linkWriteText(Var::W_Consistency_T2, form.TextT2);
    UpdateMarkCaption(form);
    DrawEndMark(form, form.DisplayValue, form.ElapsedSeconds, form.PlotX());
    form.EndMarkPending = false;
    tellMark(form, RunMarkKind::T2, form.TextT2);
}

void startRun(FormState& form)
{
    // The plant expects these to be fetched at every start; the run carries them from here.
    linkRead(Var::G_Mixer1_Order_Code);
    linkRead(Var::G_Mixer1_Recipe_Code);
    linkRead(Var::G_Mixer1_Batch_State);
    linkRead(Var::G_Mixer1_Batch_Volume);
    // The previous run's record closes with the graph as it stands, before it is cleared.
    if (form.Runs)
        form.Runs->runStarted(form, runAtStart(form));
    beep(RunStartBeepFrequency, RunStartBeepMs);
    form.StartTick = getTickCount();
    form.MeasureLatch = true;
    form.TimeMark1Pending = true;
    form.TimeMark2Pending = true;
    form.EndMarkPending = true;
    form.PlotX() = 0;
    RedrawGraphForRun(form, form.CurrentDegree, form.trackBar(TimeBar1).position,
                      form.trackBar(TimeBar2).position, form.LevelValues[form.CurrentDegree]);

    linkWriteText(Var::W_Consistency_T1, "");
    linkWriteText(Var::W_Consistency_T2, "");
    linkWriteText(Var::W_Consistency_T3, "");
    form.TextT1.clear();
    form.TextT2.clear();
    form.TextT3.clear();
    form.Caption = RunCaption;
    // The tick's elapsed seconds were counted from the previous start; left so, a time mark whose
    // second that happens to be would be taken in this very tick with the old run's seconds, and
    // the new run would never get its own. The run is 0 s old now. PlotTickCount runs on.
    form.ElapsedSeconds = 0;
}

// A time mark is looked for only at a curve point, in the second its track bar names.
void takeTimeMark(FormState& form, int bar, bool& pending, Color colour, std::string& text,
                  Var variable, RunMarkKind mark)
{
    if (!pending || form.trackBar(bar).position != form.ElapsedSeconds || !form.DisplayCaughtUp)
        return;
    DrawMarkLabel(form, colour, form.DisplayValue, form.ElapsedSeconds);
    text = FormatMarkText(form.DisplayValue, form.ElapsedSeconds);
    linkWriteText(variable, text);
    UpdateMarkCaption(form);
    pending = false;
    tellMark(form, mark, text);
}

}  // namespace

void HandleDegree(FormState& form)
{
    const std::uint8_t degree = form.CurrentDegree;
    // A program started while a run was under way shows the needle's climb from 0 at first: the
    // plant gets no mark of it. The end mark waits for the needle to catch up with the plant's
    // value (while the end is still signalled); a time mark whose second comes before is not
    // taken in that run. A needle that has caught up once takes every later mark as it comes.
    if (degree == DegreeEnd && form.EndMarkPending && form.DisplayCaughtUp)
        takeEndMark(form);
    if (degree == DegreeNone && form.MeasureLatch)
        form.MeasureLatch = false;
    const bool inClass = degree >= DegreeClassFirst && degree <= DegreeClassLast;
    if (inClass && !form.MeasureLatch)
        startRun(form);
    // A failed read tells nothing of whether a run was on.
    if (!inClass && degree != DegreeReadFailed)
        form.RunStartSeen = true;
}

void AdvancePlot(FormState& form)
{
    // Past the right edge the curve stops, and so does the cadence.
    if (form.PlotX() > form.Image1.width())
        return;

    // The counter never passes PlotTicksPerPoint; ">=" only keeps a stray value from stopping
    // the curve for good.
    if (form.PlotTickCount >= PlotTicksPerPoint) {
        form.PlotX() += 1;
        form.PlotTickCount = 0;
        DrawCurveSegment(form, form.PlotX(), form.DisplayValue);
        tellCurvePoint(form);
        takeTimeMark(form, TimeBar1, form.TimeMark1Pending, clRed, form.TextT1,
                     Var::W_Consistency_T1, RunMarkKind::T1);
        takeTimeMark(form, TimeBar2, form.TimeMark2Pending, clBlue, form.TextT3,
                     Var::W_Consistency_T3, RunMarkKind::T3);
        // Labels may have moved the pen; the next segment starts from this point.
        GraphMoveTo(form, form.PlotX(), form.DisplayValue);
        if (form.PlotX() > form.Image1.width())
            tellRightEdge(form);
    }
    form.PlotTickCount += 1;
}

}  // namespace konsivo
