#pragma once
// One viewer per user and display: a later start hands over to the running viewer, which comes
// to the front, and ends.

namespace platform {

// Call with the Qt application running. True: this process is now the display's viewer and
// listens for later starts. False: a viewer already runs; it was asked to come to the front.
bool ClaimViewerInstance();

}  // namespace platform
