// groups.dat: any bytes are read without fault, and the groups read are written so that they
// read back the same, less the groups the format cannot hold, and whole (no damage noted).
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "settings/DataFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace reduduz;
    const GroupFileRead read = ReadGroupText(fuzz::AsText({data, size}));
    const GenreGroups& groups = read.list;
    fuzz::Check(groups.names.size() == groups.members.size(), "every group has its membership text");

    GenreGroups held;
    for (std::size_t k = 0; k < groups.names.size(); ++k) {
        const bool nameFits = groups.names[k].find_first_of("\r\n") == std::string::npos;
        if (nameFits && TextItemCanHold(groups.members[k])) {
            held.names.push_back(groups.names[k]);
            held.members.push_back(groups.members[k]);
        }
    }
    const std::string written = FormatGroupFile(groups);
    const GroupFileRead back = ReadGroupText(written);
    fuzz::Check(back.list.names == held.names && back.list.members == held.members,
                "the genre groups read back the same");
    fuzz::Check(back.notes.empty(), "what the writer wrote is read whole");
    fuzz::Check(FormatGroupFile(back.list) == written, "the groups are written the same again");
    return 0;
}
