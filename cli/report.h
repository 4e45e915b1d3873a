#pragma once
// What vorun-convert prints of the figures of a range, as text, and the
// JSON document of a run.

#include "export/estimate.h"
#include "export/stats.h"

#include <QJsonObject>
#include <QString>

// The figures as lines of text, English, numbers in their shortest exact
// form ("Mean: 0.0012500000000000002"):
//   Range: 3001 records from 0 s to 3 s
//   Channel 0, µA: 3001 values
//     Minimum: ...
QString statsText(const vorun::StatsResult &r);

// The estimate of an output (--info): rows (CSV lines or workbook rows,
// header or names row included), bytes, sheets.
QJsonObject estimateJson(const vorun::OutputEstimate &e);

// The range and the figures of a file's entry in the JSON document.
void addStatsJson(QJsonObject &file, const vorun::StatsResult &r);
