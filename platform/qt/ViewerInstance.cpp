#include "platform/qt/ViewerInstance.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {
namespace {

// In the user's runtime folder (private to the user), one name per X display.
std::string SocketPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  for (char& c : display)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) c = '_';
  const std::string folder = runtime && *runtime ? runtime : "/tmp";
  return folder + "/veldaris-viewer-" + std::to_string(getuid()) + "-" + display;
}

bool Address(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  if (path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

std::string& ListeningPath() {
  static std::string path;
  return path;
}

void RemoveSocket() {
  if (!ListeningPath().empty()) unlink(ListeningPath().c_str());
}

// A later start of the same user: every shown window of this program comes to the front.
void AnswerLaterStart(int server) {
  const int client = accept4(server, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (client < 0) return;
  ucred peer{};
  socklen_t length = sizeof peer;
  const bool sameUser = getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == getuid();
  close(client);
  if (!sameUser) return;
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (!window->isVisible()) continue;
    window->raise();
    window->requestActivate();
  }
}

}  // namespace

bool ClaimViewerInstance() {
  const std::string path = SocketPath();
  sockaddr_un address;
  if (!Address(path, &address)) return true;  // no room for the name: run without the check

  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return true;
  if (connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    close(probe);  // the running viewer takes the connection as the request
    return false;
  }
  close(probe);
  // Nobody listens: a name left by a viewer that ended without removing it goes.
  if (errno == ECONNREFUSED) unlink(path.c_str());

  const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (server < 0) return true;
  if (bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(server, 4) != 0) {
    close(server);
    return true;
  }
  ListeningPath() = path;
  std::atexit(RemoveSocket);
  auto* notifier = new QSocketNotifier(server, QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [server] { AnswerLaterStart(server); });
  return true;
}

}  // namespace platform
