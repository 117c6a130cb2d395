// driver/points: the run's pointlists, read before anything is extracted.
//
// The lists of --points and /X (wildcards expanded as /U's are), and the
// /I list when its lines show it is a pointlist, are read whole into one
// table. Each list's format and points are told on the console, each
// skipped line warned of (the first few of a list one a line, the rest
// counted), and a run that skipped any ends with status 2.
#pragma once

#include "nodelist/pointlist.hpp"

namespace karven {

// The points of the run; empty until read_run_pointlists ran.
extern point_table run_points;

// What the run has read.
struct run_pointlists {
    bool read = false;              // a pointlist was read: /F shows points, a node card its points
    bool nodelist_is_pointlist = false;  // the /I list is a pointlist
};

// Reads the lists, once the nodelist is open (a Point-format list without
// a Zone line takes --points-zone, else the nodelist's first zone, else
// 2). Returns false, having said why, when a named list cannot be read:
// the run stops.
[[nodiscard]] bool read_run_pointlists(run_pointlists& lists);

void reset_run_points();

}  // namespace karven
