// layouts/html_page: the figures as one self-contained HTML5 page, for a
// BBS's web site.
//
// Everything is in the one file: the style sheet (light and dark, print,
// a phone's width) and the charts as inline SVG (layouts/svg_charts), each
// with its table beside it; no script, no font, style or image from
// elsewhere. Names from the list are in UTF-8, converted from the list's
// character set, and escaped.
#pragma once

#include "layouts/figures.hpp"
#include "platform/output.hpp"

namespace karven {

// The most bars a chart of zones or regions draws: the largest; the table
// beside it has them all.
constexpr std::size_t chart_bars_most = 30;

// Writes the page, with LF line ends whatever the stream's.
void write_html_page(text_output& out, const list_figures& f);

}  // namespace karven
