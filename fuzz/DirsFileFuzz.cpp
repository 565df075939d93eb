// dirs.dat: any bytes are read without fault, and the list read is written so that it reads
// back the same, less the entries the format cannot hold, and whole (no damage noted) unless
// an entry is blank.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "settings/DataFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace reduduz;
    const DirectoryFileRead read = ReadDirectoryText(fuzz::AsText({data, size}));

    DirectoryList held;
    std::copy_if(read.list.entries.begin(), read.list.entries.end(), std::back_inserter(held.entries),
                 TextItemCanHold);
    const std::string written = FormatDirectoryFile(read.list);
    const DirectoryFileRead back = ReadDirectoryText(written);
    fuzz::Check(back.list.entries == held.entries, "the directory list reads back the same");
    const bool blank = std::any_of(held.entries.begin(), held.entries.end(), [](const auto& e) { return e.empty(); });
    fuzz::Check(blank || back.notes.empty(), "what the writer wrote is read whole");
    fuzz::Check(FormatDirectoryFile(back.list) == written, "the list is written the same again");
    return 0;
}
