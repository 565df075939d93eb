// The Phones window through its real controls: the values it takes and refuses, saving, the
// callback the server follows, the QR code on the main screen, and the table card printed into
// a PDF file read back with poppler-utils.
#include <qrencode.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPrinter>
#include <QTemporaryDir>
#include <cstdio>

#include "CommandOutput.h"
#include "panel/PhoneForm.h"
#include "panel/PhonesWindow.h"
#include "panel/TableCard.h"
#include "phone/Addresses.h"
#include "screen/JoinCode.h"
#include "tests/panel/PanelRig.h"

namespace reduduz {
namespace {

using test::PanelRig;

// The rules alone: each row changes one field of valid ones.
TEST(PhoneForm, ValuesAreTakenOnlyWhenEveryOneCanBe)
{
    struct Case {
        // A pointer to a member of PhoneFields, so one table can aim a typed value at any of its
        // string fields.
        std::string PhoneFields::*field;
        const char* typed;
        const char* problem;  ///< the start of the message; empty when taken
    };
    // Each row changes one field and leaves the others at their defaults. " 80 " is taken after
    // trimming, and "99999999999" is refused rather than wrapped round. The name may be empty or
    // an IPv4 address. It is refused with a blank, a slash, a port, a leading hyphen, an empty
    // label, a non-ASCII byte or 64 characters.
    const Case cases[] = {
        {&PhoneFields::port, "8080", ""},
        {&PhoneFields::port, " 80 ", ""},
        {&PhoneFields::port, "65535", ""},
        {&PhoneFields::port, "0", "The port must be a whole number from 1 to 65535."},
        {&PhoneFields::port, "65536", "The port must be"},
        {&PhoneFields::port, "80a", "The port must be"},
        {&PhoneFields::port, "-80", "The port must be"},
        {&PhoneFields::port, "", "The port must be"},
        {&PhoneFields::port, "99999999999", "The port must be"},
        {&PhoneFields::wait, "0", ""},
        {&PhoneFields::wait, "1441", "The minutes between two requests of one phone must be a whole number from 0 to 1440."},
        {&PhoneFields::wait, "ten", "The minutes between two requests"},
        {&PhoneFields::places, "6", ""},
        {&PhoneFields::places, "7", "The queue places for phones must be a whole number from 0 to 6."},
        {&PhoneFields::repeat, "1440", ""},
        {&PhoneFields::repeat, "2.5", "The minutes before a song can be requested again must be"},
        {&PhoneFields::name, "", ""},
        {&PhoneFields::name, "jukebox.lan", ""},
        {&PhoneFields::name, " bar-pc ", ""},
        {&PhoneFields::name, "192.168.1.20", ""},
        {&PhoneFields::name, "juke box", "The name phones use for this PC may hold only"},
        {&PhoneFields::name, "evil.example/x", "The name phones use"},
        {&PhoneFields::name, "jukebox.lan:81", "The name phones use"},
        {&PhoneFields::name, "-jukebox", "The name phones use"},
        {&PhoneFields::name, "jukebox..lan", "The name phones use"},
        {&PhoneFields::name, "caf\xC3\xA9.lan", "The name phones use"},
        {&PhoneFields::name, std::string(64, 'a').c_str(), "The name phones use"},
    };
    // Each case starts from default Settings with requests ticked, so a taken form shows as
    // phoneRequests turning 1.
    for (const Case& c : cases) {
        Settings settings;
        PhoneFields fields = PhoneFieldsOf(settings);
        fields.requests = true;
        fields.*c.field = c.typed;
        // A copy from before the call, to prove that a refused form changes nothing.
        const Settings before = settings;
        const std::string problem = ApplyPhoneFields(fields, settings);
        // Compares only the expected start of the message. An empty expected start compares ""
        // with "" and always passes, so the taken case is checked in full just below.
        EXPECT_EQ(problem.substr(0, std::string(c.problem).size()), c.problem) << c.typed;
        if (std::string(c.problem).empty()) {
            EXPECT_EQ(problem, "") << c.typed;
            EXPECT_EQ(settings.phoneRequests, 1) << c.typed;
        } else {
            // The form is taken all or nothing: phoneRequests stays as it was even though only
            // another field was bad.
            EXPECT_EQ(settings.phoneRequests, before.phoneRequests) << c.typed << ": nothing taken";
        }
    }
}

TEST(PhoneForm, TakenValuesLandInTheSettingsTrimmed)
{
    Settings settings;
    // The aggregate order is requests, port, wait, places, repeat, name and any-address. The
    // assertions below map these to phoneRequests, phonePort, phoneWait, phoneSlots, phoneRepeat,
    // phoneAddress and phoneAnyAddress.
    const PhoneFields fields{true, " 8081", "5 ", "2", "30", " jukebox.lan ", true};
    ASSERT_EQ(ApplyPhoneFields(fields, settings), "");
    EXPECT_EQ(settings.phoneRequests, 1);
    EXPECT_EQ(settings.phonePort, 8081);
    EXPECT_EQ(settings.phoneWait, 5);
    EXPECT_EQ(settings.phoneSlots, 2);
    EXPECT_EQ(settings.phoneRepeat, 30);
    EXPECT_EQ(settings.phoneAddress, "jukebox.lan");
    EXPECT_EQ(settings.phoneAnyAddress, 1);
    // Reading the fields back from the settings gives the trimmed strings, so " 8081" returns as
    // "8081".
    EXPECT_EQ(PhoneFieldsOf(settings), (PhoneFields{true, "8081", "5", "2", "30", "jukebox.lan", true}));
}

class PhonesWindowTest : public ::testing::Test {
protected:
    // Opens the window through the panel's "phones" button, which is how the operator reaches it.
    PhonesWindow& Open()
    {
        ControlPanel& panel = rig.OpenPanel();
        rig.Click(panel, "phones");
        return panel.Phones();
    }
    // Valid only while a panel exists, that is after Open.
    PhonesWindow& Window() { return rig.access.Panel()->Phones(); }
    QLineEdit& Box(const char* name) { return PanelRig::Find<QLineEdit>(Window(), name); }
    QCheckBox& Check(const char* name) { return PanelRig::Find<QCheckBox>(Window(), name); }
    QString Shown() { return PanelRig::Find<QLabel>(Window(), "phonepage").text(); }
    void Type(const char* box, const QString& text)
    {
        // Selects all first, so the keystrokes replace the old text instead of adding to it.
        Box(box).selectAll();
        QTest::keyClicks(&Box(box), text);
    }
    void Click(const char* button) { rig.Click(Window(), button); }
    // Reads the settings back from rig.location into a fresh Settings, which shows what reached
    // disk. Messages are recorded instead of shown, and the result of LoadSettings is not looked
    // at.
    Settings Saved()
    {
        Settings saved;
        test::RecordingMessageBoxes quiet;
        (void)LoadSettings(saved, rig.location, quiet);
        return saved;
    }

    PanelRig rig;
};

TEST_F(PhonesWindowTest, OpensFromTheOptionsStripFilledFromMemoryAndHoldsThePanel)
{
    // Set before Open so the boxes show these values. The wait box (10) and the repeat box (60)
    // show untouched defaults.
    rig.library.settings.phonePort = 8090;
    rig.library.settings.phoneSlots = 3;
    rig.library.settings.phoneAddress = "jukebox.lan";
    PhonesWindow& window = Open();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.windowFlags() & Qt::Tool);
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "fixed size";
    EXPECT_FALSE(Check("phonerequests").isChecked());
    EXPECT_EQ(Box("phoneport").text(), "8090");
    EXPECT_EQ(Box("phonewait").text(), "10");
    EXPECT_EQ(Box("phoneslots").text(), "3");
    EXPECT_EQ(Box("phonerepeat").text(), "60");
    EXPECT_EQ(Box("phoneaddress").text(), "jukebox.lan");
    EXPECT_FALSE(Check("phoneanyaddress").isChecked());
    EXPECT_EQ(Shown(), "http://jukebox.lan:8090/");
    // While the Phones window is open the panel's "fading" check box is disabled, and Cancel
    // enables it again.
    EXPECT_FALSE(PanelRig::Find<QCheckBox>(*rig.access.Panel(), "fading").isEnabled()) << "the panel waits";
    Click("phonecancel");
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(PanelRig::Find<QCheckBox>(*rig.access.Panel(), "fading").isEnabled());
}

TEST_F(PhonesWindowTest, ThePhonesButtonTakesAFreePlaceOfTheOptionsStrip)
{
    ControlPanel& panel = rig.OpenPanel();
    const QWidget& phones = PanelRig::Find<QAbstractButton>(panel, "phones");
    const QWidget& strip = PanelRig::Find<QWidget>(panel, "optionen");
    // The button lies inside the Options strip and overlaps none of the strip's check boxes.
    EXPECT_TRUE(strip.rect().contains(phones.geometry()));
    for (const QCheckBox* box : strip.findChildren<QCheckBox*>()) {
        EXPECT_FALSE(box->geometry().intersects(phones.geometry())) << box->objectName().toStdString();
    }
}

TEST_F(PhonesWindowTest, TheAddressFollowsThePortAndTheNameAsTheyAreTyped)
{
    Open();
    Type("phoneaddress", "bar-pc.lan");
    EXPECT_EQ(Shown(), "http://bar-pc.lan:8080/");
    Type("phoneport", "80");
    // Port 80 is left out of the address, as the browser would leave it out. A port that is not a
    // number shows "-".
    EXPECT_EQ(Shown(), "http://bar-pc.lan/");
    Type("phoneport", "8o");
    EXPECT_EQ(Shown(), "-");
    Type("phoneport", "9000");
    Box("phoneaddress").clear();
    // With the name cleared, the shown address comes from phone::PageAddress for the typed port.
    // When that returns empty, which depends on the machine's network, the window shows a message
    // instead.
    Settings typed = rig.library.settings;
    typed.phonePort = 9000;
    const std::string network = phone::PageAddress(typed);
    EXPECT_EQ(Shown().toStdString(),
              network.empty() ? "This PC has no address on a network now: phones cannot reach it." : network);
}

TEST_F(PhonesWindowTest, OkRefusesABadValueWithAMessageAndKeepsEverything)
{
    Open();
    Check("phonerequests").setChecked(true);
    const struct {
        const char* box;
        const char* typed;
    } bad[] = {{"phoneport", "0"}, {"phoneport", "70000"}, {"phoneslots", "9"}, {"phonewait", "x"}, {"phoneaddress", "a b"}};
    // For each bad value the test expects one exclamation message, the window still open, nothing
    // applied and no callback. The good text is then typed back, so the next row tests only its
    // own box.
    for (const auto& b : bad) {
        rig.messages.shown.clear();
        const QString good = Box(b.box).text();
        Type(b.box, b.typed);
        Click("phoneok");
        ASSERT_EQ(rig.messages.shown.size(), 1U) << b.typed;
        EXPECT_EQ(rig.messages.shown[0].icon, MessageIcon::Exclamation);
        EXPECT_TRUE(Window().isVisible()) << b.typed << ": the window stays for a correction";
        EXPECT_EQ(rig.library.settings.phoneRequests, 0) << b.typed;
        EXPECT_EQ(rig.phoneChanges, 0) << b.typed;
        Type(b.box, good);
    }
}

// The test checks one OK in three places: the settings in memory, the settings read back from
// disk, and the join code with its address caption on the main screen.
TEST_F(PhonesWindowTest, OkSavesCallsBackOnceAndTheMainScreenShowsTheCode)
{
    Open();
    Check("phonerequests").setChecked(true);
    Type("phoneport", "8088");
    Type("phoneslots", "2");
    Type("phoneaddress", "jukebox.lan");
    Click("phoneok");
    EXPECT_TRUE(rig.messages.shown.empty());
    EXPECT_FALSE(Window().isVisible());
    EXPECT_EQ(rig.phoneChanges, 1);
    const Settings& s = rig.library.settings;
    EXPECT_EQ(s.phoneRequests, 1);
    EXPECT_EQ(s.phonePort, 8088);
    EXPECT_EQ(s.phoneSlots, 2);
    EXPECT_EQ(s.phoneAddress, "jukebox.lan");
    const Settings saved = Saved();
    EXPECT_EQ(saved.phoneRequests, 1);
    EXPECT_EQ(saved.phonePort, 8088);
    EXPECT_EQ(saved.phoneAddress, "jukebox.lan");
    EXPECT_TRUE(rig.box.GetScreen().Get(JoinCodeName).visible);
    EXPECT_EQ(rig.box.GetScreen().Get(JoinAddressName).caption, "http://jukebox.lan:8088/");

    // Unchanged values: no call, nothing for the server to do.
    rig.Click(*rig.access.Panel(), "phones");
    // Values unchanged from the last OK leave the callback count at 1.
    Click("phoneok");
    EXPECT_EQ(rig.phoneChanges, 1);

    // Off: the code goes at once.
    rig.Click(*rig.access.Panel(), "phones");
    Check("phonerequests").setChecked(false);
    Click("phoneok");
    EXPECT_EQ(rig.phoneChanges, 2);
    EXPECT_FALSE(rig.box.GetScreen().Get(JoinCodeName).visible);
    EXPECT_FALSE(rig.box.GetScreen().Get(JoinAddressName).visible);
    EXPECT_EQ(Saved().phoneRequests, 0);
}

TEST_F(PhonesWindowTest, CancelAndTheCloseBoxDropTheChanges)
{
    // Runs once with Cancel and once with the close box. Closing the panel at the end of each pass
    // lets the next Open start from a fresh showing.
    for (const bool closeBox : {false, true}) {
        Open();
        Check("phonerequests").setChecked(true);
        Type("phoneport", "9999");
        if (closeBox) {
            Window().close();
        } else {
            Click("phonecancel");
        }
        EXPECT_FALSE(Window().isVisible());
        EXPECT_EQ(rig.library.settings.phoneRequests, 0);
        EXPECT_EQ(rig.library.settings.phonePort, 8080);
        EXPECT_EQ(rig.phoneChanges, 0);
        rig.access.Panel()->close();  // the panel's close box: saved, put away
    }
}

TEST_F(PhonesWindowTest, TheCodeShowsAtStartWhenTheSettingIsOn)
{
    Settings& s = rig.library.settings;
    s.phoneAddress = "jukebox.lan";
    // Reads the settings and shows or hides the join code; it shows the code only once
    // phoneRequests is 1.
    rig.access.FollowPhoneSettings();
    EXPECT_FALSE(rig.box.GetScreen().Get(JoinCodeName).visible) << "off by default";
    s.phoneRequests = 1;
    rig.access.FollowPhoneSettings();
    EXPECT_TRUE(rig.box.GetScreen().Get(JoinCodeName).visible);
    EXPECT_EQ(rig.box.Join().Address(), "http://jukebox.lan:8080/");
}

// --- The table card -------------------------------------------------------------------------

using testing::CommandOutput;

class TableCardTest : public PhonesWindowTest {
protected:
    void SetUp() override
    {
        // The rig gets its printer from this function. Here it makes a high-resolution printer
        // that writes a PDF to pdf, so the card can be read back.
        rig.printer = [this] {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            return printer;
        };
    }

    QTemporaryDir dir;
    // Declared after dir because members are built in declaration order, and this initializer
    // needs dir to exist.
    QString pdf = dir.filePath(QStringLiteral("card.pdf"));
};

// The card is printed from the values as typed, without OK: the window stays open and nothing is
// saved.
TEST_F(TableCardTest, TheCardHoldsTheLineTheAddressAndTheCodeOfTheAddressAsTyped)
{
    Open();
    Type("phoneaddress", "jukebox.lan");
    Type("phoneport", "8081");
    Click("phoneprint");
    EXPECT_TRUE(rig.messages.shown.empty()) << (rig.messages.shown.empty() ? "" : rig.messages.shown.front().text);
    EXPECT_TRUE(Window().isVisible()) << "printing leaves the window open";

    // pdftotext writes the text to stdout, and pdfinfo must report exactly one page.
    const std::string text = CommandOutput("pdftotext '" + pdf.toStdString() + "' - 2>&1");
    EXPECT_NE(text.find("Choose the music: scan the code with your"), std::string::npos) << text;
    EXPECT_NE(text.find("http://jukebox.lan:8081/"), std::string::npos) << text;
    EXPECT_NE(CommandOutput("pdfinfo '" + pdf.toStdString() + "' 2>&1").find("Pages:           1"), std::string::npos);

    // The one picture on the page is the code: read back module by module.
    const QString prefix = dir.filePath(QStringLiteral("image"));
    // pdfimages writes each picture as prefix-NNN.png, so the first one is prefix-000.png.
    CommandOutput("pdfimages -png '" + pdf.toStdString() + "' '" + prefix.toStdString() + "'");
    const QImage image(prefix + QStringLiteral("-000.png"));
    ASSERT_FALSE(image.isNull()) << "no picture on the card";
    EXPECT_EQ(image.width(), image.height());
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString("http://jukebox.lan:8081/", 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
    ASSERT_TRUE(code);
    const int columns = code->width + 8;  // four light modules on every side on paper
    // The pixel width of one module, kept as a double so that rounding does not add up across the
    // row.
    const double module = static_cast<double>(image.width()) / columns;
    int wrong = 0;
    // Samples the centre pixel of every module. Inside the code, bit 0 of each data byte marks a
    // dark module, and the quiet border must be light. A lightness under 128 counts as dark, and
    // every module must match.
    for (int row = 0; row < columns; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int x = column - 4;
            const int y = row - 4;
            const bool inCode = x >= 0 && y >= 0 && x < code->width && y < code->width;
            const bool dark = inCode && (code->data[y * code->width + x] & 1) != 0;
            const QColor pixel = image.pixelColor(static_cast<int>((column + 0.5) * module),
                                                  static_cast<int>((row + 0.5) * module));
            wrong += (pixel.lightness() < 128) != dark ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0);
    // Nothing was saved by printing.
    EXPECT_EQ(rig.library.settings.phoneAddress, "");
}

// A missing printer and a bad port give two different messages; printing needs both a printer and
// an address.
TEST_F(TableCardTest, WithoutAPrinterOrWithBadValuesTheOperatorIsTold)
{
    Open();
    Type("phoneaddress", "jukebox.lan");
    rig.printer = nullptr;
    Click("phoneprint");
    ASSERT_EQ(rig.messages.Texts(),
              std::vector<std::string>{"No printer is set up. Please set up a default printer, then print the card again."});

    rig.messages.shown.clear();
    Type("phoneport", "0");
    Click("phoneprint");
    ASSERT_EQ(rig.messages.shown.size(), 1U);
    EXPECT_EQ(rig.messages.shown[0].text, "There is no address to print. Please correct the values first.");
}

TEST(TableCard, NoCardForAnAddressNoCodeHolds)
{
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("card.pdf")));
    EXPECT_FALSE(PaintTableCard(printer, ""));
    // 5000 bytes is more than any QR code holds, so no card is painted, just as for an empty
    // address.
    EXPECT_FALSE(PaintTableCard(printer, std::string(5000, 'a')));
}

}  // namespace
}  // namespace reduduz
