/*
 * Tests for loading and saving the settings file, which is written in the registry editor's export
 * format. The SettingsFile fixture gives each test its own temporary home, a location inside it, a
 * recording message box and a diagnostics stream. Most tests write raw bytes with WriteBytes, load
 * through Load, check the fields, then save and compare the exact bytes or load again. That way
 * both the text format and the save-then-load round trip are pinned. Because messages and
 * diagnostics are captured rather than shown, tests can also assert what a user would see, or that
 * nothing was shown at all.
 */
#include "settings/SettingsStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <tuple>

#include "TestSupport.h"
#include "settings/Password.h"
#include "settings/Registry.h"

namespace reduduz {
namespace {

using test::ReadBytes;
using test::RecordingMessageBoxes;
using test::TemporaryDirectory;
using test::WriteBytes;

// The header, blank line and key line that every hand-written file in these tests begins with;
// each test appends its own values after it.
constexpr const char* kStoreStart =
    "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\software\\Zazozazi\\Reduduz]\r\n";

// The exact bytes a first run writes, with CRLF line ends and a closing blank line. For example,
// Fading_Start 0x0f and Fading_Length 0x0a are the 15 and 10 the second load reads back.
constexpr const char* kDefaultStore =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\software\\Zazozazi\\Reduduz]\r\n"
    "\"Version\"=\"1.0\"\r\n"
    "\"Fading\"=dword:00000000\r\n"
    "\"Fading_Start\"=dword:0000000f\r\n"
    "\"Fading_Length\"=dword:0000000a\r\n"
    "\"InFading_Length\"=dword:00000005\r\n"
    "\"OutFading_Length\"=dword:00000005\r\n"
    "\"Cancel\"=dword:00000000\r\n"
    "\"Extended-Mode\"=dword:00000000\r\n"
    "\"Config-Password\"=dword:00000000\r\n"
    "\"Config-Passstring\"=\"\"\r\n"
    "\"Read-ID3v2\"=dword:00000000\r\n"
    "\"Auto-Play\"=dword:00000000\r\n"
    "\"Resume\"=dword:00000000\r\n"
    "\"Even-Loudness\"=dword:00000000\r\n"
    "\"Other-Formats\"=dword:00000000\r\n"
    "\"Phone-Requests\"=dword:00000000\r\n"
    "\"Phone-Port\"=dword:00001f90\r\n"
    "\"Phone-Wait\"=dword:0000000a\r\n"
    "\"Phone-Slots\"=dword:00000004\r\n"
    "\"Phone-Repeat\"=dword:0000003c\r\n"
    "\"Phone-Address\"=\"\"\r\n"
    "\"Phone-Any-Address\"=dword:00000000\r\n"
    "\"Search-Button\"=dword:00000000\r\n"
    "\r\n";

// Counts newline characters, so one diagnostic line ending in a newline counts as 1.
long LineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

class SettingsFile : public ::testing::Test {
protected:
    /// LoadSettings followed by the start-up's removal of the terminator.
    LoadResult Load(Settings& settings)
    {
        // The same messages and diagnostics objects collect output from every call within one
        // test.
        const LoadResult result = LoadSettings(settings, location, messages, diagnostics);
        // The tests compare the passstring as the start-up sees it, with its trailing zero already
        // cut.
        RemovePasswordTerminator(settings);
        return result;
    }

    TemporaryDirectory home;
    // Declared after home, so it is initialised from a directory that already exists; reordering
    // the members would break that.
    DataLocation location = DataLocation::InDirectory(home.Path());
    RecordingMessageBoxes messages;
    std::ostringstream diagnostics;
};

TEST_F(SettingsFile, FirstRunCreatesTheKeyWithTheDefaults)
{
    Settings settings;
    settings.fading = 1;  // whatever memory held before is replaced by the defaults
    EXPECT_EQ(Load(settings), LoadResult::CreatedDefaults);

    // A first run with no file must write the defaults byte for byte.
    EXPECT_EQ(ReadBytes(location.registryFile), kDefaultStore);
    // The file shows the empty passstring as "", but the stored value is one zero byte, which Load
    // then cuts.
    EXPECT_EQ(ReadSetting(location.registryFile, kSettingsKeyPath, "Config-Passstring", Hive::LocalMachine),
              RegistryValue(std::string(1, '\0')));
    struct stat info {};
    ASSERT_EQ(::stat(location.registryFile.c_str(), &info), 0);
    // Only the owner may read or write the file, since it holds the password hash.
    EXPECT_EQ(info.st_mode & 0777, 0600U);

    const Settings defaults;
    EXPECT_EQ(settings.fading, 0);
    EXPECT_EQ(settings.fadingStart, defaults.fadingStart);
    EXPECT_EQ(settings.configPassstring, "");
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(diagnostics.str(), "");

    // The second start finds the key and loads the same values.
    Settings again;
    // Set to 0 beforehand, so that reading 15 proves the value came from the file and not from the
    // defaults.
    again.fadingStart = 0;
    EXPECT_EQ(Load(again), LoadResult::Loaded);
    EXPECT_EQ(again.fadingStart, 15);
    EXPECT_EQ(again.fadingLength, 10);
    EXPECT_EQ(again.configPassstring, "");
}

TEST_F(SettingsFile, MissingOrOddValuesOfAnInitialisedKeyLoadAsNumbers)
{
    WriteBytes(location.registryFile, std::string(kStoreStart) +
                                          "\"Version\"=\"anything\"\r\n"
                                          "\"Fading\"=dword:00000001\r\n"
                                          "\"Fading_Start\"=dword:00010000\r\n"     // 65536: clamped
                                          "\"InFading_Length\"=dword:ffff0000\r\n"  // -65536: clamped
                                          "\"OutFading_Length\"=\"7\"\r\n"          // a text number
                                          "\"Cancel\"=hex:01\r\n");                // unreadable type
    Settings settings;
    // A Version of "anything" still counts as an initialised key, so this is Loaded and not
    // CreatedDefaults.
    EXPECT_EQ(Load(settings), LoadResult::Loaded);
    EXPECT_EQ(settings.fading, 1);
    // 65536 is above the int16 range and clamps to 32767; -65536 clamps to -32768 in the same way.
    EXPECT_EQ(settings.fadingStart, 32767);
    EXPECT_EQ(settings.fadingLength, 0);  // missing
    EXPECT_EQ(settings.inFadingLength, -32768);
    EXPECT_EQ(settings.outFadingLength, 7);
    // A hex value is not a type the loader reads, so the field is left at 0.
    EXPECT_EQ(settings.cancel, 0);
    EXPECT_EQ(settings.readId3v2, 0);  // a key written before the value existed
    EXPECT_EQ(settings.configPassstring, "");
}

TEST_F(SettingsFile, SaveWritesEveryValueAndKeepsOtherKeysAndValues)
{
    // A value that is not ours sits in our key, and a second key follows it; saving must keep
    // both.
    WriteBytes(location.registryFile, std::string(kStoreStart) + "\"Volume\"=dword:00000003\r\n\r\n"
                                                                 "[HKEY_LOCAL_MACHINE\\software\\Other]\r\n"
                                                                 "\"A\"=\"b\"\r\n");
    Settings settings;
    settings.fading = 1;
    settings.fadingStart = 20;
    settings.extendedMode = 1;
    settings.readId3v2 = 1;
    ASSERT_EQ(SaveSettings(settings, location, messages, diagnostics), SaveResult::Saved);
    const std::string saved = ReadBytes(location.registryFile);
    // Our values are written after the existing Volume line, which keeps its place; 0x14 is the 20
    // set above.
    EXPECT_NE(saved.find("\"Volume\"=dword:00000003\r\n\"Version\"=\"1.0\"\r\n\"Fading\"=dword:00000001\r\n"
                         "\"Fading_Start\"=dword:00000014\r\n"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("[HKEY_LOCAL_MACHINE\\software\\Other]\r\n\"A\"=\"b\"\r\n"), std::string::npos);

    Settings loaded;
    ASSERT_EQ(Load(loaded), LoadResult::Loaded);
    EXPECT_EQ(loaded.fading, 1);
    EXPECT_EQ(loaded.fadingStart, 20);
    EXPECT_EQ(loaded.extendedMode, 1);
    EXPECT_EQ(loaded.readId3v2, 1);
}

TEST_F(SettingsFile, PasswordTravelsAsAHashOnly)
{
    Settings settings;
    ASSERT_EQ(Load(settings), LoadResult::CreatedDefaults);
    // SetPassword stores a hash in configPassstring; the plain text must never reach the file, as
    // the check below shows.
    ASSERT_TRUE(SetPassword(settings, "abc"));
    settings.configPassword = 1;
    ASSERT_EQ(SaveSettings(settings, location, messages, diagnostics), SaveResult::Saved);

    const std::string saved = ReadBytes(location.registryFile);
    EXPECT_EQ(saved.find("abc"), std::string::npos);
    EXPECT_NE(saved.find("\"Config-Passstring\"=\"" + settings.configPassstring + "\"\r\n"), std::string::npos);

    Settings loaded;
    ASSERT_EQ(Load(loaded), LoadResult::Loaded);
    EXPECT_EQ(loaded.configPassstring, settings.configPassstring);
    EXPECT_EQ(loaded.configPassword, 1);
    EXPECT_TRUE(PasswordMatches(loaded, "abc"));
    EXPECT_FALSE(PasswordMatches(loaded, "abd"));
}

TEST_F(SettingsFile, APlainPasswordOfAnOlderFileStillOpensAndIsHashedAtTheNextSave)
{
    WriteBytes(location.registryFile,
               std::string(kStoreStart) + "\"Version\"=\"1.0\"\r\n\"Config-Passstring\"=\"abc\"\r\n");
    Settings settings;
    ASSERT_EQ(Load(settings), LoadResult::Loaded);
    // A stored value that is not a hash is kept as it is and compared as plain text.
    EXPECT_EQ(settings.configPassstring, "abc");
    EXPECT_TRUE(PasswordMatches(settings, "abc"));
    EXPECT_FALSE(PasswordMatches(settings, "ab"));

    ASSERT_EQ(SaveSettings(settings, location, messages, diagnostics), SaveResult::Saved);
    // SaveSettings changes the Settings passed to it: after the save the plain passstring has been
    // replaced by a hash.
    EXPECT_TRUE(IsPasswordHash(settings.configPassstring));
    EXPECT_EQ(ReadBytes(location.registryFile).find("\"abc\""), std::string::npos);
    Settings loaded;
    ASSERT_EQ(Load(loaded), LoadResult::Loaded);
    EXPECT_TRUE(PasswordMatches(loaded, "abc"));
}

TEST_F(SettingsFile, AFileThatIsNotOursIsNeitherUsedNorOverwritten)
{
    const std::string foreign = "[General]\nvolume=3\nfading=1\n";
    WriteBytes(location.registryFile, foreign);
    Settings settings;
    settings.fading = 1;
    // A file without our header is not parsed. The settings fall back to the defaults (fading 1
    // becomes 0) and one diagnostic line names the file.
    EXPECT_EQ(Load(settings), LoadResult::NotOurFile);
    EXPECT_EQ(settings.fading, 0);
    EXPECT_EQ(settings.fadingStart, 15);
    EXPECT_EQ(ReadBytes(location.registryFile), foreign);
    EXPECT_NE(diagnostics.str().find(location.registryFile.string()), std::string::npos);
    EXPECT_EQ(LineCount(diagnostics.str()), 1);

    // Cleared so that the save's diagnostic line is counted on its own.
    diagnostics.str("");
    // The save refuses to overwrite the foreign file and reports it only as a diagnostic, with no
    // message box.
    EXPECT_EQ(SaveSettings(settings, location, messages, diagnostics), SaveResult::NotOurFile);
    EXPECT_EQ(ReadBytes(location.registryFile), foreign);
    EXPECT_EQ(LineCount(diagnostics.str()), 1);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SettingsFile, AnExportOfTheFormatLoadsAndTheNextSaveWritesOurOwnForm)
{
    // A key with the panel locked, as a registry editor exports it or a user annotates it.
    const std::string body =
        "[HKEY_LOCAL_MACHINE\\software\\Zazozazi\\Reduduz]\r\n"
        "\"Version\"=\"1.0\"\r\n"
        "\"Fading_Start\"=dword:00000014\r\n"
        "; the panel is locked\r\n"
        "\"Config-Password\"=dword:00000001\r\n"
        "\"Config-Passstring\"=\"abc\"\r\n";
    const std::string header = "Windows Registry Editor Version 5.00\r\n\r\n";
    // Builds UTF-16LE from ASCII only: the FF FE byte order mark, then each character followed by
    // a zero byte.
    const auto utf16 = [](const std::string& ascii) {
        std::string bytes = "\xFF\xFE";
        for (char c : ascii) {
            bytes += c;
            bytes += '\0';
        }
        return bytes;
    };
    // The same key three ways: with a comment line, behind a UTF-8 mark, and as UTF-16LE.
    const std::pair<const char*, std::string> files[] = {
        {"comments", header + "; saved by hand\r\n" + body},
        {"UTF-8 mark", "\xEF\xBB\xBF" + header + body},
        {"UTF-16LE", utf16(header + body)},
    };
    for (const auto& [what, file] : files) {
        WriteBytes(location.registryFile, file);
        Settings settings;
        ASSERT_EQ(Load(settings), LoadResult::Loaded) << what << ": " << diagnostics.str();
        EXPECT_EQ(settings.fadingStart, 20) << what;
        EXPECT_EQ(settings.configPassword, 1) << what;
        EXPECT_TRUE(PasswordMatches(settings, "abc")) << what;

        ASSERT_EQ(SaveSettings(settings, location, messages, diagnostics), SaveResult::Saved) << what;
        const std::string saved = ReadBytes(location.registryFile);
        // rfind at position 0 is a starts-with test: the saved file must begin with the plain
        // header followed straight by the key, with no mark and no comment.
        EXPECT_EQ(saved.rfind(header + "[HKEY_LOCAL_MACHINE", 0), 0U) << what << ": " << saved;
        Settings loaded;
        ASSERT_EQ(Load(loaded), LoadResult::Loaded) << what;
        EXPECT_EQ(loaded.configPassword, 1) << what;
        EXPECT_TRUE(PasswordMatches(loaded, "abc")) << what;
    }
    // Checked after the loop, so none of the three loads or saves may have left a diagnostic.
    EXPECT_EQ(diagnostics.str(), "");
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SettingsFile, AnEmptyFileIsTreatedAsNoKey)
{
    // A file of zero bytes is handled as a missing file: the defaults are written over it.
    WriteBytes(location.registryFile, "");
    Settings settings;
    EXPECT_EQ(Load(settings), LoadResult::CreatedDefaults);
    EXPECT_EQ(ReadBytes(location.registryFile), kDefaultStore);
}

TEST_F(SettingsFile, AFailedOpenShowsTheTwoMessagesOncePerWriteAndTheStartGoesOn)
{
    // A plain file where the settings directory should be: nothing can be created there.
    const auto blocked = home.Path() / "blocked";
    WriteBytes(blocked, "x");
    // The parent of the file is a plain file, so both opening and creating fail.
    location.registryFile = blocked / "Reduduz.reg";
    Settings settings;
    // The start goes on with the defaults in memory, even though nothing could be written.
    EXPECT_EQ(Load(settings), LoadResult::CreatedDefaults);
    EXPECT_EQ(settings.fadingStart, 15);
    // One message for the failed open and one for the failed value write, each showing the errno
    // number and its text.
    const std::vector<std::string> expected = {"RegOpenKey error - 20 (Not a directory)",
                                               "SetValue error - 9 (Bad file descriptor)"};
    EXPECT_EQ(messages.Texts(), expected);

    // Cleared so that the save can be checked to show the same two messages again, once for this
    // write.
    messages.shown.clear();
    EXPECT_EQ(SaveSettings(settings, location, messages, diagnostics), SaveResult::Failed);
    EXPECT_EQ(messages.Texts(), expected);
}

TEST_F(SettingsFile, ASaveThatCannotBeWrittenKeepsTheOldFileWholeAndSaysSoOnce)
{
    Settings settings;
    ASSERT_EQ(Load(settings), LoadResult::CreatedDefaults);
    const std::string before = ReadBytes(location.registryFile);

    // The 100-byte limit is smaller than the default file, so the write fails with File too large.
    // The changes to settings are made only in the child's copy.
    const int status = test::InChildWithFileSizeLimit(100, [&] {
        settings.fading = 1;
        settings.configPassword = 1;
        RecordingMessageBoxes childMessages;
        const SaveResult result = SaveSettings(settings, location, childMessages, diagnostics);
        const bool once =
            childMessages.Texts() == std::vector<std::string>{"SetValue error - 27 (File too large)"};
        return result == SaveResult::Failed && once ? 0 : 1;
    });
    EXPECT_EQ(status, 0) << "the save did not fail with one message";
    // The failed save leaves the old file whole, and no temporary file is left beside it.
    EXPECT_EQ(ReadBytes(location.registryFile), before);
    EXPECT_EQ(test::NamesIn(home.Path()), std::vector<std::string>{"Reduduz.reg"});
}

TEST_F(SettingsFile, EveryValueIsSavedUnderItsOwnName)
{
    Settings saved;
    ASSERT_EQ(Load(saved), LoadResult::CreatedDefaults);
    saved.fading = 1;
    saved.fadingStart = 2;
    saved.fadingLength = 3;
    saved.inFadingLength = 4;
    saved.outFadingLength = 5;
    // Values other than 0 and 1 are stored as they are, so each field is seen under its own name
    // with its own number.
    saved.cancel = 6;
    saved.extendedMode = 7;
    saved.configPassword = 8;
    saved.configPassstring = "$argon2id$9";
    saved.readId3v2 = 1;
    saved.autoPlay = 1;
    saved.resume = 1;
    saved.evenLoudness = 1;
    saved.otherFormats = 1;
    saved.phoneRequests = 1;
    // 40000 appears in the file as dword:00009c40.
    saved.phonePort = 40000;
    saved.phoneWait = 3;
    saved.phoneSlots = 6;
    saved.phoneRepeat = 0;
    saved.phoneAddress = "jukebox.bar";
    saved.phoneAnyAddress = 1;
    saved.searchButton = 1;
    ASSERT_EQ(SaveSettings(saved, location, messages, diagnostics), SaveResult::Saved);
    EXPECT_EQ(ReadBytes(location.registryFile),
              std::string(kStoreStart) +
                  "\"Version\"=\"1.0\"\r\n\"Fading\"=dword:00000001\r\n\"Fading_Start\"=dword:00000002\r\n"
                  "\"Fading_Length\"=dword:00000003\r\n\"InFading_Length\"=dword:00000004\r\n"
                  "\"OutFading_Length\"=dword:00000005\r\n\"Cancel\"=dword:00000006\r\n"
                  "\"Extended-Mode\"=dword:00000007\r\n\"Config-Password\"=dword:00000008\r\n"
                  "\"Config-Passstring\"=\"$argon2id$9\"\r\n\"Read-ID3v2\"=dword:00000001\r\n"
                  "\"Auto-Play\"=dword:00000001\r\n\"Resume\"=dword:00000001\r\n"
                  "\"Even-Loudness\"=dword:00000001\r\n\"Other-Formats\"=dword:00000001\r\n"
                  "\"Phone-Requests\"=dword:00000001\r\n\"Phone-Port\"=dword:00009c40\r\n"
                  "\"Phone-Wait\"=dword:00000003\r\n\"Phone-Slots\"=dword:00000006\r\n"
                  "\"Phone-Repeat\"=dword:00000000\r\n\"Phone-Address\"=\"jukebox.bar\"\r\n"
                  "\"Phone-Any-Address\"=dword:00000001\r\n\"Search-Button\"=dword:00000001\r\n\r\n");

    Settings loaded;
    ASSERT_EQ(Load(loaded), LoadResult::Loaded);
    // Puts all fields in one tuple, so a single comparison covers every value and a failure prints
    // them all.
    const auto fields = [](const Settings& s) {
        return std::tuple(s.fading, s.fadingStart, s.fadingLength, s.inFadingLength, s.outFadingLength, s.cancel,
                          s.extendedMode, s.configPassword, s.configPassstring, s.readId3v2, s.autoPlay,
                          s.resume, s.evenLoudness, s.otherFormats, s.phoneRequests, s.phonePort, s.phoneWait,
                          s.phoneSlots, s.phoneRepeat, s.phoneAddress, s.phoneAnyAddress, s.searchButton);
    };
    EXPECT_EQ(fields(loaded), fields(saved));
}

// The phone values came after the first keys were written: a key without them, or with a
// value no one can use, reads as the defaults (the page on port 8080, ten minutes between two
// requests of a phone), never as 0 - port 0, or no wait at all.
TEST_F(SettingsFile, PhoneValuesMissingOrOutOfRangeReadAsTheirDefaults)
{
    // One file body and the four phone values it must load as.
    struct Case {
        const char* lines;
        std::int32_t port, wait, slots, repeat;
    };
    // In order: no phone values; port 0 and slots 7 fall back; port 65536 and a wait of ffffffff
    // (-1) fall back; port 65535, wait 0 and repeat 1440 (0x5a0) are kept; a text port 8081 and
    // slots 0 are kept.
    const Case cases[] = {
        {"", 8080, 10, 4, 60},
        {"\"Phone-Port\"=dword:00000000\r\n\"Phone-Slots\"=dword:00000007\r\n\"Search-Button\"=dword:00000002\r\n",
         8080, 10, 4, 60},
        {"\"Phone-Port\"=dword:00010000\r\n\"Phone-Wait\"=dword:ffffffff\r\n", 8080, 10, 4, 60},
        {"\"Phone-Port\"=dword:0000ffff\r\n\"Phone-Wait\"=dword:00000000\r\n\"Phone-Repeat\"=dword:000005a0\r\n",
         65535, 0, 4, 1440},
        {"\"Phone-Port\"=\"8081\"\r\n\"Phone-Slots\"=dword:00000000\r\n", 8081, 10, 0, 60},
    };
    for (const Case& c : cases) {
        WriteBytes(location.registryFile, std::string(kStoreStart) + "\"Version\"=\"1.0\"\r\n" + c.lines + "\r\n");
        Settings loaded;
        ASSERT_EQ(Load(loaded), LoadResult::Loaded) << c.lines;
        EXPECT_EQ(std::tuple(loaded.phonePort, loaded.phoneWait, loaded.phoneSlots, loaded.phoneRepeat),
                  std::tuple(c.port, c.wait, c.slots, c.repeat))
            << c.lines;
        // None of the bodies sets these, so they must load as 0 and empty; in the second body
        // Search-Button 2 also loads as 0.
        EXPECT_EQ(loaded.phoneRequests, 0) << c.lines;
        EXPECT_EQ(loaded.phoneAddress, "") << c.lines;
        EXPECT_EQ(loaded.searchButton, 0) << c.lines;  // a key from before the search button
    }
}

TEST(PasswordTerminator, OnlyTheTrailingZeroIsRemoved)
{
    // Each pair is the stored passstring and what must remain once the terminator is removed.
    const std::pair<std::string, std::string> cases[] = {
        {std::string("abc\0", 4), "abc"},
        {std::string(1, '\0'), ""},
        {"", ""},
        {"abc", "abc"},  // no terminator: nothing of the value is cut
    };
    for (const auto& [stored, expected] : cases) {
        Settings settings;
        settings.configPassstring = stored;
        RemovePasswordTerminator(settings);
        EXPECT_EQ(settings.configPassstring, expected);
    }
}

}  // namespace
}  // namespace reduduz
