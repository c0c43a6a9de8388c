#pragma once
// Small pictures (toolbar buttons) drawn from a short text of shapes, so that they stay sharp
// at any size and live beside their users as plain data.
//
// The text is a list of shapes in a 24 x 24 grid. Lower-case tokens set the style, which holds
// until changed: f<RRGGBB> fill (f- none), s<RRGGBB> stroke (s- none), w<width> stroke width.
// Upper-case commands build the current shape, each followed by its numbers (spaces or commas
// between): M x y, L x y, H x, V y, C x1 y1 x2 y2 x y, Q x1 y1 x y, Z (close), R x y w h r
// (rounded rectangle), E cx cy rx ry (ellipse), A cx cy r start span (an arc in degrees,
// counter-clockwise from three o'clock, as a new open line). ';' paints the current shape with
// the current style. Lines have round ends and joins.

#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

// size x size pixels 0xAARRGGBB, row by row from the top; empty when the text is malformed.
std::vector<std::uint32_t> RenderVectorPicture(std::string_view text, int size);

} // namespace platform
