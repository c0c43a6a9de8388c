#pragma once
// The frame choice of a video stream: all frames, the key frames only, or the key frames
// without the first.

namespace platform {
class Window;
}

// preset: preselected choice when below three; options 1 offers the third choice. The chosen
// index, or -1 when the dialog was cancelled.
int ChooseVideoFrames(platform::Window *parent, int preset, int options);
