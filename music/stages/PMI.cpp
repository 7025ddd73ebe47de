/*
 * Reads a local file or standard input into a PullBuffer on a thread of its own. Prepare creates
 * the buffer, opens the source and creates the thread, which sleeps on startSem_ until it is
 * released. The loop then fills one piece at a time and returns to that semaphore when the buffer
 * is full or the source has ended. Seek moves the file, empties the buffer and releases the
 * semaphore so that filling goes on from the new place. The loop uses file_ without stageMutex_,
 * which is why PMO::Seek parks it first.
 */
#include "music/stages/PMI.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "music/engine/EngineContext.h"
#include "music/engine/EngineLog.h"
#include "music/engine/ErrorCode.h"
#include "music/engine/MusicPreferences.h"
#include "platform/os/System.h"

#include <poll.h>
#include <unistd.h>

namespace music {

PMI::PMI(EngineContext* context, EventTarget* target) : StageState(context, target) {}

PMI::~PMI() { Teardown(); }

void PMI::SetSource(const std::string& url) {
  std::lock_guard<std::mutex> lock(stageMutex_);
  if (url.size() >= 7 && strncasecmp(url.c_str(), "file://", 7) == 0)
    path_ = url.substr(7);
  else
    path_ = url;
}

int PMI::Prepare(PullBuffer** out) {
  std::lock_guard<std::mutex> lock(stageMutex_);
  buffer_.reset();
  int32_t kb = 64;
  // Stands when there are no preferences or the lookup fails. A setting of 4 is raised to 16,
  // which gives 16384 bytes or two pieces.
  size_t bytes = 65536;
  if (context_ && context_->prefs && context_->prefs->GetInteger("InputBufferSize", &kb) == kError_NoErr)
    // Bounded so that a broken value can neither starve the 8192-byte writes nor exhaust memory.
    bytes = static_cast<size_t>(std::clamp<int32_t>(kb, 16, 16384)) * 1024;
  buffer_ = std::make_unique<PullBuffer>(bytes, kPieceBytes, context_ ? context_->log : nullptr);
  const int r = Open();
  if (r != kError_NoErr) {
    char text[600];
    std::snprintf(text, sizeof(text), "Cannot open file %.512s.", path_.c_str());
    ReportError(text);
    return r;
  }
  if (!thread_.Create(
          [this] {
            Run();
            MarkStopped();
          },
          "music-input")) {
    ReportError("Could not run the input plugin.");
    return kError_CreateThreadFailed;
  }
  if (out) *out = buffer_.get();
  return kError_NoErr;
}

int PMI::Open() {
  if (path_ == "-") {
    file_ = stdin;
    ownsFile_ = false;
    length_ = 0;
    return kError_NoErr;
  }
  if (path_.empty()) return kError_FileNotFound;
  file_ = os::OpenFile(path_, "rb");
  if (!file_) return kError_FileNotFound;
  ownsFile_ = true;
  length_ = 0;
  if (std::fseek(file_, 0, SEEK_END) == 0) {
    const long size = std::ftell(file_);
    if (size > 0) length_ = size;
  }
  // A 1000128-byte file with this tag counts as 1000000. Just the reported length shrinks;
  // ReadPiece still delivers the tag bytes.
  if (length_ >= 128 && std::fseek(file_, -128, SEEK_END) == 0) {
    char tag[3];
    if (std::fread(tag, 1, 3, file_) == 3 && std::memcmp(tag, "TAG", 3) == 0) length_ -= 128;
  }
  std::fseek(file_, 0, SEEK_SET);
  uint8_t head[10];
  const size_t got = std::fread(head, 1, sizeof(head), file_);
  if (got < 10 || std::memcmp(head, "ID3", 3) != 0 || head[3] != 3) {
    // Other tag versions stay in place: the decoder's frame search steps over them.
    std::fseek(file_, 0, SEEK_SET);
    return kError_NoErr;
  }
  // Each size byte carries 7 bits: 00 00 02 01 is 2 * 128 + 1 = 257. The 10-byte tag header is not
  // included, so the audio is then sought at offset 267.
  long skip =
      (long(head[6] & 0x7F) << 21) | (long(head[7] & 0x7F) << 14) | (long(head[8] & 0x7F) << 7) | long(head[9] & 0x7F);
  if (head[5] & 0x40) {
    // Extended header: its size field, 6 more bytes, then the padding size.
    uint8_t ext[4];
    uint8_t pad[4];
    if (std::fread(ext, 1, 4, file_) == 4 && std::fseek(file_, 6, SEEK_CUR) == 0 && std::fread(pad, 1, 4, file_) == 4)
      skip += long((uint32_t(pad[0]) << 24) | (uint32_t(pad[1]) << 16) | (uint32_t(pad[2]) << 8) | pad[3]);
  }
  if (skip < 0 || std::fseek(file_, 10 + skip, SEEK_SET) != 0) std::fseek(file_, 0, SEEK_SET);
  return kError_NoErr;
}

// A count below n means end, error or exit, and Run takes it as the end of the stream. A pipe may
// return less per read, hence the loop for standard input.
size_t PMI::ReadPiece(uint8_t* p, size_t n) {
  if (file_ != stdin) return std::fread(p, 1, n, file_);
  // Standard input may stay silent for ever: poll so that teardown is never blocked.
  size_t got = 0;
  while (got < n && !exit_) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&fd, 1, 50);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t r = ::read(STDIN_FILENO, p + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

void PMI::Run() {
  startSem_.Acquire();
  PullBuffer* buffer = buffer_.get();
  while (!exit_) {
    if (paused_) {
      ParkWhilePaused();
      continue;
    }
    bool wait = buffer->EndOfStream();
    if (!wait) {
      uint8_t* p = nullptr;
      const int r = buffer->BeginWrite(&p, kPieceBytes);
      if (r == kError_Interrupt) break;
      if (r == kError_NoErr) {
        const size_t got = ReadPiece(p, kPieceBytes);
        // The last, short piece is committed before the end of stream is flagged, so the flag
        // never precedes its data.
        const int e = buffer->EndWrite(got);
        if (e != kError_NoErr) {
          if (context_ && context_->log) context_->log->Error("local: EndWrite returned: %d\n", e);
          break;
        }
        if (got < kPieceBytes) {
          buffer->SetEndOfStream(true);
          wait = true;
        }
      } else {
        wait = true;  // full
      }
    }
    if (wait) startSem_.Acquire();
  }
  if (context_ && context_->log) context_->log->Message(LogKind::Input, "PMI: filebuffer thread exit\n");
}

// The position is a raw file offset: Reset goes to byte 0, in front of any tag that Open skipped.
// Standard input cannot seek, and a failed seek leaves the buffer untouched.
int PMI::Seek(int64_t position, int origin) {
  std::lock_guard<std::mutex> lock(stageMutex_);
  if (!file_ || file_ == stdin || std::fseek(file_, static_cast<long>(position), origin) != 0) return kError_SeekFailed;
  if (buffer_) buffer_->Clear();
  startSem_.Release();
  return kError_NoErr;
}

// The thread uses buffer_ and file_ unlocked, so both are released after Join. SetExit comes first
// because the thread may be inside a buffer call.
void PMI::Teardown() {
  SignalExit();
  if (buffer_) buffer_->SetExit();
  thread_.Join();
  std::lock_guard<std::mutex> lock(stageMutex_);
  buffer_.reset();
  if (file_ && ownsFile_) std::fclose(file_);
  file_ = nullptr;
}

}  // namespace music
