#pragma once
// Internal: how the RAW open check program (rawcheck/RawCheckMain.cpp) and the process that
// starts it (RawOpenProbe.cpp) talk. The program finds the bytes to open on descriptor
// kRawCheckBytesFd (a sealed memory file, every other descriptor but 0-2 closed), its time
// limit in whole seconds as its only argument, and answers with its exit status alone.

namespace quorvel::codecs::detail {

inline constexpr int kRawCheckBytesFd = 3;
inline constexpr int kRawCheckOpened = 0;   // LibRaw opened the bytes
inline constexpr int kRawCheckRefused = 3;  // LibRaw refused them with an error
// The check could not run (no bytes to map); the starting process checks another way. The
// dynamic loader's own failure status, 127, means the same.
inline constexpr int kRawCheckNotRun = 125;
// Anything else (a signal, another status) means the open did not finish normally.
inline constexpr char kRawCheckProgramName[] = "quorvel-raw-check";

}  // namespace quorvel::codecs::detail
