#pragma once
// Start-up code registers the raw reader without seeing the raw library's headers.

// Registers the raw reader with the image-file dispatch.
void InstallRawFileReader();
