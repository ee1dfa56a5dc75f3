#include "settings/correction.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "files/file_names.h"
#include "platform/ini.h"
#include "platform/number_format.h"

namespace konsivo {

namespace {

constexpr const char* SettingsSection = "Consist";
constexpr int NameLeft = 525;
constexpr int FirstRowTop = 40;
constexpr int LabelWidth = 30;
constexpr int Gap = 5;
constexpr int GaugeWidth = 100;
constexpr int GaugeHeight = 5;
constexpr int GaugeBelowUpDown = 6;
constexpr int PanelRightMargin = 5;
constexpr double PositionsPerUnit = 100.0;
constexpr double FactorPerPosition = 0.01;

bool validRow(int row) { return row >= 1 && row <= CorrectionRowCount; }

// Does no range check, so the handlers test validRow first.
CorrectionRowState& rowOf(FormState& form, int row) { return form.Rows[row - 1]; }

std::string factorText(const FormState& form, double factor)
{
    return formatFloatGeneral(factor, form.DecimalSeparator);
}

// The row's Position over its Max, as the handlers show it.
void showPosition(const FormState& form, CorrectionRowState& r)
{
    if (!r.keepsFileText)
        r.valueText = factorText(form, r.upDownPosition / static_cast<double>(UpDownMax));
}

void loadFactor(const FormState& form, CorrectionRowState& r, const std::string& stored)
{
    // Only this copy gets the point, because a kept text must reach the label as it was read.
    // "0,37" becomes 0.37 and position 37.
    std::string t = stored;
    std::replace(t.begin(), t.end(), ',', '.');
    double f = 0.0;
    const bool number = t.empty() || parseDecimalReal(t, f);
    const double position = number ? std::nearbyint(f * PositionsPerUnit) : 0.0;
    constexpr double lowest = std::numeric_limits<std::int16_t>::min();
    constexpr double highest = std::numeric_limits<std::int16_t>::max();
    // "500" gives 50000, so the position becomes 32767 and the label still reads "500". "2" gives
    // 200, which fits, so it is shown as a factor although it lies above UpDownMax.
    if (!number || !(position >= lowest && position <= highest)) {
        r.upDownPosition =
            static_cast<std::int32_t>(std::clamp(number ? position : 0.0, lowest, highest));
        r.keepsFileText = true;
        r.valueText = stored;
    } else {
        r.upDownPosition = static_cast<std::int32_t>(position);
        r.keepsFileText = false;
        r.valueText = factorText(form, r.upDownPosition * FactorPerPosition);
    }
    r.gaugeProgress = r.upDownPosition;
}

}  // namespace

CorrectionRowPlace correctionRowPlace(int lineHeight, int row)
{
    // With lineHeight 13, row 1 has its name at 525 to 555, value at 560 to 590, arrows at 595 to
    // 621 and gauge at 626 to 726; row 2 starts 13 pixels lower.
    CorrectionRowPlace p;
    p.nameLabel = {NameLeft, FirstRowTop + (row - 1) * lineHeight, LabelWidth, lineHeight};
    p.valueLabel = {p.nameLabel.right() + Gap, p.nameLabel.top, LabelWidth, lineHeight};
    p.upDown = {p.valueLabel.right() + Gap, p.valueLabel.top - 1, 2 * lineHeight, lineHeight};
    p.gauge = {p.upDown.right() + Gap, p.upDown.top + GaugeBelowUpDown, GaugeWidth, GaugeHeight};
    return p;
}

void buildCorrectionRows(FormState& form)
{
    form.Rows.fill(CorrectionRowState{});
    form.PanelWidth =
        correctionRowPlace(form.LineHeight, CorrectionRowCount).gauge.right() + PanelRightMargin;
}

void loadCorrectionRows(FormState& form)
{
    const std::string& path = fileNames().SettingsFileName;
    for (int i = 1; i <= CorrectionRowCount; ++i)
        rowOf(form, i).nameText = iniReadString(path, SettingsSection, "V" + std::to_string(i), "");
    for (int i = 1; i <= CorrectionRowCount; ++i) {
        CorrectionRowState& r = rowOf(form, i);
        const std::string key = "R" + std::to_string(i);
        loadFactor(form, r, iniReadString(path, SettingsSection, key, ""));
        r.fileValue.clear();
        if (r.keepsFileText && !iniReadStored(path, SettingsSection, key, r.fileValue))
            r.fileValue = r.valueText;
    }
}

void UpDownChanging(FormState& form, int row)
{
    if (!validRow(row))
        return;
    CorrectionRowState& r = rowOf(form, row);
    showPosition(form, r);
    r.gaugeProgress = r.upDownPosition;
}

void upDownStep(FormState& form, int row, int delta)
{
    if (!validRow(row))
        return;
    CorrectionRowState& r = rowOf(form, row);
    const auto stepped = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{r.upDownPosition} + delta, UpDownMin, UpDownMax));
    if (stepped != r.upDownPosition)
        r.keepsFileText = false;
    r.upDownPosition = stepped;
}

void UpDownMouseUp(FormState& form, int row)
{
    if (!validRow(row))
        return;
    CorrectionRowState& r = rowOf(form, row);
    showPosition(form, r);
    std::vector<IniEntry> factors;
    for (int j = 1; j <= CorrectionRowCount; ++j) {
        const CorrectionRowState& written = rowOf(form, j);
        factors.push_back({SettingsSection, "R" + std::to_string(j),
                           written.keepsFileText ? written.fileValue : written.valueText.get()});
    }
    iniWriteEntries(fileNames().SettingsFileName, factors);
    r.gaugeProgress = r.upDownPosition;
}

}  // namespace konsivo
