#pragma once
// Scenario charts: a chart of motion references (items of type itMotion,
// each naming a motion slot 0..79 in its Speed), joined by main links from
// the start item. On the board a scenario is a list of motion slot numbers in
// one of the scenario slots S1..S5 (slots 80..84), at most 199 entries and
// the end mark 255, with the usual slot header whose count is the number of
// entries.
//
// The conversion keeps the slots it found; the write sends exactly that
// list, so a handler that runs while an exchange waits (a compilation, a
// deletion) cannot change what goes to the board. A read commits the entry
// list, the data name and the control word only when every entry arrived,
// and the rebuild reads every name before it appends anything to the chart.

#include "chart/ChartDocument.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class TCompiler;

class TScenario {
public:
    TScenario(TCompiler& compiler, TChartDocument& doc) : Comp(compiler), Doc(doc) {}

    // The pixel width of a text in the main window's font. Unset: the
    // application font.
    std::function<int(const QString&)> TextWidth;

    // Walks the main links from the start item into the entry list
    // (LineItem, LineCount) and the hex rows "M" + (slot + 1) + " " + name.
    // An item that is not a motion reference, or whose slot lies above M80,
    // ends the conversion with an error box naming it.
    bool ConvertScenario();
    // Writes the entries of the last conversion into slot s (80..84), then
    // the end mark, then the header. More than 199 entries: a question, and
    // only the first 199 are written on Yes.
    bool WriteScenario(int s);
    // Reads slot s (80..84): the header (its table row is refreshed), then
    // every entry. On success LineItem/LineCount hold the motion slots and
    // DataName, DataCtrl and the hex rows what was read; on failure all of
    // them stay as they were.
    bool ReadScenario(int s);
    // Appends one motion reference per entry read, named after the header
    // of its slot, and the main links between them; the first is the start.
    void BuildScenarioChart();

    // The motion slots of the last successful conversion.
    const std::vector<uint8_t>& Entries() const { return entries_; }

private:
    int textWidth(const QString& text) const;
    void failConversion();

    TCompiler& Comp;
    TChartDocument& Doc;
    std::vector<uint8_t> entries_;
};
