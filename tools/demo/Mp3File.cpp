/*
 * Encodes one rendered stereo buffer to MP3 in memory with LAME, then writes the encoded bytes and
 * the 128-byte ID3v1 block to a file, replacing any earlier file. The encoder handle is held by a
 * unique_ptr, so lame_close runs on every exit, thrown errors included. Every setter must come
 * before lame_init_params.
 */
#include "Mp3File.h"

#include <lame/lame.h>

#include <fstream>
#include <memory>
#include <vector>

namespace demo {

namespace {
struct LameDeleter {
  void operator()(lame_global_flags* flags) const { lame_close(flags); }
};
}  // namespace

void WriteMp3(const std::filesystem::path& file, const StereoBuffer& sound, const TagFields& tag) {
  std::unique_ptr<lame_global_flags, LameDeleter> lame(lame_init());
  if (!lame) throw EncodeError("cannot start the MP3 encoder");
  lame_set_in_samplerate(lame.get(), SampleRate);
  lame_set_out_samplerate(lame.get(), SampleRate);
  lame_set_num_channels(lame.get(), 2);
  lame_set_mode(lame.get(), JOINT_STEREO);
  lame_set_brate(lame.get(), 128);
  lame_set_quality(lame.get(), 5);
  // No Xing/LAME info frame and no tags of LAME's own: the file starts with an audio frame and
  // ends with our ID3v1 tag, as plain old MP3 files do.
  lame_set_bWriteVbrTag(lame.get(), 0);
  lame_set_write_id3tag_automatic(lame.get(), 0);
  if (lame_init_params(lame.get()) < 0) throw EncodeError("the MP3 encoder refused its settings");

  const int frames = static_cast<int>(sound.left.size());
  // The buffer is sized from the frame count with room for both the encode and the flush; the
  // flush writes into whatever space the encode left free.
  std::vector<unsigned char> mp3(static_cast<std::size_t>(1.25 * frames + 7200 + 7200));
  int size = lame_encode_buffer_ieee_float(lame.get(), sound.left.data(), sound.right.data(), frames, mp3.data(),
                                           static_cast<int>(mp3.size()));
  if (size < 0) throw EncodeError("the MP3 encoder failed");
  const int tail = lame_encode_flush(lame.get(), mp3.data() + size, static_cast<int>(mp3.size()) - size);
  if (tail < 0) throw EncodeError("the MP3 encoder failed at the end");
  size += tail;

  const auto id3 = BuildId3v1(tag);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(mp3.data()), size);
  out.write(id3.data(), static_cast<std::streamsize>(id3.size()));
  out.close();
  // Checked after close, so a failed open, a short write or a failed close all end here as one
  // error.
  if (!out) throw EncodeError("cannot write " + file.string());
}

}  // namespace demo
