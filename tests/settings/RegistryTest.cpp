/*
 * Tests the registry layer that keeps keys as sections of an export-format text file at the store
 * path. Keys are opened with OpenRegistryKey and values read through QueryStoredValue or
 * ReadSetting. Keys are created with CreateSettingsKey, and values written with StoreValue,
 * WriteSetting and WriteSettings; the last two report failures as message boxes, which
 * RecordingMessageBoxes captures. Result codes are errno values or the layer's own constants. A
 * final test covers ValueAsSetting and ValueAsText, which turn a RegistryValue into a clamped
 * 16-bit number or into text.
 */
#include "settings/Registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TestSupport.h"

namespace reduduz {
namespace {

using test::ReadBytes;
using test::RecordingMessageBoxes;
using test::TemporaryDirectory;
using test::WriteBytes;

constexpr const char* kKeyLine = "[HKEY_LOCAL_MACHINE\\software\\Zazozazi\\Reduduz]\r\n";

// The fixture gives each test a fresh temporary directory, a store path inside it and a message
// recorder. The store's parent directory is not made here, so tests that need it create it first.
class RegistryLayer : public ::testing::Test {
protected:
    /// A store holding our key with the given value lines.
    void WriteStore(const std::string& valueLines)
    {
        WriteBytes(store, "Windows Registry Editor Version 5.00\r\n\r\n" + std::string(kKeyLine) + valueLines);
    }

    RegistryValue Read(std::string_view name)
    {
        return ReadSetting(store, kSettingsKeyPath, name, Hive::LocalMachine);
    }

    TemporaryDirectory directory;
    // Members initialize in declaration order, so directory exists before store is built from its
    // path.
    std::filesystem::path store = directory.Path() / "Zazozazi" / "Reduduz.reg";
    RecordingMessageBoxes messages;
};

TEST_F(RegistryLayer, TextsReadWithTheirTerminatingZero)
{
    std::filesystem::create_directories(store.parent_path());
    WriteStore("\"Version\"=\"1.0\"\r\n\"Empty\"=\"\"\r\n\"Raw\"=hex(1):61,62\r\n");
    // A quoted text reads back with its terminating zero: four bytes for "1.0", and a single zero
    // byte for the empty text.
    EXPECT_EQ(Read("Version"), RegistryValue(std::string("1.0\0", 4)));
    EXPECT_EQ(Read("Empty"), RegistryValue(std::string(1, '\0')));
    // A text stored without a zero reads as exactly its bytes.
    EXPECT_EQ(Read("Raw"), RegistryValue(std::string("ab")));
}

TEST_F(RegistryLayer, QueryGivesResultCodesAndLeavesFailedValuesEmpty)
{
    std::filesystem::create_directories(store.parent_path());
    WriteStore("\"Number\"=dword:fffffffe\r\n\"Short\"=hex(4):01\r\n\"Blob\"=hex:01\r\n");
    RegistryKey key;
    ASSERT_EQ(OpenRegistryKey(store, kSettingsKeyPath, Hive::LocalMachine, key), 0);

    struct Case {
        const char* name;
        int result;
        RegistryValue value;
    };
    // A dword reads as a signed 32-bit number, so fffffffe is -2. A missing name gives ENOENT, a
    // number whose data is not four bytes gives EINVAL, and a binary value gives
    // kUnsupportedValueType.
    const Case cases[] = {
        {"Number", 0, std::int32_t{-2}},
        {"number", 0, std::int32_t{-2}},  // names ignore case, as in the registry
        {"Missing", ENOENT, {}},
        {"Short", EINVAL, {}},
        {"Blob", kUnsupportedValueType, {}},
    };
    for (const auto& c : cases) {
        // Each query starts from a non-empty value, which shows that a failing query resets it to
        // the empty RegistryValue instead of leaving it as it was.
        RegistryValue value = std::string("stale");
        EXPECT_EQ(QueryStoredValue(key, c.name, value), c.result) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }

    // A default-constructed key was never opened, so a query on it gives EBADF.
    RegistryKey invalid;
    RegistryValue value;
    EXPECT_EQ(QueryStoredValue(invalid, "Number", value), EBADF);
}

TEST_F(RegistryLayer, OpenFailsForAMissingStoreOrKeyAndForAFileNotOurs)
{
    RegistryKey key;
    // The store file does not exist yet, which gives ENOENT.
    EXPECT_EQ(OpenRegistryKey(store, kSettingsKeyPath, Hive::LocalMachine, key), ENOENT);
    std::filesystem::create_directories(store.parent_path());
    WriteBytes(store, "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\software\\Other]\r\n");
    // A file in the format that lacks this key also gives ENOENT. A file not in the format at all
    // gives kNotOurRegistryFile, leaves the key invalid and makes ReadSetting return an empty
    // value.
    EXPECT_EQ(OpenRegistryKey(store, kSettingsKeyPath, Hive::LocalMachine, key), ENOENT);
    WriteBytes(store, "[settings]\nfading=1\n");
    EXPECT_EQ(OpenRegistryKey(store, kSettingsKeyPath, Hive::LocalMachine, key), kNotOurRegistryFile);
    EXPECT_FALSE(key.IsValid());
    EXPECT_EQ(Read("Version"), RegistryValue{});
}

TEST_F(RegistryLayer, CreateMakesTheDirectoryAndAPrivateFileAndKeepsOtherKeys)
{
    // The first create makes the missing directory and a file holding the header, our key line and
    // a blank line, with mode 0600 (read and write for the owner only).
    EXPECT_EQ(CreateSettingsKey(store, kSettingsKeyPath, Hive::LocalMachine), 0);
    EXPECT_EQ(ReadBytes(store), "Windows Registry Editor Version 5.00\r\n\r\n" + std::string(kKeyLine) + "\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(store.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);

    const std::string other = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\software\\Other]\r\n"
                              "\"A\"=\"b\"\r\n\r\n";
    WriteBytes(store, other);
    // In a file that holds another key, create appends our section after the existing text and
    // keeps the other key's bytes unchanged.
    EXPECT_EQ(CreateSettingsKey(store, kSettingsKeyPath, Hive::LocalMachine), 0);
    EXPECT_EQ(ReadBytes(store), other + kKeyLine + "\r\n");
    // An existing key is left alone.
    EXPECT_EQ(CreateSettingsKey(store, kSettingsKeyPath, Hive::LocalMachine), 0);
    EXPECT_EQ(ReadBytes(store), other + kKeyLine + "\r\n");
}

TEST_F(RegistryLayer, StoreValueWritesTextsWithOneZeroAndNumbersAsFourBytes)
{
    ASSERT_EQ(CreateSettingsKey(store, kSettingsKeyPath, Hive::LocalMachine), 0);
    // A text is stored with one zero, so it serializes in the quoted form. -1 is stored as
    // dword:ffffffff and reads back as -1.
    EXPECT_TRUE(WriteSetting(store, kSettingsKeyPath, "Version", std::string("1.0"), kRegistryText,
                             Hive::LocalMachine, messages));
    EXPECT_TRUE(WriteSetting(store, kSettingsKeyPath, "Fading_Start", std::int32_t{-1}, kRegistryNumber,
                             Hive::LocalMachine, messages));
    // Other types store nothing and succeed.
    EXPECT_TRUE(WriteSetting(store, kSettingsKeyPath, "Blob", std::string("x"), kRegistryBinary,
                             Hive::LocalMachine, messages));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(ReadBytes(store), "Windows Registry Editor Version 5.00\r\n\r\n" + std::string(kKeyLine) +
                                    "\"Version\"=\"1.0\"\r\n\"Fading_Start\"=dword:ffffffff\r\n\r\n");
    EXPECT_EQ(Read("Fading_Start"), RegistryValue(std::int32_t{-1}));
}

TEST_F(RegistryLayer, SeveralValuesAreStoredInOneWrite)
{
    ASSERT_EQ(CreateSettingsKey(store, kSettingsKeyPath, Hive::LocalMachine), 0);
    const NamedValue values[] = {
        {"Version", std::string("1.0"), kRegistryText},
        {"Fading", std::int32_t{1}, kRegistryNumber},
        {"Blob", std::string("x"), kRegistryBinary},  // stores nothing
        {"Config-Passstring", std::string("h"), kRegistryText},
    };
    // The file afterwards holds the three storable values in order and leaves out the binary one,
    // with no message shown.
    EXPECT_TRUE(WriteSettings(store, kSettingsKeyPath, values, Hive::LocalMachine, messages));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(ReadBytes(store), "Windows Registry Editor Version 5.00\r\n\r\n" + std::string(kKeyLine) +
                                    "\"Version\"=\"1.0\"\r\n\"Fading\"=dword:00000001\r\n"
                                    "\"Config-Passstring\"=\"h\"\r\n\r\n");
}

TEST_F(RegistryLayer, AFailedOpenShowsBothMessagesOncePerWrite)
{
    // The store's directory is a plain file, so the key can be neither created nor opened.
    WriteBytes(directory.Path() / "Zazozazi", "not a directory");
    // With "Zazozazi" a plain file, the open fails with errno 20. The write reports that and then
    // the failed set on the unopened key (errno 9), each once.
    EXPECT_NE(CreateSettingsKey(store, kSettingsKeyPath, Hive::LocalMachine), 0);
    const std::vector<std::string> expected = {"RegOpenKey error - 20 (Not a directory)",
                                               "SetValue error - 9 (Bad file descriptor)"};

    EXPECT_FALSE(WriteSetting(store, kSettingsKeyPath, "Fading", std::int32_t{1}, kRegistryNumber,
                              Hive::LocalMachine, messages));
    EXPECT_EQ(messages.Texts(), expected);
    for (const auto& message : messages.shown) {
        EXPECT_EQ(message.title, "Reduduz Zozadodo");
        EXPECT_EQ(message.buttons, MessageButtons::Ok);
    }

    messages.shown.clear();
    const NamedValue values[] = {{"Fading", std::int32_t{1}, kRegistryNumber},
                                 {"Cancel", std::int32_t{1}, kRegistryNumber},
                                 {"Version", std::string("1.0"), kRegistryText}};
    // With three values the same two messages appear, once each, not once per value.
    EXPECT_FALSE(WriteSettings(store, kSettingsKeyPath, values, Hive::LocalMachine, messages));
    EXPECT_EQ(messages.Texts(), expected);
}

TEST_F(RegistryLayer, AFailedStoreReportsItsErrorAndLeavesNoTemporaryFile)
{
    std::filesystem::create_directories(store.parent_path());
    WriteStore("\"Fading\"=dword:00000001\r\n");
    RegistryKey key;
    ASSERT_EQ(OpenRegistryKey(store, kSettingsKeyPath, Hive::LocalMachine, key), 0);
    const std::string before = ReadBytes(store);
    // The file is replaced by a directory between open and store: the rename over it fails.
    std::filesystem::remove(store);
    std::filesystem::create_directory(store);
    std::filesystem::create_directory(store / "keep");
    EXPECT_NE(StoreValue(key, "Fading", kRegistryNumber, std::int32_t{0}), 0);
    EXPECT_TRUE(std::filesystem::is_directory(store / "keep"));
    EXPECT_EQ(test::NamesIn(store.parent_path()), std::vector<std::string>{"Reduduz.reg"});
}

TEST(RegistryValues, ConvertToSettingsAndTexts)
{
    struct Case {
        RegistryValue value;
        std::int16_t setting;
        std::string text;
    };
    // Numbers outside 16 bits clamp to 32767 or -32768. Texts parse with surrounding spaces and a
    // trailing zero allowed, and overflow also clamps. Text that does not parse fully, such as
    // "1.0" or "+-5", gives 0. ValueAsText writes numbers in decimal and returns texts unchanged,
    // zero bytes included; the empty value gives 0 and "".
    const Case cases[] = {
        {{}, 0, ""},
        {std::int32_t{15}, 15, "15"},
        {std::int32_t{-3}, -3, "-3"},
        {std::int32_t{40000}, 32767, "40000"},
        {std::int32_t{-40000}, -32768, "-40000"},
        {std::string("12\0", 3), 12, std::string("12\0", 3)},
        {std::string(" -7 "), -7, " -7 "},
        {std::string("99999999999999999999"), 32767, "99999999999999999999"},
        {std::string("1.0\0", 4), 0, std::string("1.0\0", 4)},
        {std::string("abc"), 0, "abc"},
        {std::string("+-5"), 0, "+-5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ValueAsSetting(c.value), c.setting) << c.text;
        EXPECT_EQ(ValueAsText(c.value), c.text);
    }
}

}  // namespace
}  // namespace reduduz
