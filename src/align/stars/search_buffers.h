#pragma once
// The star searches keep the buffers of large planes for the next search (StarList::Detect and
// StarList::Search); a finished job of many frames gives them back.

void ReleaseStarSearchBuffers();
