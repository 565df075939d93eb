// The demo library: a few dozen short songs by invented artists over a spread of genres, most
// in a folder per artist and a few loose at the top.
#pragma once

#include "Id3v1.h"
#include "Synth.h"

#include <filesystem>
#include <vector>

namespace demo {

struct DemoSong {
  std::filesystem::path file;  // relative to the library folder
  TagFields tag;
  Piece piece;
};

std::vector<DemoSong> DemoLibrary();

}  // namespace demo
