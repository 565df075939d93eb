// Printing a file list into a PDF file, read back with pdftotext (poppler-utils).
#include <gtest/gtest.h>

#include <QPrinter>
#include <QTemporaryDir>
#include <sstream>

#include "CommandOutput.h"
#include "tagcheck/PrintFileList.h"

namespace reduduz {
namespace {

using testing::CommandOutput;

/// The pages of the document as pdftotext reads them, each a list of its non-empty lines.
std::vector<std::vector<std::string>> PrintedPages(const QString& pdf)
{
    // pdftotext writes the text to standard output ("-"), and 2>&1 merges its errors into that
    // text, so a failure shows up as unexpected lines. A form feed ('\f') marks where one page
    // ends and the next begins.
    const std::string text = CommandOutput("pdftotext -layout '" + pdf.toStdString() + "' - 2>&1");
    // Starts with one page, and each form feed opens a new one, so text with no form feed at all
    // comes back as a single page.
    std::vector<std::vector<std::string>> pages(1);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // One line can hold several form feeds. Text before each one closes the current page, and
        // the rest is scanned again. For example, "abc\fdef" puts "abc" on page 0 and "def" on
        // page 1.
        for (std::size_t feed; (feed = line.find('\f')) != std::string::npos;) {
            if (feed > 0) {
                pages.back().push_back(line.substr(0, feed));
            }
            pages.emplace_back();
            line.erase(0, feed + 1);
        }
        // Keeps only lines that have a character other than a space, so blank lines and layout
        // padding never count as printed lines.
        if (line.find_first_not_of(' ') != std::string::npos) {
            pages.back().push_back(line);
        }
    }
    // Drops empty pages at the end, such as the one a form feed after the last page opens, so the
    // count can match pdfinfo's.
    while (!pages.empty() && pages.back().empty()) {
        pages.pop_back();
    }
    return pages;
}

// Reads the number after "Pages:" in pdfinfo's output; std::stoi skips the spaces that follow the
// six-character label. Returns -1 when the label is missing, for example when pdfinfo reports an
// error.
int PageCount(const QString& pdf)
{
    const std::string info = CommandOutput("pdfinfo '" + pdf.toStdString() + "' 2>&1");
    const auto at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

class PrintFileListTest : public ::testing::Test {
protected:
    bool Print(const std::vector<std::string>& paths)
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf_);
        return PrintFileList(printer, paths);
    }

    QTemporaryDir dir_;
    // Declared after dir_, so the temporary directory is constructed first and its path is valid
    // here.
    QString pdf_ = dir_.filePath(QStringLiteral("list.pdf"));
};

TEST_F(PrintFileListTest, FiveHundredPathsOneALineInOrderOverSeveralPagesOfOneDocument)
{
    std::vector<std::string> paths;
    for (int i = 1; i <= 500; ++i) {
        paths.push_back("/music/Artist " + std::to_string(i % 7) + "/song " + std::to_string(i) + ".mp3");
    }
    ASSERT_TRUE(Print(paths));

    const auto pages = PrintedPages(pdf_);
    EXPECT_GT(pages.size(), 1U);
    // Cross-checks the form-feed split against the page count the PDF itself declares.
    EXPECT_EQ(PageCount(pdf_), static_cast<int>(pages.size()));
    std::vector<std::string> printed;
    for (const auto& page : pages) {
        EXPECT_FALSE(page.empty());
        printed.insert(printed.end(), page.begin(), page.end());
    }
    EXPECT_EQ(printed, paths);
}

TEST_F(PrintFileListTest, APathWiderThanThePageGoesOnOverTheNextLines)
{
    std::string longPath = "/music";
    for (int i = 0; i < 12; ++i) {
        longPath += "/a rather long folder name " + std::to_string(i);
    }
    longPath += "/song.mp3";
    ASSERT_TRUE(Print({"/music/first.mp3", longPath, "/music/last.mp3"}));

    const auto pages = PrintedPages(pdf_);
    ASSERT_EQ(pages.size(), 1U);
    const auto& lines = pages[0];
    ASSERT_GT(lines.size(), 3U);
    EXPECT_EQ(lines.front(), "/music/first.mp3");
    EXPECT_EQ(lines.back(), "/music/last.mp3");
    std::string joined;
    // The middle lines are pieces of the long path. Continuation lines come back indented, so
    // their leading spaces are stripped from the second piece on, while the first piece is kept as
    // it is.
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        joined += lines[i].substr(i == 1 ? 0 : lines[i].find_first_not_of(' '));
    }
    EXPECT_EQ(joined, longPath);
}

TEST_F(PrintFileListTest, AJobThatCannotStartIsReported)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The parent folder does not exist, so the PDF cannot be created and PrintFileList must return
    // false.
    printer.setOutputFileName(dir_.filePath(QStringLiteral("no such folder/list.pdf")));
    EXPECT_FALSE(PrintFileList(printer, {"/music/a.mp3"}));
}

TEST_F(PrintFileListTest, NamesThatAreNotUtf8ArePrintedAsWindows1252)
{
    // 0xE9, 0x80 and 0x96 are not valid UTF-8 here. pdftotext writes UTF-8, so the expected lines
    // hold the UTF-8 forms of those bytes read as Windows-1252.
    ASSERT_TRUE(Print({"/music/caf\xE9.mp3", "/music/\x80 \x96 x.mp3"}));
    const auto pages = PrintedPages(pdf_);
    ASSERT_EQ(pages.size(), 1U);
    EXPECT_EQ(pages[0], (std::vector<std::string>{"/music/caf\xC3\xA9.mp3", "/music/\xE2\x82\xAC \xE2\x80\x93 x.mp3"}));
}

}  // namespace
}  // namespace reduduz
