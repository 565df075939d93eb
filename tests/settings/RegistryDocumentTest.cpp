/*
 * Tests the reader and writer for the registry export text format. SerializeRegistryDocument turns
 * sections of typed entries into a header, bracketed key lines and name=value lines.
 * ParseRegistryDocument reads such text back into a RegistryDocument, or gives no document and a
 * problem message. The cases cover round trips of each value form, input as other writers produce
 * it (LF ends, UTF-8 and UTF-16LE byte order marks, comments, wrapped hex), lookups that ignore
 * case, the merging of repeated keys and names, and the refusal of text that is not in the format.
 */
#include "settings/RegistryDocument.h"

#include <gtest/gtest.h>

namespace reduduz {
namespace {

// The header line the serializer writes, followed by one blank line, both ending in CRLF.
constexpr const char* kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";

// Text entries hold their terminating zero, so the one-line text "1.0" becomes four bytes, the
// last of them '\0'.
std::string Text(std::string_view s) { return std::string(s) + '\0'; }

/// The text as a file in the format's own export encoding: UTF-16LE behind its byte order mark.
std::string Utf16LeFile(std::u16string_view text)
{
    // Writes the little-endian byte order mark, then each UTF-16 unit as its low byte followed by
    // its high byte; u'A' (0x0041) gives 0x41, 0x00.
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}
// Gives the four bytes of v, least significant first, which is how a number entry holds them:
// Dword(15) is 0f 00 00 00, and the writer shows it as dword:0000000f.
std::string Dword(unsigned v)
{
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
            static_cast<char>((v >> 24) & 0xFF)};
}

TEST(RegistryDocument, WritesEachKindOfValueInItsFormAndReadsItBack)
{
    struct Case {
        RegistryEntry entry;
        std::string line;
    };
    // Each entry is paired with the exact line it must serialize to. A zero-ended one-line text
    // uses the quoted form. A text with no final zero, with a newline or with an inner zero falls
    // back to hex(1). A number whose data is not four bytes falls back to hex(4). The empty name
    // is written as @.
    const Case cases[] = {
        {{"Version", kRegistryText, Text("1.0")}, R"("Version"="1.0")"},
        {{"Empty", kRegistryText, Text("")}, R"("Empty"="")"},
        {{"Quoted", kRegistryText, Text(R"(C:\a "b")")}, R"("Quoted"="C:\\a \"b\"")"},
        {{"Fading_Start", kRegistryNumber, Dword(15)}, R"("Fading_Start"=dword:0000000f)"},
        {{"Minus", kRegistryNumber, Dword(0xFFFFFFFF)}, R"("Minus"=dword:ffffffff)"},
        // Texts that are not one zero-ended line keep every byte through hex(1).
        {{"NoZero", kRegistryText, "ab"}, R"("NoZero"=hex(1):61,62)"},
        {{"TwoLines", kRegistryText, Text("a\nb")}, R"("TwoLines"=hex(1):61,0a,62,00)"},
        {{"Inner", kRegistryText, std::string("a\0b\0", 4)}, R"("Inner"=hex(1):61,00,62,00)"},
        {{"Short", kRegistryNumber, "ab"}, R"("Short"=hex(4):61,62)"},
        {{"Blob", kRegistryBinary, "\x01\xff"}, R"("Blob"=hex:01,ff)"},
        {{"", kRegistryText, Text("default")}, R"(@="default")"},
    };
    for (const auto& c : cases) {
        RegistryDocument document;
        document.sections.push_back({"HKEY_LOCAL_MACHINE\\software\\Test", {c.entry}});
        const std::string text = SerializeRegistryDocument(document);
        // The whole output is fixed: the header, the key line, the one value line, then a blank
        // line closing the section, all with CRLF ends.
        EXPECT_EQ(text, std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\software\\Test]\r\n" + c.line + "\r\n\r\n");

        // Reading the output back must give the same type and bytes, so each form the writer uses
        // is also one the parser accepts.
        const auto parsed = ParseRegistryDocument(text);
        ASSERT_TRUE(parsed.document) << c.line << ": " << parsed.problem;
        const RegistryEntry* back = parsed.document->sections.at(0).Find(c.entry.name);
        ASSERT_NE(back, nullptr) << c.line;
        EXPECT_EQ(back->type, c.entry.type) << c.line;
        EXPECT_EQ(back->data, c.entry.data) << c.line;
    }
}

TEST(RegistryDocument, ReadsWhatOtherWritersOfTheFormatProduce)
{
    // LF line ends, blanks, upper-case hex, wrapped hex lines and several keys.
    const auto parsed = ParseRegistryDocument("Windows Registry Editor Version 5.00\n"
                                              "[HKEY_LOCAL_MACHINE\\software\\Other]\n"
                                              "\"A\"=DWORD:0000FFFF\n"
                                              "[HKEY_LOCAL_MACHINE\\software\\Zazozazi\\Reduduz]\n"
                                              "  \"B\" = hex(1):61,\\\n"
                                              "    62,00\n");
    ASSERT_TRUE(parsed.document) << parsed.problem;
    const auto& document = *parsed.document;
    ASSERT_EQ(document.sections.size(), 2U);
    // Value names are matched regardless of case, so "a" finds "A". DWORD: in capitals still
    // parses to four little-endian bytes.
    EXPECT_EQ(document.sections[0].Find("a")->data, Dword(0xFFFF));
    // Key paths are also compared regardless of case.
    const RegistrySection* ours = document.FindSection("hkey_local_machine\\SOFTWARE\\zazozazi\\reduduz");
    ASSERT_NE(ours, nullptr);
    EXPECT_EQ(ours->Find("B")->data, Text("ab"));
}

TEST(RegistryDocument, ReadsCommentsByteOrderMarksAndUtf16Exports)
{
    struct Case {
        const char* what;
        std::string file;
        std::string version;   ///< the data of "Version"
        std::string password;  ///< the data of "Config-Passstring"
    };
    const std::string plainBody = "[HKEY_LOCAL_MACHINE\\software\\Zazozazi\\Reduduz]\r\n"
                                  "\"Version\"=\"1.0\"\r\n\"Config-Passstring\"=\"abc\"\r\n";
    // Both texts must come back as UTF-8 with one terminating zero, whatever encoding the file
    // used. In a UTF-16LE file, quoted texts are converted to UTF-8, including a character that
    // needs a surrogate pair. hex(1) data there is read as UTF-16LE units and converted too, so
    // 31,00,2e,00,30,00,00,00 becomes "1.0" plus its zero.
    const Case cases[] = {
        {"comments and blank lines",
         "Windows Registry Editor Version 5.00\r\n; exported by hand\r\n\r\n"
         "[HKEY_LOCAL_MACHINE\\software\\Zazozazi\\Reduduz]\r\n;\"Version\"=\"2.0\"\r\n"
         "\"Version\"=\"1.0\"\r\n\r\n   ; indented\r\n\t\r\n\"Config-Passstring\"=\"abc\"\r\n; last line",
         Text("1.0"), Text("abc")},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF" + std::string(kHeader) + plainBody, Text("1.0"), Text("abc")},
        {"UTF-8 mark, texts kept as they are",
         "\xEF\xBB\xBF" + std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\software\\Zazozazi\\Reduduz]\n"
                                                 "\"Version\"=\"1.0\"\n\"Config-Passstring\"=\"caf\xC3\xA9\"\n",
         Text("1.0"), Text("caf\xC3\xA9")},
        {"UTF-16LE export",
         Utf16LeFile(u"Windows Registry Editor Version 5.00\r\n\r\n; note\r\n"
                     u"[HKEY_LOCAL_MACHINE\\software\\Zazozazi\\Reduduz]\r\n"
                     u"\"Version\"=\"1.0\"\r\n\"Config-Passstring\"=\"caf\u00E9 \u20AC \U0001F600\"\r\n\r\n"),
         Text("1.0"), Text("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80")},
        {"UTF-16LE texts given as hex data",
         Utf16LeFile(u"Windows Registry Editor Version 5.00\r\n\r\n"
                     u"[HKEY_LOCAL_MACHINE\\software\\Zazozazi\\Reduduz]\r\n"
                     u"\"Version\"=hex(1):31,00,2e,00,30,00,00,00\r\n"
                     u"\"Config-Passstring\"=hex(1):61,00,\\\r\n  62,00,00,d8,00,00\r\n"),
         Text("1.0"), Text("ab\xEF\xBF\xBD")},  // a lone surrogate becomes U+FFFD
    };
    for (const auto& c : cases) {
        const auto parsed = ParseRegistryDocument(c.file);
        ASSERT_TRUE(parsed.document) << c.what << ": " << parsed.problem;
        const RegistrySection* key = parsed.document->FindSection("HKEY_LOCAL_MACHINE\\software\\Zazozazi\\Reduduz");
        ASSERT_NE(key, nullptr) << c.what;
        ASSERT_NE(key->Find("Version"), nullptr) << c.what;
        ASSERT_NE(key->Find("Config-Passstring"), nullptr) << c.what;
        EXPECT_EQ(key->Find("Version")->data, c.version) << c.what;
        EXPECT_EQ(key->Find("Config-Passstring")->data, c.password) << c.what;
        // Exactly two values shows that a commented line such as ;"Version"="2.0" was not read as
        // a value.
        EXPECT_EQ(key->values.size(), 2U) << c.what;
    }
}

TEST(RegistryDocument, AnEmptyTextWithOrWithoutAMarkIsAnEmptyDocument)
{
    // Empty input, input of only whitespace, and a byte order mark with nothing behind it all give
    // a document with no sections, not a failure over the missing header.
    for (const std::string& text : {std::string(), std::string(" \r\n\t"), std::string("\xEF\xBB\xBF"),
                                   Utf16LeFile(u""), Utf16LeFile(u" \r\n")}) {
        const auto parsed = ParseRegistryDocument(text);
        ASSERT_TRUE(parsed.document) << parsed.problem;
        EXPECT_TRUE(parsed.document->sections.empty());
    }
}

TEST(RegistryDocument, ALaterValueOfTheSameNameReplacesTheEarlier)
{
    // Two names that differ only in case are the same value. The later data wins, but the spelling
    // of the first name is kept.
    const auto parsed = ParseRegistryDocument(std::string(kHeader) +
                                              "[K]\r\n\"Fading\"=dword:00000001\r\n\"FADING\"=dword:00000002\r\n");
    ASSERT_TRUE(parsed.document);
    ASSERT_EQ(parsed.document->sections[0].values.size(), 1U);
    EXPECT_EQ(parsed.document->sections[0].values[0].name, "Fading");
    EXPECT_EQ(parsed.document->sections[0].values[0].data, Dword(2));
}

TEST(RegistryDocument, AKeyThatComesBackGetsTheValuesBelowIt)
{
    // [a] matches the earlier [A] regardless of case, so "Three" joins the first section instead
    // of starting a third one.
    const auto parsed = ParseRegistryDocument(std::string(kHeader) +
                                              "[A]\r\n\"One\"=dword:00000001\r\n"
                                              "[B]\r\n\"Two\"=dword:00000002\r\n"
                                              "[a]\r\n\"Three\"=dword:00000003\r\n");
    ASSERT_TRUE(parsed.document) << parsed.problem;
    const auto& sections = parsed.document->sections;
    ASSERT_EQ(sections.size(), 2U);
    EXPECT_NE(sections[0].Find("Three"), nullptr);
    EXPECT_EQ(sections[1].Find("Three"), nullptr);
    EXPECT_EQ(sections[1].values.size(), 1U);
}

TEST(RegistryDocument, RejectsTextsThatAreNotOurs)
{
    const std::string key = "[HKEY_LOCAL_MACHINE\\software\\Zazozazi\\Reduduz]\r\n";
    // Each text must give no document and a non-empty problem. The cases are a missing, older or
    // preceded header; foreign text in any encoding; UTF-16LE with an odd byte count or no mark;
    // big-endian UTF-16; the deletion forms for keys and values; and malformed lines under a valid
    // key, such as a nine-digit dword or a continuation with no next line.
    const std::pair<const char*, std::string> cases[] = {
        {"no header", key + "\"Version\"=\"1.0\"\r\n"},
        {"old header", "REGEDIT4\r\n\r\n" + key},
        {"garbage", "\x7f" "ELF\x02\x01\x01\x00 binary"},
        {"comment before the header", "; a note\r\n" + std::string(kHeader) + key},
        {"foreign text behind a UTF-8 mark", "\xEF\xBB\xBF[General]\r\nvolume=3\r\n"},
        {"foreign text in UTF-16LE", Utf16LeFile(u"[General]\r\nvolume=3\r\n")},
        {"UTF-16LE cut in the middle of a character",
         Utf16LeFile(u"Windows Registry Editor Version 5.00\r\n").substr(0, 21)},
        {"UTF-16LE without its mark", Utf16LeFile(u"Windows Registry Editor Version 5.00\r\n").substr(2)},
        {"UTF-16BE", "\xFE\xFF" + std::string("\0W\0i\0n\0d\0o\0w\0s", 14)},
        {"value outside a key", kHeader + std::string("\"Version\"=\"1.0\"\r\n")},
        {"deleted key", kHeader + std::string("[-HKEY_LOCAL_MACHINE\\software]\r\n")},
        {"deleted value", kHeader + key + "\"Fading\"=-\r\n"},
        {"unterminated text", kHeader + key + "\"Version\"=\"1.0\r\n"},
        {"text after the value", kHeader + key + "\"Version\"=\"1.0\" x\r\n"},
        {"bad dword", kHeader + key + "\"Fading\"=dword:123456789\r\n"},
        {"bad hex byte", kHeader + key + "\"Blob\"=hex:1,zz\r\n"},
        {"hex continued past the end", kHeader + key + "\"Blob\"=hex:01,\\\r\n"},
        {"missing =", kHeader + key + "\"Version\" \"1.0\"\r\n"},
    };
    for (const auto& [what, text] : cases) {
        const auto parsed = ParseRegistryDocument(text);
        EXPECT_FALSE(parsed.document) << what;
        EXPECT_FALSE(parsed.problem.empty()) << what;
    }
}

TEST(RegistryDocument, SaysOnWhichLineTheTextStopsBeingOurs)
{
    const auto parsed = ParseRegistryDocument(std::string(kHeader) + "[K]\r\n\"A\"=\"x\"\r\nrubbish\r\n");
    EXPECT_EQ(parsed.problem.rfind("line 5:", 0), 0U) << parsed.problem;
}

}  // namespace
}  // namespace reduduz
