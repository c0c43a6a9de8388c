#pragma once
// The handler that answers the command language's plot requests, and what other windows ask of
// plots.

#include "script/plot_request_records.h"

class Brelix;
class CurveLayoutX;
struct ClientRequest;

// Answers a plot request and writes the result into the record.
void HandlePlotRequest(Brelix &client, ClientRequest &request);

// ADDTOPLOT's request (1036) as the plot takes it: the source becomes a curve of plot window
// number plot (0: a new plot window). packed = diagram * 256 + (curve AND 255): the diagram in
// bits 8-23 (0 or 0xFFFF the current one, n diagram n; a new diagram from the settings when the
// plot has no such diagram), the curve byte (0 or 255 a new curve, n replaces the data of curve n,
// a new curve when there is none). The plot window's number, 0 when nothing was added (no such
// plot, no data).
int32_t AddToPlot(Brelix &client, int32_t plot, int32_t packed, const CurveSource &source);

// The layout of the curve a record {plot window number, diagram, curve} names, for a data set
// that takes it over; 1 when it was filled.
int PlotCurveLayout(Brelix &client, const int32_t *record, CurveLayoutX &layout);
