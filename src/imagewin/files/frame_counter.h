#pragma once
// Makes the file readers count the frames of multi-frame files for every image list.

void InstallImageFrameCounter();
