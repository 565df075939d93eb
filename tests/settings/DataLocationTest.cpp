#include "settings/DataLocation.h"

#include <gtest/gtest.h>

#include <map>

namespace reduduz {
namespace {

EnvironmentLookup EnvironmentOf(std::map<std::string, std::string> variables)
{
    return [variables = std::move(variables)](const std::string& name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end()) {
            return std::nullopt;
        }
        return found->second;
    };
}

TEST(DataLocation, ChosenFromTheEnvironment)
{
    const struct {
        std::map<std::string, std::string> environment;
        const char* registryFile;
        const char* dirsFile;
    } cases[] = {
        {{{"HOME", "/home/ann"}}, "/home/ann/.config/Zazozazi/Reduduz.reg", "/opt/rz/dirs.dat"},
        {{{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "/cfg"}}, "/cfg/Zazozazi/Reduduz.reg", "/opt/rz/dirs.dat"},
        {{{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", ""}}, "/home/ann/.config/Zazozazi/Reduduz.reg", "/opt/rz/dirs.dat"},
        {{{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "rel"}}, "/home/ann/.config/Zazozazi/Reduduz.reg",
         "/opt/rz/dirs.dat"},
        {{{"HOME", "/home/ann"}, {"REDUDUZ_HOME", "/kiosk"}, {"XDG_CONFIG_HOME", "/cfg"}}, "/kiosk/Reduduz.reg",
         "/kiosk/dirs.dat"},
        {{{"HOME", "/home/ann"}, {"REDUDUZ_HOME", ""}}, "/home/ann/.config/Zazozazi/Reduduz.reg", "/opt/rz/dirs.dat"},
    };
    for (const auto& c : cases) {
        const DataLocation location = LocateDataFiles(EnvironmentOf(c.environment), "/opt/rz");
        EXPECT_EQ(location.registryFile, c.registryFile);
        EXPECT_EQ(location.dirsFile, c.dirsFile);
        EXPECT_EQ(location.groupsFile, std::filesystem::path(c.dirsFile).parent_path() / "groups.dat");
    }
}

TEST(DataLocation, FileNamesJoinWithOneSeparator)
{
    EXPECT_EQ(JoinFileName("/", "dirs.dat"), "/dirs.dat");
    EXPECT_EQ(JoinFileName("/opt/rz", "dirs.dat"), "/opt/rz/dirs.dat");
    EXPECT_EQ(JoinFileName("/opt/rz/", "dirs.dat"), "/opt/rz/dirs.dat");
    EXPECT_EQ(LocateDataFiles(EnvironmentOf({{"HOME", "/h"}}), "/").groupsFile, "/groups.dat");
}

TEST(DataLocation, TheProgramDirectoryHoldsThisTest)
{
    EXPECT_TRUE(std::filesystem::exists(ProgramDirectory() / "settings_tests"));
}

}  // namespace
}  // namespace reduduz
