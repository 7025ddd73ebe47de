#pragma once
// Start-up on virtual machines is dominated by page faults: the globe, the software renderer
// and Qt fill well over a hundred megabytes at start, four kilobytes per fault. The C library
// can back its heap with transparent huge pages, but reads that choice only when a process
// starts, so the program starts itself once more with it.
#include <string>

namespace os {

// The GLIBC_TUNABLES value that asks for a huge-page heap, keeping what `current` (may be
// null) already asks for; empty when `current` already sets the heap's huge-page use.
std::string HugePageTunables(const char* current);

// Replaces the process with a fresh start of the same executable and arguments, asking for
// the huge-page heap, when the kernel offers transparent huge pages and the choice was not
// made yet. Returns (doing nothing) otherwise, or when the new start fails.
// The new start puts the environment back as it was before, so programs the process starts
// (the uninstall script, dialogs) never inherit the request.
void RelaunchWithHugePageHeap(char** argv);

// In a new start made by RelaunchWithHugePageHeap: restores GLIBC_TUNABLES as it was before the
// relaunch and removes the note that kept it. Returns whether this process is such a start.
bool RestoreEnvironmentAfterRelaunch();

}  // namespace os
