// The debug log copies every character the engine reads from standard input and writes to
// standard output into "io_log.txt", each line marked ">> " (read) or "<< " (written). It slides
// a tee stream buffer under std::cin and std::cout, so no other code knows it is on.
#pragma once

// Starts the log, or stops it. Starting twice or stopping twice changes nothing the second
// time. When the file cannot be opened the engine carries on without a log.
void switchDebugLog(bool on);

// Whether the log file is open and the streams are being copied.
bool debugLogActive();
