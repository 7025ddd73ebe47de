#include "StreamDecoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace veldaris::mpadec {

using namespace veldaris::mpeg;

const uint8_t* MemorySource::View(size_t pos, size_t, size_t& available) {
  pos = std::min(pos, size_);
  available = size_ - pos;
  return data_ + pos;
}

namespace {
constexpr size_t kReadChunk = 256 * 1024;
}  // namespace

FileSource::FileSource(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return;
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  size_ = static_cast<size_t>(st.st_size);
}

FileSource::~FileSource() {
  if (fd_ >= 0) ::close(fd_);
}

const uint8_t* FileSource::View(size_t pos, size_t want, size_t& available) {
  pos = std::min(pos, size_);
  want = std::min(want, size_ - pos);
  if (pos >= bufferPos_ && pos + want <= bufferPos_ + bufferLen_) {
    available = bufferPos_ + bufferLen_ - pos;
    return buffer_.data() + (pos - bufferPos_);
  }
  const size_t len = std::min(std::max(want, kReadChunk), size_ - pos);
  if (buffer_.size() < len) buffer_.resize(len);
  size_t done = 0;
  while (done < len) {
    const ssize_t n = ::pread(fd_, buffer_.data() + done, len - done, static_cast<off_t>(pos + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bufferPos_ = pos;
  bufferLen_ = done;
  available = done;
  return buffer_.data();
}

namespace {
// tail: the last tailLen (<= 160) bytes of `size` bytes; tag sizes are checked against `size`.
size_t TrailingTagBytesFromTail(const uint8_t* tail, size_t tailLen, size_t size) {
  auto at = [&](size_t absolute) { return tail + (absolute - (size - tailLen)); };
  size_t end = size;
  if (end >= 128 && tailLen >= 128 && std::memcmp(at(end - 128), "TAG", 3) == 0) end -= 128;
  if (end >= 32 && end - 32 >= size - tailLen && std::memcmp(at(end - 32), "APETAGEX", 8) == 0) {
    const uint8_t* f = at(end - 32);
    const uint32_t tagSize = uint32_t(f[12]) | uint32_t(f[13]) << 8 | uint32_t(f[14]) << 16 | uint32_t(f[15]) << 24;
    const uint32_t flags = uint32_t(f[20]) | uint32_t(f[21]) << 8 | uint32_t(f[22]) << 16 | uint32_t(f[23]) << 24;
    const uint64_t total = uint64_t(tagSize) + ((flags & 0x80000000u) ? 32 : 0);
    end = total <= end ? end - static_cast<size_t>(total) : 0;
  }
  return size - end;
}
constexpr size_t kTailBytes = 160;
}  // namespace

size_t TrailingTagBytes(const uint8_t* data, size_t size) {
  const size_t tailLen = std::min(size, kTailBytes);
  return TrailingTagBytesFromTail(data + size - tailLen, tailLen, size);
}

StreamDecodeResult DecodeStream(ByteSource& input, const StreamDecodeOptions& options, const PcmSink& sink) {
  StreamDecodeResult res;
  const size_t size = input.size();
  size_t available = 0;
  size_t start = 0;
  for (;;) {
    const uint8_t* p = input.View(start, 10, available);
    const size_t tag = Id3v2TagSize(p, std::min(available, size - start));
    if (tag == 0) break;
    if (tag > size - start) {
      res.error = "ID3v2 tag runs past the end of the file";
      return res;
    }
    start += tag;
  }
  // Tags at the end are found from their last bytes (ID3v1, APE footer).
  const size_t tailLen = std::min(size - start, kTailBytes);
  const uint8_t* tail = input.View(size - tailLen, tailLen, available);
  if (available < tailLen) {
    res.error = "read error";
    return res;
  }
  const size_t end = size - TrailingTagBytesFromTail(tail, tailLen, size - start);
  res.audioEnd = end;
  SyncRules rules;
  rules.allowLayerOne = true;
  rules.maxFrameSize = kMaxFrameBytes + 1;
  rules.acceptShortStream = true;
  rules.requireSameMode = false;
  const ByteFetch fetch = [&](size_t pos, size_t want, size_t& got) {
    const uint8_t* q = input.View(start + pos, want, got);
    got = std::min(got, end - start - pos);
    return q;
  };
  const auto sync = SynchroniseStream(fetch, end - start, 1 << 20, rules, 3 * kMaxFrameBytes + 64);
  if (!sync) {
    res.error = "no MPEG audio frames found";
    return res;
  }
  res.header = sync->first.header;
  res.frameSize = sync->first.frameSize;
  res.bitrate = sync->first.bitrate;
  res.xing = sync->xing;
  res.audioStart = start + static_cast<size_t>(sync->firstFrameOffset);

  MpegDecoderCore core;
  DecoderSettings settings;
  settings.checkCrc = options.checkCrc;
  if (!core.Init(res.header, res.frameSize, settings)) {
    res.error = "the decoder does not support this stream";
    return res;
  }
  res.info = core.Info();
  if (options.onFormat) options.onFormat(res.info);
  size_t pos = res.audioStart;
  if (res.xing && options.skipInfoFrame)
    pos += static_cast<size_t>(res.frameSize + res.header.padding * PaddingBytes(res.header));

  // The music's range in samples per channel, with gapless trimming.
  const size_t channels = static_cast<size_t>(std::max(res.info.channels, 1));
  uint64_t keepFrom = 0, keepTo = UINT64_MAX, produced = 0;
  if (options.gapless && options.skipInfoFrame && res.xing && res.xing->hasEncoderDelay && res.header.layerCode == 1) {
    keepFrom = uint64_t(res.xing->encoderDelay + kLayerThreeDecoderDelay);
    if ((res.xing->flags & XingHeader::kFrames) && res.xing->frameCount > 0)
      keepTo = std::max<uint64_t>(keepFrom, uint64_t(res.xing->frameCount) * uint64_t(SamplesPerFrame(res.header)) -
                                                uint64_t(res.xing->encoderPadding) + kLayerThreeDecoderDelay);
  }

  std::vector<int16_t> frame(kMaxOutputBytes / 2);
  while (pos < end && res.framesDecoded < options.maxFrames) {
    const size_t rest = end - pos;
    const uint8_t* p = input.View(pos, kMaxFrameBytes, available);
    const size_t have = std::min(available, rest);
    const DecodeResult r = core.DecodeFrame(p, have, frame.data());
    if (r.bytesUsed > 0) {
      const size_t count = static_cast<size_t>(r.bytesProduced / 2);
      pos += static_cast<size_t>(r.bytesUsed);
      ++res.framesDecoded;
      const uint64_t first = produced, last = produced + count / channels;
      produced = last;
      const uint64_t from = std::clamp(keepFrom, first, last), to = std::clamp(keepTo, from, last);
      const size_t kept = static_cast<size_t>(to - from) * channels;
      res.samplesDecoded += kept;
      if (kept > 0 && !sink(frame.data() + (from - first) * channels, kept)) {
        res.error = "output failed";
        return res;
      }
      continue;
    }
    ++res.framesRejected;
    const int advance = FindFrameSyncAdvance(p, std::min<size_t>(have, 1441));
    if (advance > 0)
      pos += static_cast<size_t>(advance);
    else if (rest > 1441 && have > 1441)
      pos += 1440;
    else
      break;
  }
  res.ok = true;
  return res;
}

StreamDecodeResult DecodeStream(const uint8_t* data, size_t size, const StreamDecodeOptions& options) {
  MemorySource input(data, size);
  std::vector<int16_t> pcm;
  auto res = DecodeStream(input, options, [&pcm](const int16_t* s, size_t n) {
    pcm.insert(pcm.end(), s, s + n);
    return true;
  });
  res.pcm = std::move(pcm);
  return res;
}

}  // namespace veldaris::mpadec
