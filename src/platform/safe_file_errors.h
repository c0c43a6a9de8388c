#pragma once
// The result of SafeFile::Begin that is no errno value: the private folder cannot be made
// because the target's folder may not be written, although the target itself may well be
// writable. DataFileErrorText gives its German text, so every save tells the user what is wrong.

namespace platform {

constexpr int kSafeFolderNotWritable = 17248;

} // namespace platform
