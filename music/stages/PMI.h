#pragma once
// Local-file input stage: reads the file in 8192-byte pieces into the input PullBuffer.
#include <cstdio>
#include <memory>
#include <string>

#include "music/buffers/PullBuffer.h"
#include "music/engine/EngineThread.h"
#include "music/engine/StageState.h"

namespace music {

class PMI : public StageState {
 public:
  static constexpr size_t kPieceBytes = 8192;

  PMI(EngineContext* context, EventTarget* target);
  ~PMI() override;

  // A "file://" URL becomes a path; "-" is standard input.
  void SetSource(const std::string& url);
  const std::string& Path() const { return path_; }
  // Opens the file, creates the buffer and starts the thread.
  int Prepare(PullBuffer** out);
  PullBuffer* Buffer() const { return buffer_.get(); }
  // File size, less 128 with an ID3 version 1 tag at the end; 0 when unknown.
  int64_t StreamLength() const { return length_; }
  int Seek(int64_t position, int origin);
  int Reset() { return Seek(0, SEEK_SET); }
  // Joins the thread and frees the buffer.
  void Teardown();

 private:
  int Open();
  void Run();
  size_t ReadPiece(uint8_t* p, size_t n);

  std::string path_;
  std::FILE* file_ = nullptr;
  bool ownsFile_ = false;
  int64_t length_ = 0;
  std::unique_ptr<PullBuffer> buffer_;
  EngineThread thread_;
};

}  // namespace music
