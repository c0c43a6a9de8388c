#pragma once
// Dialog templates of the question what to do with a file that exists.

inline constexpr int kSaveAppNumberDialog = 15450; // number on, overwrite, cancel
inline constexpr int kSaveAppAppendDialog = 15451; // append, overwrite, cancel

inline constexpr int kSaveAppFirstId = 15452; // "&Durchnummerieren" / "&Anhängen"
inline constexpr int kSaveAppOverwriteId = 15453;

// Adds the templates to the application's module (once); returns id.
int RegisterSaveAppResources(int id);
