#pragma once
// Ticket pages as the bytes an Epson-compatible (ESC/P, 9 or 24 pins) printer takes.
//
// The job, byte by byte:
//   ESC @             reset: default modes; the paper's current position is the top of form
//   ESC 2             line spacing 1/6 inch
//   ESC C n           page length n lines (1..127)
//   for each page:
//     for each line holding text, top to bottom:
//       LF ...        as many line feeds as it takes to reach the line (never backwards)
//       for each run of adjacent cells with the same fonts:
//         ESC $ nL nH absolute horizontal position (column - 1) * 6, in 1/60 inch
//         ESC E, SI   bold on, condensed (17 cpi) on: only those the run has
//         the text
//         DC2, ESC F  condensed off, bold off: the same ones
//       CR            carriage back to the left margin
//     FF              form feed: to the top of the next page
// Positioning each run absolutely keeps every text at its 10-cpi column whatever font the
// texts before it on the line were printed in.
#include <string>
#include <vector>

#include "platform/print/TicketPage.h"

namespace print::escp {

constexpr char ESC = 0x1B;
constexpr char LF = 0x0A;
constexpr char FF = 0x0C;
constexpr char CR = 0x0D;
constexpr char SI = 0x0F;          // condensed on
constexpr char DC2 = 0x12;         // condensed off
constexpr int kUnitsPerColumn = 6; // ESC $ units (1/60 inch) per 10-cpi column
constexpr int kMaxPageLines = 127; // ESC C n

// The whole job for `pages` (all of the same length; empty gives an empty job).
std::string encode(const std::vector<TicketPage>& pages);

} // namespace print::escp
