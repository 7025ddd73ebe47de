// Decoding a whole stream on top of the decoder core and the shared frame search, from memory
// or from a file read piece by piece, handing each frame's PCM to a sink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "decoder/MpegDecoderCore.h"

namespace veldaris::mpadec {

struct StreamDecodeOptions {
  bool skipInfoFrame = true;  // the Xing/Info frame carries no audio
  // Leaves out the encoder delay (plus the decoder's 529 samples) and the padding that a LAME
  // tag records (Layer III with the Info frame skipped): the music as the encoder was given it.
  bool gapless = false;
  bool checkCrc = false;
  size_t maxFrames = SIZE_MAX;
  // Called once the stream's format is known, before the first PCM reaches the sink.
  std::function<void(const mpeg::DecoderInfo&)> onFormat;
};

struct StreamDecodeResult {
  bool ok = false;
  std::string error;
  mpeg::FrameHeaderInfo header;
  int frameSize = 0;
  int bitrate = 0;
  std::optional<mpeg::XingHeader> xing;
  mpeg::DecoderInfo info;
  std::vector<int16_t> pcm;   // interleaved; only filled by the in-memory overload
  size_t samplesDecoded = 0;  // interleaved values handed out
  size_t framesDecoded = 0;
  size_t framesRejected = 0;  // places where no valid frame was found
  size_t audioStart = 0;      // first frame
  size_t audioEnd = 0;        // end of the audio data (tags at the end excluded)
};

// Random access to the input bytes.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual size_t size() const = 0;
  // Bytes from pos on: at least min(want, size() - pos) of them unless reading fails.
  // The pointer stays valid until the next call.
  virtual const uint8_t* View(size_t pos, size_t want, size_t& available) = 0;
};

class MemorySource final : public ByteSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t size() const override { return size_; }
  const uint8_t* View(size_t pos, size_t want, size_t& available) override;

 private:
  const uint8_t* data_;
  size_t size_;
};

// Reads a file in pieces, so that memory use does not grow with the file.
class FileSource final : public ByteSource {
 public:
  explicit FileSource(const std::string& path);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  bool IsOpen() const { return fd_ >= 0; }
  size_t size() const override { return size_; }
  const uint8_t* View(size_t pos, size_t want, size_t& available) override;

 private:
  int fd_ = -1;
  size_t size_ = 0;
  std::vector<uint8_t> buffer_;
  size_t bufferPos_ = 0;
  size_t bufferLen_ = 0;
};

// Receives each decoded frame (interleaved samples); returning false stops decoding.
using PcmSink = std::function<bool(const int16_t* samples, size_t count)>;

// Bytes of tags at the end: ID3v1 and APE.
size_t TrailingTagBytes(const uint8_t* data, size_t size);

StreamDecodeResult DecodeStream(ByteSource& input, const StreamDecodeOptions& options, const PcmSink& sink);
// Whole buffer in memory, PCM collected in the result.
StreamDecodeResult DecodeStream(const uint8_t* data, size_t size, const StreamDecodeOptions& options = {});

}  // namespace veldaris::mpadec
