// dirs.dat: any bytes are read without fault, and the list read is written so that it reads
// back the same, less blank entries and those the format cannot hold, and whole (no damage
// noted).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "settings/DataFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace reduduz;
    const DirectoryFileRead read = ReadDirectoryText(fuzz::AsText({data, size}));

    DirectoryList held;
    std::copy_if(read.list.entries.begin(), read.list.entries.end(), std::back_inserter(held.entries),
                 [](const std::string& entry) { return !entry.empty() && TextItemCanHold(entry); });
    const std::string written = FormatDirectoryFile(read.list);
    const DirectoryFileRead back = ReadDirectoryText(written);
    fuzz::Check(back.list.entries == held.entries, "the directory list reads back the same");
    fuzz::Check(back.notes.empty(), "what the writer wrote is read whole");
    fuzz::Check(FormatDirectoryFile(back.list) == written, "the list is written the same again");
    return 0;
}
