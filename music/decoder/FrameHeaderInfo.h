// MPEG audio frame header fields and the derived stream properties.
#pragma once

#include <cstdint>

namespace veldaris::mpeg {

// The 4 header bytes b0..b3 split into their fields, in header order.
struct FrameHeaderInfo {
  int32_t sync = 0;             // 0 none, 1 standard (FF Fx), 2 MPEG 2.5 (FF Ex)
  int32_t id = 0;               // 1 MPEG-1, 0 MPEG-2 / 2.5
  int32_t layerCode = 0;        // 1 Layer III, 2 Layer II, 3 Layer I, 0 reserved
  int32_t protection = 0;       // raw bit: 0 means a CRC follows the header
  int32_t bitrateIndex = 0;     // 0 free format, 15 reserved
  int32_t sampleRateIndex = 0;  // 3 reserved
  int32_t padding = 0;
  int32_t privateBit = 0;
  int32_t mode = 0;  // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
  int32_t modeExtension = 0;
  int32_t copyright = 0;
  int32_t copyFlag = 0;
  int32_t emphasis = 0;
};

// Splits the 4 bytes at b into fields. Returns false (and sync 0) when b does not start
// with a sync or a field holds a reserved value (layer 0, bit-rate 15, sample rate 3).
bool ParseHeaderBytes(const uint8_t* b, FrameHeaderInfo& out);

// 1, 2 or 3 (layer code 1 is Layer III); 0 for the reserved code.
int LayerNumber(const FrameHeaderInfo& h);
// Sample rate in Hz (halved for MPEG 2.5); 0 when reserved.
int SampleRateHz(const FrameHeaderInfo& h);
// Bit rate in bits per second from the index; 0 for free format or reserved.
int BitrateBps(const FrameHeaderInfo& h);
// 384 (Layer I), 1152 (Layer II, MPEG-1 Layer III), 576 (MPEG-2/2.5 Layer III).
int SamplesPerFrame(const FrameHeaderInfo& h);
int ChannelCount(const FrameHeaderInfo& h);
// 1 MPEG-1, 2 MPEG-2, 3 MPEG 2.5.
int MpegVersion(const FrameHeaderInfo& h);
// Bytes of one padding slot: 4 for Layer I, 1 otherwise.
int PaddingBytes(const FrameHeaderInfo& h);
// Frame size in bytes without padding for a given bit rate (bits per second); 0 when unknown.
int FrameSizeFor(const FrameHeaderInfo& h, int bitrate);
// Bit rate that gives a frame of size bytes (without padding); used for free format.
int BitrateForFrameSize(const FrameHeaderInfo& h, int size);
// Layer III side information bytes (17/32 MPEG-1, 9/17 MPEG-2/2.5).
int SideInfoBytes(const FrameHeaderInfo& h);

// True when two headers belong to the same stream format (version, layer, sample rate,
// channel count); the mode may still switch between stereo and joint stereo.
bool SameStreamFormat(const FrameHeaderInfo& a, const FrameHeaderInfo& b);

}  // namespace veldaris::mpeg
