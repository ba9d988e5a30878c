/*
 * Prints messages to real PDF files and reads them back with pdftotext and pdfinfo, so the tests
 * judge the finished pages. PrintEnv opens a packet in a session with a frame, replaces the
 * printer list and the file chooser, and sends the print command to a reader. Because that command
 * blocks in modal dialogs, a ModalDriver has to be set up first: its timer runs inside the
 * dialog's event loop and presses the buttons. Message boxes are answered by a scripted prompter,
 * which also records them. Some tests use TPrintJob directly, one goes through the whole main
 * frame, and others print from the message list.
 */
#include "app/main_frame.h"
#include "app/settings.h"
#include "output/print_job.h"
#include "packet/conf_table.h"
#include "platform/help.h"
#include "platform/ini_file.h"
#include "platform/private_message.h"
#include "read/color_read_wnd.h"
#include "read/find_list_model.h"
#include "read/msg_list_window.h"
#include "read/owner_draw_list.h"
#include "read/read_window.h"
#include "res/command_ids.h"
#include "res/message_ids.h"
#include "res/resource_ui.h"
#include "res/toolbar_resources.h"
#include "support/fake_frame_services.h"
#include "support/frame_fixture.h"
#include "support/packet_fixture.h"
#include "support/scripted_prompter.h"
#include "support/session_env.h"
#include "support/test_files.h"
#include "support/window_env.h"
#include "write/editor_control.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPageSetupDialog>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

constexpr quint16 kGeneral = 1;
const QString kSamplePacket = QStringLiteral(RAVLEN_BUILD_DATA "/RAVLEN.QWK");

// Runs act on the next modal dialog of that name, once it is up; a dialog the step leaves open is
// cancelled so the test never hangs on it.
class ModalDriver : public QObject {
public:
    ModalDriver(QString name, std::function<void(QDialog *)> act)
        : Name(std::move(name)), Act(std::move(act)) {
        // The code under test sits in the dialog's own event loop and doesn't return until the
        // dialog closes. A timer still fires in that loop, so this is where the test gets its
        // turn.
        connect(&Poll, &QTimer::timeout, this, [this] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // Other modal windows are passed over and the timer keeps running, so several drivers
            // with different names can wait at the same time.
            if (!dialog || dialog->objectName() != Name || !dialog->isVisible())
                return;
            // Stopped before Act runs, because Act may open another modal dialog. Its event loop
            // would let the timer fire again and act a second time on a dialog that is still being
            // handled.
            Poll.stop();
            ++Seen;
            // Act may close the dialog and have it deleted, so the pointer has to turn null by
            // itself before it is looked at again.
            const QPointer<QDialog> guard(dialog);
            Act(dialog);
            // Cancels the dialog only while it is the top modal one; if Act has left another one
            // above it, it is not touched.
            if (guard && guard->isVisible() && QApplication::activeModalWidget() == guard)
                guard->reject();
            if (Again)
                Poll.start(5);
        });
        Poll.start(5);
    }
    // Counts the dialogs acted on. Tests compare it to prove that the dialog really came up and
    // that their checks inside Act ran.
    int Seen = 0;
    // Acts on every dialog of the name, not only the first.
    bool Again = false;

private:
    QString Name;
    std::function<void(QDialog *)> Act;
    QTimer Poll;
};

class RecordingHelp : public HelpViewer {
public:
    // Registers itself as the help viewer for as long as it lives. It must outlive any dialog
    // whose Help button is pressed, and a second instance would take its place.
    RecordingHelp() { SetHelp(this); }
    ~RecordingHelp() override { SetHelp(nullptr); }
    void ShowContext(int context) override { Contexts << context; }
    QList<int> Contexts;
};

template <class T> T *Control(QDialog *dlg, int id) {
    // A missing control gives a warning and a null pointer. Press copes with null, but callers
    // that use the result directly need the control to exist.
    T *w = FindControl<T>(dlg, id);
    if (!w)
        qWarning("control %d missing in %s", id, qPrintable(dlg->objectName()));
    return w;
}

void Press(QDialog *dlg, int id) {
    if (auto *b = Control<QAbstractButton>(dlg, id))
        b->click();
}

QString RunTool(const QString &tool, const QStringList &args) {
    QProcess p;
    p.start(tool, args);
    // There is no time limit on the wait. A tool that can't be started or that fails gives its
    // error as the returned text, so the message shows up where a later check prints the text it
    // searched.
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(tool, QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString PdfText(const QString &pdf) {
    // The layout option keeps the columns of a line together, so a heading line comes out as one
    // line of text. The final "-" sends the result to standard output.
    return RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

QString PdfInfo(const QString &pdf, const QString &field) {
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    // Takes the rest of the line that starts with the field name, as in "Pages: 7". If the field
    // is absent, the returned text is not a number, so toInt gives 0 and a page count check fails.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^%1:\\s*(.*)$").arg(field), QRegularExpression::MultilineOption)
            .match(info);
    return m.hasMatch() ? m.captured(1).trimmed() : QStringLiteral("<no %1 in: %2>").arg(field, info);
}

QByteArray NumberedLines(int count) {
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += QByteArray("Line ") + QByteArray::number(i).rightJustified(3, '0') + "\r\n";
    return text;
}

PacketFixture ThreeMessages() {
    PacketFixture f;
    f.SetBbs("Print Fixture BBS", "PRINTFIX").SetUser("TEST USER");
    f.AddConference(kGeneral, "General");
    const QList<QByteArray> names = {"Alpha", "Bravo", "Charlie"};
    // The messages are numbered 31 to 33, but a reader addresses them by position, 1 to 3.
    for (int i = 0; i < names.size(); ++i)
        f.AddMessage({.Conference = kGeneral,
                      .Number = 31 + i,
                      .To = "ALL",
                      .From = "CAROL",
                      .Subject = names[i] + " subject",
                      .Date = "01-02-25",
                      .Time = "10:20",
                      .Text = names[i] + " body text\r\n"});
    return f;
}

PacketFixture OneMessage(const QByteArray &text, const QByteArray &subject = "Printing") {
    PacketFixture f;
    f.SetBbs("Print Fixture BBS", "PRINTFIX").SetUser("TEST USER");
    f.AddConference(kGeneral, "General");
    f.AddMessage({.Conference = kGeneral,
                  .Number = 21,
                  .To = "ALL",
                  .From = "CAROL",
                  .Subject = subject,
                  .Date = "01-02-25",
                  .Time = "10:20",
                  .Text = text});
    return f;
}

// A packet opened by a real session, a frame, printers that do not exist, and PDF files handed to
// the job in place of the save dialog.
class PrintEnv : public WindowEnv {
public:
    PrintEnv() {
        // Set before the frame is created, so that no stored window position, quoting or text
        // conversion can change what the tests see.
        Env.App.Cfg.UseWindowPos = false;
        Env.App.Cfg.AllMaximized = false;
        Env.App.Cfg.RawQuote = false;
        Env.App.Cfg.DoTextConversions = false;
        Env.App.Run.IniFile = Env.Temp.filePath(QStringLiteral("RAVLEN.INI"));
        // With no printers and no default, the PDF entry is the one device left to choose.
        Catalog.Printers = [] { return QList<PrinterEntry>{}; };
        Catalog.DefaultPrinter = [] { return QString(); };
        SetPrinterCatalog(&Catalog);
        // NextPdf is read when the chooser is called, not now, so a test can name the file after
        // the environment is built. An empty name acts as a cancelled save dialog.
        SetPdfFileChooser([this](QWidget *, const QString &dir) {
            StartDirs << dir;
            return NextPdf;
        });
    }
    ~PrintEnv() {
        // Page settings made in one job are carried over to the next job of the run. Dropping them
        // keeps a turned page from reaching the next test, and the two hooks after this have to go
        // because they point into this object.
        ForgetPrinterSetups();
        SetPdfFileChooser({});
        SetPrinterCatalog(nullptr);
    }

    bool Open(PacketFixture &fixture) {
        // Queues the packet as the answer to the chooser, so it has to be there before the session
        // starts.
        Env.Ui.Packets << Env.MakePacket(fixture, QStringLiteral("PRINT.QWK"));
        return Start();
    }
    bool OpenSample() {
        const QString copy = Env.QwkDir() + QStringLiteral("/RAVLEN.QWK");
        // Works on a copy so the sample itself stays as it was. Copying fails if the sample is
        // missing, and the test then stops at its QVERIFY.
        if (!QFile::copy(kSamplePacket, copy))
            return false;
        Env.Ui.Packets << copy;
        return Start();
    }
    // Callers pass a conference number, which is turned into the table index the reader expects.
    // The position counts from 1.
    TReadWindow *Reader(quint16 number, qint32 position = 1) {
        auto *reader = new TReadWindow(*Frame, Env.Session->State(),
                                       Env.Session->State().Table.IndexOf(number), position);
        // The reader has to be a child of the frame before it is set up, since SetUp takes what
        // AddChild returns.
        reader->SetUp(Frame->AddChild(reader));
        // What the new reader posted itself runs before the user can reach it.
        DeliverPendingEvents();
        return reader;
    }
    QString Pdf(const QString &name) {
        NextPdf = Env.Temp.filePath(name);
        return NextPdf;
    }
    QString Ini() const { return Env.App.Run.IniFile; }

    // Runs 105 on the reader; confirm sets up "PrintGo" before Print is pressed.
    int Print(TReadWindow *reader, const std::function<void(QDialog *)> &confirm = {}) {
        // HandleCommand returns after the printing is over, so the driver can live on the stack
        // and Seen is final when it is read. The result is 1 if the print dialog came up once and
        // 0 if it did not.
        ModalDriver driver(QStringLiteral("PrintGo"), [&](QDialog *dlg) {
            if (confirm)
                confirm(dlg);
            // Button 1 is Print and button 2 is Cancel. Everything confirm did to the dialog is in
            // place by now.
            Press(dlg, 1);
        });
        reader->HandleCommand(cm_PrintMessage);
        return driver.Seen;
    }

    PrinterCatalog Catalog;
    QString NextPdf;
    QStringList StartDirs;

private:
    bool Start() { return OpenWithFrame(); }
};

// Lines per page the job works out for the setup in the INI file.
PageCapacity Predicted(const QString &ini, int lines) {
    // A job without a parent and without a dialog, made just to do the sums. It takes the setup
    // from the INI file, so tests call this after the settings they want are there. The
    // constructor and destructor between them also write the setup, so the path has to be
    // writable.
    TPrintJob probe(nullptr, QStringLiteral("N/A"), ini);
    return probe.Capacity(lines);
}

} // namespace

class TestPrintJob : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // Runs once before the first test, because the dialogs and windows that the tests open are
        // built from these resources.
        InitResources();
        InitToolbarResources();
    }

    void sampleMessagePrintsHeadingAndPageHeaders() {
        PrintEnv p;
        QVERIFY(p.OpenSample());
        TReadWindow *reader = p.Reader(1);
        const QString pdf = p.Pdf(QStringLiteral("sample.pdf"));
        QCOMPARE(p.Print(reader), 1);
        // No message box means that neither an error nor a question interrupted the job.
        QVERIFY(p.Env.Prompter.Boxes().empty());
        const QString text = PdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("File: Ravlen Demo BBS")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Page: 1")));
        // The time of printing isn't known beforehand, so only the shape of the date line is
        // matched.
        QVERIFY(QRegularExpression(QStringLiteral("\\d\\d/\\d\\d/\\d{4} @ \\d\\d:\\d\\d:\\d\\d[ap]m"))
                    .match(text)
                    .hasMatch());
        QVERIFY(text.contains(QString(72, u'-')));
        for (const QString &s :
             {QStringLiteral("Msg # 1"), QStringLiteral("To: All"), QStringLiteral("Conf: (1)"),
              QStringLiteral("From: Ravlen Sysop"), QStringLiteral("Stat: Public"),
              QStringLiteral("Subj: Welcome to the demo BBS"), QStringLiteral("Read: Yes"),
              QStringLiteral("Hello everybody, and welcome!")})
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" not in:\n") + text));
        // The heading comes before the message's first line.
        QVERIFY(text.indexOf(QStringLiteral("Subj:")) < text.indexOf(QStringLiteral("Hello everybody")));
        // The document title comes from the name the job was given, not from the message subject.
        QCOMPARE(PdfInfo(pdf, QStringLiteral("Title")), QStringLiteral("Ravlen"));
    }

    void pageCountFollowsTheCapacity() {
        PrintEnv p;
        PacketFixture f = OneMessage(NumberedLines(300));
        QVERIFY(p.Open(f));
        TReadWindow *reader = p.Reader(kGeneral);
        const QString pdf = p.Pdf(QStringLiteral("long.pdf"));
        QCOMPARE(p.Print(reader), 1);
        QVERIFY(QFile::exists(pdf));
        // The six heading lines are printed like text lines and use up room on the first page, so
        // they are counted with the 300 lines of the message.
        const PageCapacity c = Predicted(p.Ini(), 6 + 300);
        // Rules out a capacity that has dropped to its lowest value of one line, for which the
        // page count would prove little.
        QVERIFY(c.LinesPerPage > 10);
        QCOMPARE(PdfInfo(pdf, QStringLiteral("Pages")).toInt(), c.PageCount);
        QCOMPARE(PdfInfo(pdf, QStringLiteral("Title")), QStringLiteral("Ravlen"));
        const QString text = PdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("Line 001")));
        QVERIFY(text.contains(QStringLiteral("Line 300")));
        QVERIFY(text.contains(QStringLiteral("Page: %1").arg(c.PageCount)));
    }

    void printFromPagesPrintsThoseLinesOnly() {
        PrintEnv p;
        PacketFixture f = OneMessage(NumberedLines(300));
        QVERIFY(p.Open(f));
        TReadWindow *reader = p.Reader(kGeneral);
        const QString pdf = p.Pdf(QStringLiteral("range.pdf"));
        QString offered;
        QCOMPARE(p.Print(reader,
                         [&](QDialog *dlg) {
                             // Read before it is overwritten: the field for the last page comes
                             // filled with the page count.
                             offered = Control<QLineEdit>(dlg, 107)->text();
                             Control<QRadioButton>(dlg, 108)->setChecked(true);
                             Control<QLineEdit>(dlg, 106)->setText(QStringLiteral("2"));
                             Control<QLineEdit>(dlg, 107)->setText(QStringLiteral("3"));
                         }),
                 1);
        const int perPage = Predicted(p.Ini(), 300).LinesPerPage;
        QCOMPARE(offered, QString::number(Predicted(p.Ini(), 300).PageCount));
        const QString text = PdfText(pdf);
        auto has = [&](int line) {
            return text.contains(QStringLiteral("Line %1").arg(line, 3, 10, QLatin1Char('0')));
        };
        QVERIFY(!has(perPage));
        QVERIFY(has(perPage + 1));
        // The line must exist to be found, so this needs a capacity of at most 100 lines a page
        // for a message of 300 lines.
        QVERIFY(has(3 * perPage));
        QVERIFY(!has(3 * perPage + 1));
        // The heading is printed in front of a page range too, although it is no part of the lines
        // chosen.
        QVERIFY(text.contains(QStringLiteral("Subj: Printing")));
    }

    void pageRangeErrorsKeepTheDialogOpen_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("message");
        QTest::newRow("first not a number") << "x"
                                            << "1"
                                            << "The minimum page count is wrong!";
        // Both pages may well exist, but the last lies before the first, and the message blames
        // the last.
        QTest::newRow("last before first") << "2"
                                           << "1"
                                           << "The maximum page count is wrong!";
        QTest::newRow("last above the count") << "1"
                                              << "999"
                                              << "The maximum page count is wrong!";
    }
    void pageRangeErrorsKeepTheDialogOpen() {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, message);
        PrintEnv p;
        PacketFixture f = OneMessage(NumberedLines(120));
        QVERIFY(p.Open(f));
        TReadWindow *reader = p.Reader(kGeneral);
        const QString pdf = p.Pdf(QStringLiteral("refused.pdf"));
        // The error box is modal too. The queued answer closes it, so that Press returns to the
        // driver below.
        p.Env.Prompter.Queue(PromptAnswer::Ok);
        bool stayedOpen = false;
        ModalDriver driver(QStringLiteral("PrintGo"), [&](QDialog *dlg) {
            Control<QRadioButton>(dlg, 108)->setChecked(true);
            Control<QLineEdit>(dlg, 106)->setText(first);
            Control<QLineEdit>(dlg, 107)->setText(last);
            Press(dlg, 1);
            // Taken right after the press, while the driver hasn't yet cancelled the dialog. The
            // variable is needed because the dialog is gone by the time the checks run.
            stayedOpen = dlg->isVisible();
        });
        reader->HandleCommand(cm_PrintMessage);
        QVERIFY(stayedOpen);
        QCOMPARE(p.Env.Prompter.Boxes().size(), size_t(1));
        QCOMPARE(p.Env.Prompter.Boxes()[0].caption, QStringLiteral("Error"));
        QCOMPARE(p.Env.Prompter.Boxes()[0].text, message);
        QCOMPARE(p.Env.Prompter.Boxes()[0].icon, PromptIcon::Exclamation);
        // The range is refused before anything is written, so not even an empty file is left.
        QVERIFY(!QFile::exists(pdf));
    }

    void emptyHeadersPrintNoHeaderLines() {
        PrintEnv p;
        // The keys are present but empty. Leaving them out would bring the default headers back,
        // so the four empty values have to be written.
        for (const char *key : {"Header1Left", "Header1Right", "Header2Left", "Header2Right"})
            QVERIFY(
                IniFile::WriteString(p.Ini(), QStringLiteral("PageSetup"), QLatin1String(key), QString()));
        PacketFixture f = OneMessage(NumberedLines(300));
        QVERIFY(p.Open(f));
        TReadWindow *reader = p.Reader(kGeneral);
        const QString pdf = p.Pdf(QStringLiteral("bare.pdf"));
        QCOMPARE(p.Print(reader), 1);
        const QString text = PdfText(pdf);
        QVERIFY(!text.contains(QStringLiteral("File:")));
        QVERIFY(!text.contains(QStringLiteral("Page:")));
        // The first printed line is the heading's rule: no empty header line above it.
        QVERIFY2(text.trimmed().startsWith(QString(72, u'-')), qPrintable(text.left(200)));
        // 306 is the six heading lines and the 300 lines of text.
        const PageCapacity bare = Predicted(p.Ini(), 306);
        QCOMPARE(bare.HeaderLines, 0);
        QCOMPARE(PdfInfo(pdf, QStringLiteral("Pages")).toInt(), bare.PageCount);
    }

    void overWideLineIsPrintedWhole() {
        // Eighty numbered words of five characters each make 400 characters, far more than a page
        // line holds.
        QByteArray line;
        for (int i = 0; i < 80; ++i)
            line += "w" + QByteArray::number(i).rightJustified(3, '0') + " ";
        QCOMPARE(line.size(), 400);
        PrintEnv p;
        PacketFixture f = OneMessage("Before\r\n" + line + "\r\nAfter\r\n");
        QVERIFY(p.Open(f));
        TReadWindow *reader = p.Reader(kGeneral);
        const QString pdf = p.Pdf(QStringLiteral("wide.pdf"));
        QCOMPARE(p.Print(reader), 1);
        const QString text = PdfText(pdf);
        qsizetype at = text.indexOf(QStringLiteral("Before"));
        QVERIFY(at >= 0);
        // Each search starts at the previous word, and the hit has to lie beyond it. A word lost,
        // doubled or moved at a wrap would break the chain.
        for (int i = 0; i < 80; ++i) {
            const qsizetype next = text.indexOf(QStringLiteral("w%1").arg(i, 3, 10, QLatin1Char('0')), at);
            QVERIFY2(next > at, qPrintable(QStringLiteral("word %1 missing or out of order").arg(i)));
            at = next;
        }
        QVERIFY(text.indexOf(QStringLiteral("After"), at) > at);
        // Wrapped, not run off the edge: no printed line is longer than the page holds.
        int longest = 0;
        for (const QString &l : text.split(u'\n'))
            longest = std::max(longest, int(l.trimmed().size()));
        // Half the length of the source line: any wrapping at all brings the longest printed line
        // below it, while the exact width depends on the font.
        QVERIFY2(longest < 200, qPrintable(QString::number(longest)));
    }

    void selectedLinesPrintTheSelection() {
        PrintEnv p;
        PacketFixture f = OneMessage(NumberedLines(10));
        QVERIFY(p.Open(f));
        TReadWindow *reader = p.Reader(kGeneral);
        bool enabledWithout = true;
        {
            // First round without a selection: the choice for selected lines must be disabled. The
            // dialog is then cancelled so that nothing is printed.
            ModalDriver driver(QStringLiteral("PrintGo"), [&](QDialog *dlg) {
                enabledWithout = Control<QRadioButton>(dlg, 110)->isEnabled();
                Press(dlg, 2);
            });
            reader->HandleCommand(cm_PrintMessage);
            QCOMPARE(driver.Seen, 1);
        }
        QVERIFY(!enabledWithout);

        reader->PlainView()->SelectRange({3, 1, 5, 1});
        const QString pdf = p.Pdf(QStringLiteral("selection.pdf"));
        bool enabledWith = false;
        QCOMPARE(p.Print(reader,
                         [&](QDialog *dlg) {
                             auto *selected = Control<QRadioButton>(dlg, 110);
                             enabledWith = selected->isEnabled();
                             selected->setChecked(true);
                         }),
                 1);
        QVERIFY(enabledWith);
        const QString text = PdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("Line 003")));
        QVERIFY(text.contains(QStringLiteral("Line 004")));
        QVERIFY(!text.contains(QStringLiteral("Line 002")));
        QVERIFY(!text.contains(QStringLiteral("Line 005")));
        // The heading goes with a selection as well.
        QVERIFY(text.contains(QStringLiteral("Subj: Printing")));
    }

    void pageSetupIsStoredAfterCancel() {
        PrintEnv p;
        PacketFixture f = OneMessage("Short");
        QVERIFY(p.Open(f));
        TReadWindow *reader = p.Reader(kGeneral);
        // Shows that the INI file found later was made by this job and not by the packet or the
        // reader.
        QVERIFY(!QFile::exists(p.Ini()));
        ModalDriver driver(QStringLiteral("PrintGo"), [](QDialog *dlg) { Press(dlg, 2); });
        reader->HandleCommand(cm_PrintMessage);
        QCOMPARE(driver.Seen, 1);
        const IniFile ini(p.Ini());
        const QString none = QStringLiteral("<missing>");
        QCOMPARE(ini.value(QStringLiteral("PageSetup"), QStringLiteral("Header1Left"), none),
                 QStringLiteral("File: %f"));
        QCOMPARE(ini.value(QStringLiteral("PageSetup"), QStringLiteral("lfFaceName"), none),
                 QStringLiteral("Courier New"));
        // With no printer in the catalog the PDF entry is the device, and it is stored even though
        // the dialog was cancelled.
        QCOMPARE(ini.value(QStringLiteral("PageSetup"), QStringLiteral("Device"), none),
                 QStringLiteral("PDF file"));
        QVERIFY(p.Env.Prompter.Boxes().empty());
    }

    void pageSetupDialogChangesTheHeaders() {
        PrintEnv p;
        PacketFixture f = OneMessage(NumberedLines(5));
        QVERIFY(p.Open(f));
        TReadWindow *reader = p.Reader(kGeneral);
        const QString pdf = p.Pdf(QStringLiteral("setup.pdf"));
        QString macroLine;
        // This driver waits beside the one that Print creates. Page setup opens on top of the
        // print dialog, and each driver answers to its own dialog name.
        ModalDriver setup(QStringLiteral("PageSetup"), [&](QDialog *dlg) {
            // The label has no known number here, so it is found by the percent sign its text
            // starts with.
            for (QLabel *l : dlg->findChildren<QLabel *>())
                if (l->text().startsWith(u'%'))
                    macroLine = l->text();
            Control<QLineEdit>(dlg, 104)->setText(QStringLiteral("Left %p"));
            Control<QLineEdit>(dlg, 106)->setText(QString());
            Control<QLineEdit>(dlg, 207)->setText(QString());
            Control<QLineEdit>(dlg, 209)->setText(QString());
            // Not a number: the margin has to end up as 0, the same result as for an unreadable
            // value in the INI file.
            Control<QLineEdit>(dlg, 107)->setText(QStringLiteral("x"));
            Press(dlg, 1);
        });
        // Pressing 101 opens page setup and comes back once it is closed. Print then presses the
        // print button itself, so the new headers apply to this same job.
        QCOMPARE(p.Print(reader, [](QDialog *dlg) { Press(dlg, 101); }), 1);
        QCOMPARE(setup.Seen, 1);
        QCOMPARE(macroLine, QStringLiteral("%d - Date     %t - Time     %p - Page #     %f - Filename"));
        const QString text = PdfText(pdf);
        // The changed header has been stored, read and expanded: "Left %p" is "Left 1" on the
        // first page.
        QVERIFY2(text.contains(QStringLiteral("Left 1")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("File:")));
        const IniFile ini(p.Ini());
        QCOMPARE(ini.value(QStringLiteral("PageSetup"), QStringLiteral("Header1Left"), QString()),
                 QStringLiteral("Left %p"));
        QCOMPARE(ini.value(QStringLiteral("PageSetup"), QStringLiteral("LeftMargin"), QString()),
                 QStringLiteral("0"));
    }

    void unwritablePdfCannotStart() {
        PrintEnv p;
        PacketFixture f = OneMessage("Short");
        QVERIFY(p.Open(f));
        TReadWindow *reader = p.Reader(kGeneral);
        // The directory doesn't exist, so the file can't be created and the job fails at its
        // start.
        p.NextPdf = p.Env.Temp.filePath(QStringLiteral("no-such-dir/out.pdf"));
        p.Env.Prompter.Queue(PromptAnswer::Ok);
        QCOMPARE(p.Print(reader), 1);
        QCOMPARE(p.Env.Prompter.Boxes().size(), size_t(1));
        QCOMPARE(p.Env.Prompter.Boxes()[0].caption, QStringLiteral("Printer Error"));
        QCOMPARE(p.Env.Prompter.Boxes()[0].text, QStringLiteral("Cannot start the printer"));
        QCOMPARE(p.Env.Prompter.Boxes()[0].icon, PromptIcon::Exclamation);
        QVERIFY(!QFile::exists(p.NextPdf));
        // A failed start has to undo what the job did to the windows: the frame takes input again,
        // no modal window stays, and the cancel box is not left showing.
        QVERIFY(p.Frame->Window->isEnabled());
        QVERIFY(!QApplication::activeModalWidget());
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(w->objectName() != QStringLiteral("PrintDlgBox") || !w->isVisible());
    }

    void pdfChoiceCancelledPrintsNothing() {
        PrintEnv p;
        PacketFixture f = OneMessage("Short");
        QVERIFY(p.Open(f));
        p.Env.App.Cfg.ExportToDir = p.Env.Temp.filePath(QStringLiteral("exports"));
        TReadWindow *reader = p.Reader(kGeneral);
        p.NextPdf.clear();
        QCOMPARE(p.Print(reader), 1);
        // The chooser is to open in the configured export directory, and it is asked exactly once.
        QCOMPARE(p.StartDirs, QStringList{p.Env.App.Cfg.ExportToDir});
        // Cancelling the choice of file is the user's own decision, so no error is shown for it.
        QVERIFY(p.Env.Prompter.Boxes().empty());
    }

    void cancelAfterTheFirstPageStopsTheJob() {
        PrintEnv p;
        QMainWindow frame;
        frame.show();
        const QString pdf = p.Env.Temp.filePath(QStringLiteral("cancelled.pdf"));
        // 10.5 points in tenths, to see that the job drops the half point as well.
        QVERIFY(IniFile::WriteString(p.Ini(), QStringLiteral("PageSetup"), QStringLiteral("PointSize"),
                                     QStringLiteral("105")));
        p.Env.Prompter.Queue(PromptAnswer::Ok);
        int pages = 0;
        bool frameBlocked = false;
        {
            TPrintJob job(&frame, QStringLiteral("N/A"), p.Ini());
            // A file set here spares the job the chooser, so the test needs no hook for it.
            job.SetPdfFile(pdf);
            // The slot runs directly from within PrintLine, after the first page is out. The click
            // on Cancel therefore arrives in the middle of the job, with the box still open.
            QObject::connect(&job, &TLinePrinter::PageEjected, &job, [&](int done) {
                pages = done;
                QDialog *box = job.CancelBox();
                QVERIFY(box && box->isVisible());
                // The box must block the frame and not the whole program, and it has to belong to
                // that frame.
                frameBlocked = box->windowModality() == Qt::WindowModal && box->parentWidget() == &frame;
                if (auto *cancel = FindControl<QAbstractButton>(box, 2))
                    cancel->click();
            });
            ModalDriver driver(QStringLiteral("PrintGo"), [](QDialog *dlg) { Press(dlg, 1); });
            // Both numbers go in as the full range. The dialog leaves them unchanged because
            // printing everything is the preset choice.
            int first = 1, last = 1000;
            QVERIFY(job.PrintDialog(QStringLiteral("Ravlen"), first, last, false));
            QCOMPARE(first, 1);
            QCOMPARE(last, 1000);
            // 10 points (the tenths dropped) on a printer at 300 dpi.
            QCOMPARE(job.PrintFont().pixelSize(), 41);
            // The loop goes on after the cancel on purpose: further lines must be swallowed
            // without a new page, which the page count of 1 below confirms.
            for (int i = 1; i <= last; ++i)
                job.PrintLine(QStringLiteral("Line %1").arg(i));
            job.EndPrint();
            QVERIFY(job.Failed());
        }
        QCOMPARE(pages, 1);
        QVERIFY(frameBlocked);
        QCOMPARE(p.Env.Prompter.Boxes().size(), size_t(1));
        QCOMPARE(p.Env.Prompter.Boxes()[0].caption, QStringLiteral("Application Termination"));
        QCOMPARE(p.Env.Prompter.Boxes()[0].text,
                 QStringLiteral("The application has terminated the print job"));
        // A cancelled job removes what it had written, so no half document is left.
        QVERIFY(!QFile::exists(pdf));
    }

    void pdfGoneAtTheEndIsAPrinterError() {
        PrintEnv p;
        QMainWindow frame;
        const QString pdf = p.Env.Temp.filePath(QStringLiteral("gone.pdf"));
        p.Env.Prompter.Queue(PromptAnswer::Ok);
        {
            TPrintJob job(&frame, QStringLiteral("N/A"), p.Ini());
            job.SetPdfFile(pdf);
            // Removes the file after each page, so it is missing when EndPrint comes to finish the
            // document. The failure shows at the end of the job, not at its start.
            QObject::connect(&job, &TLinePrinter::PageEjected, &job, [&] { QFile::remove(pdf); });
            ModalDriver driver(QStringLiteral("PrintGo"), [](QDialog *dlg) { Press(dlg, 1); });
            int first = 1, last = 300;
            QVERIFY(job.PrintDialog(QStringLiteral("Ravlen"), first, last, false));
            for (int i = 1; i <= last; ++i)
                job.PrintLine(QStringLiteral("Line %1").arg(i));
            job.EndPrint();
            QVERIFY(job.Failed());
            // Even after an error the job must count as ended.
            QVERIFY(!job.Printing());
        }
        QCOMPARE(p.Env.Prompter.Boxes().size(), size_t(1));
        QCOMPARE(p.Env.Prompter.Boxes()[0].caption, QStringLiteral("General Error"));
        QCOMPARE(p.Env.Prompter.Boxes()[0].text, QStringLiteral("An unidentified printer error has occured"));
        QCOMPARE(p.Env.Prompter.Boxes()[0].icon, PromptIcon::Exclamation);
    }

    void ctrlPInTheFramePrintsTheReadersMessage() {
        QTemporaryDir home;
        const QByteArray h = home.path().toUtf8();
        QVERIFY(PrepareFrameHome(home.path(), "1.42", true,
                                 "ShowBBSWelcome=No\r\nConfirmationMessages=No\r\nQwkPath=" + h +
                                     "\r\nRepPath=" + h + "\r\nWorkDir=" + h + "\r\n"));
        // The frame looks for its settings in this directory, so the variable has to be set before
        // the state and the frame are made.
        qputenv("RAVLEN_HOME", h);
        ScriptedPrompter prompter;
        // A local object that the program holds by pointer, which is why the hook is cleared again
        // before the function ends.
        PrinterCatalog none{[] { return QList<PrinterEntry>{}; }, [] { return QString(); }};
        SetPrinterCatalog(&none);
        const QString pdf = home.filePath(QStringLiteral("frame.pdf"));
        SetPdfFileChooser([&](QWidget *, const QString &) { return pdf; });
        {
            PacketFixture f = OneMessage(NumberedLines(3));
            const QString dir = home.filePath(QStringLiteral("made"));
            QVERIFY(f.Write(dir));
            QStringList files;
            for (const QString &file : QDir(dir).entryList(QDir::Files))
                files << dir + QLatin1Char('/') + file;
            const QString packet = home.filePath(QStringLiteral("PRINT.QWK"));
            QVERIFY(ZipFiles(packet, files));
            AppState state;
            TMainFrame frame(state, QStringList{});
            // Both hooks have to be in place before the packet is opened, because opening it asks
            // the chooser and the message below needs the factory for the reader.
            frame.CreateReader = CreateReadWindow;
            frame.PacketChooser = [packet](const QString &) { return packet; };
            frame.show();
            // Commands are sent after the first paint, when the frame has finished starting up.
            ServeEventsUntil([&] { return frame.FirstPaintDone(); });
            frame.RunCommand(cm_OpenPacket);
            QVERIFY(frame.PacketIsOpen());
            // Asks the frame for a reader on the first message of the conference, by its table
            // index. The reader can be looked for once the pending events have been delivered.
            SendPrivateMessage(&frame, pm_OpenReader, frame.Session()->State().Table.IndexOf(kGeneral), 1);
            DeliverPendingEvents();
            TReadWindow *reader = nullptr;
            for (TMdiChild *child : frame.Children())
                if (auto *r = qobject_cast<TReadWindow *>(child))
                    reader = r;
            QVERIFY(reader);
            QVERIFY(QTest::qWaitForWindowActive(&frame));
            frame.ActivateChild(reader);
            reader->ColourView()->setFocus();
            // The shortcut belongs to the reader's context, and that follows the focus, which may
            // take some turns of the event loop. The check therefore retries instead of looking
            // once.
            QTRY_COMPARE(frame.CurrentContext(), CommandContext::Reader);
            QVERIFY(frame.IsCommandEnabled(cm_PrintMessage));

            bool cancelBoxLeft = false;
            ModalDriver driver(QStringLiteral("PrintGo"), [&](QDialog *dlg) { Press(dlg, 1); });
            // The key press comes back after the whole print is done, because the dialog runs
            // inside its handling. What follows can look at the result straight away.
            QTest::keyClick(reader->ColourView(), Qt::Key_P, Qt::ControlModifier);
            QCOMPARE(driver.Seen, 1);
            // Looks through all top-level windows, since the cancel box need not be the active one
            // if it was left behind.
            for (QWidget *w : QApplication::topLevelWidgets())
                cancelBoxLeft =
                    cancelBoxLeft || (w->objectName() == QStringLiteral("PrintDlgBox") && w->isVisible());
            QVERIFY(!cancelBoxLeft);
            QVERIFY(frame.isEnabled());
            QVERIFY(prompter.Boxes().empty());
            const QString text = PdfText(pdf);
            QVERIFY2(text.contains(QStringLiteral("File: Print Fixture BBS")), qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("Line 003")));
            // The page setup went to the program's own INI file.
            QCOMPARE(IniFile(home.filePath(QStringLiteral("RAVLEN.INI")))
                         .value(QStringLiteral("PageSetup"), QStringLiteral("Device"), QString()),
                     QStringLiteral("PDF file"));
            // The packet is closed while the frame and the hooks still exist, and the events this
            // posts are delivered before the frame goes away.
            frame.RunCommand(cm_ClosePacket);
            DeliverPendingEvents();
        }
        SetPdfFileChooser({});
        SetPrinterCatalog(nullptr);
        qunsetenv("RAVLEN_HOME");
    }

    void printGoListsPrintersThenPdf() {
        PrintEnv p;
        p.Catalog.Printers = [] {
            return QList<PrinterEntry>{{QStringLiteral("Laser"), QStringLiteral("Room 4")},
                                       {QStringLiteral("Inkjet"), QString()}};
        };
        p.Catalog.DefaultPrinter = [] { return QStringLiteral("Inkjet"); };
        QMainWindow frame;
        // Has to exist before the Help button is pressed, since making it is what registers it.
        RecordingHelp help;
        QStringList items;
        QString chosen, caption, sample;
        int shown = 0;
        {
            TPrintJob job(&frame, QStringLiteral("N/A"), p.Ini());
            // With nothing stored in the INI file yet, the system's default printer is taken.
            QCOMPARE(job.ChosenDevice(), QStringLiteral("Inkjet"));
            ModalDriver driver(QStringLiteral("PrintGo"), [&](QDialog *dlg) {
                auto *list = Control<QComboBox>(dlg, 104);
                for (int i = 0; i < list->count(); ++i)
                    items << list->itemText(i);
                chosen = list->currentText();
                caption = dlg->windowTitle();
                sample = Control<QLabel>(dlg, 500)->text();
                QVERIFY(Control<QRadioButton>(dlg, 109)->isChecked());
                QCOMPARE(Control<QLineEdit>(dlg, 106)->text(), QStringLiteral("1"));
                QCOMPARE(Control<QAbstractButton>(dlg, 1)->text(), QStringLiteral("&Print"));
                QCOMPARE(Control<QAbstractButton>(dlg, 101)->text(), QStringLiteral("Page &Setup"));
                QCOMPARE(Control<QAbstractButton>(dlg, 102)->text(), QStringLiteral("P&rinter Setup"));
                // Button 998 is Help. It must pass on context 1148 and leave the dialog open,
                // since the steps after it still use the list.
                Press(dlg, 998);
                // The PDF entry is the last in the list, after all printers.
                list->setCurrentIndex(list->count() - 1);
                dlg->grab().save(QStringLiteral(RAVLEN_BIN_DIR "/../print_go.png"));
                ++shown;
                Press(dlg, 2);
            });
            int first = 1, last = 10;
            // Cancelled, so the result is false; the device picked in the list is kept all the
            // same.
            QVERIFY(!job.PrintDialog(QStringLiteral("Ravlen"), first, last, true));
            QCOMPARE(job.ChosenDevice(), QStringLiteral("PDF file"));
        }
        QCOMPARE(shown, 1);
        // A printer with a location is shown as "Laser on Room 4"; one without it is shown by its
        // name alone.
        QCOMPARE(items, (QStringList{"Laser on Room 4", "Inkjet", "PDF file"}));
        QCOMPARE(chosen, QStringLiteral("Inkjet"));
        QCOMPARE(help.Contexts, QList<int>{1148});
        QCOMPARE(caption, QStringLiteral("Print"));
        QCOMPARE(sample, QStringLiteral("Courier New"));
        // The choice is the program's own default from now on.
        QCOMPARE(IniFile(p.Ini()).value(QStringLiteral("PageSetup"), QStringLiteral("Device"), QString()),
                 QStringLiteral("PDF file"));
    }

    void quickListPrintsEachSelectedMessage_data() {
        QTest::addColumn<int>("cancelAt");
        QTest::addColumn<QStringList>("printed");
        QTest::newRow("all three") << 0 << QStringList{"Alpha", "Bravo", "Charlie"};
        QTest::newRow("cancel in the second dialog") << 2 << QStringList{"Alpha"};
    }
    void quickListPrintsEachSelectedMessage() {
        QFETCH(int, cancelAt);
        QFETCH(QStringList, printed);
        PrintEnv p;
        // Keeps the reader from following the list, so that selecting rows doesn't change the
        // message it shows.
        p.Env.App.Cfg.MsgWindowFollowsQML = false;
        PacketFixture f = ThreeMessages();
        QVERIFY(p.Open(f));
        // The reader shows the last message; the list prints the others all the same.
        TReadWindow *reader = p.Reader(kGeneral, 3);
        QVERIFY(reader->HandleCommand(cm_MessageIndex));
        QCoreApplication::processEvents();
        TMsgListWindow *list = reader->LinkedList();
        QVERIFY(list);
        for (int row = 0; row < 3; ++row)
            list->Lines()->selectionModel()->select(list->Lines()->Model()->index(row),
                                                    QItemSelectionModel::Select);
        QCOMPARE(list->SelectedRows(), (QList<int>{0, 1, 2}));
        // Remembered so that the end of the test can prove that printing showed no other message
        // in the reader.
        const int displays = reader->Displays();

        int jobs = 0;
        // Replaces the chooser of PrintEnv. The driver counts the job before it presses Print, so
        // the file gets the number of the dialog it belongs to: job1.pdf for the first.
        SetPdfFileChooser([&](QWidget *, const QString &) {
            return p.Env.Temp.filePath(QStringLiteral("job%1.pdf").arg(jobs));
        });
        ModalDriver driver(QStringLiteral("PrintGo"), [&](QDialog *dlg) {
            ++jobs;
            Press(dlg, jobs == cancelAt ? 2 : 1);
        });
        // One command opens a dialog for each message, so the driver has to keep going after the
        // first.
        driver.Again = true;
        QVERIFY(list->HandleCommand(cm_PrintMessage));
        // Cancelling the second dialog ends the whole run: two dialogs are seen, one file is
        // written, and the third message isn't offered.
        QCOMPARE(driver.Seen, cancelAt ? cancelAt : 3);

        const QStringList all = {"Alpha", "Bravo", "Charlie"};
        for (int job = 1; job <= 3; ++job) {
            const QString pdf = p.Env.Temp.filePath(QStringLiteral("job%1.pdf").arg(job));
            QCOMPARE(QFile::exists(pdf), job <= printed.size());
            if (job > printed.size())
                continue;
            const QString text = PdfText(pdf);
            for (const QString &name : all) {
                // Each file must hold its own message and neither of the other two, so both
                // answers are checked for every name.
                const bool own = name == printed[job - 1];
                QCOMPARE(text.contains(name + QStringLiteral(" body text")), own);
                QCOMPARE(text.contains(QStringLiteral("Subj: ") + name + QStringLiteral(" subject")), own);
            }
        }
        // Nothing was shown for it, and the list kept its selection.
        QCOMPARE(reader->Displays(), displays);
        QCOMPARE(reader->Position(), 3);
        QCOMPARE(list->SelectedRows(), (QList<int>{0, 1, 2}));
        QVERIFY(p.Env.Prompter.Boxes().empty());
    }

    void quickListPrintEqualsReaderPrint() {
        PrintEnv p;
        p.Env.App.Cfg.WrapText = true;
        // Wraps the text at 40 columns in the reader. The list prints without showing the message
        // and has to arrive at the same line breaks.
        p.Env.App.Cfg.EditorRightMargin = 40;
        p.Env.App.Cfg.MsgWindowFollowsQML = false;
        // The default text of this header holds the time, which could differ between the two
        // prints and spoil the comparison.
        QVERIFY(IniFile::WriteString(p.Ini(), QStringLiteral("PageSetup"), QStringLiteral("Header2Right"),
                                     QString()));
        QByteArray longLine;
        for (int i = 0; i < 30; ++i)
            longLine += "word" + QByteArray::number(i) + " ";
        PacketFixture f = OneMessage("Start\r\n" + longLine + "\r\nEnd\r\n");
        QVERIFY(p.Open(f));
        TReadWindow *reader = p.Reader(kGeneral);
        const QString fromReader = p.Pdf(QStringLiteral("reader.pdf"));
        QCOMPARE(p.Print(reader), 1);
        // Unwrapped, the text would be the lines Start and End with the long one between. The long
        // line has 200 characters, so at 40 columns it has to take several lines.
        QVERIFY2(reader->PlainView()->LineCount() > 4, "the long line was not wrapped");

        QVERIFY(reader->HandleCommand(cm_MessageIndex));
        QCoreApplication::processEvents();
        TMsgListWindow *list = reader->LinkedList();
        QVERIFY(list);
        const QString fromList = p.Pdf(QStringLiteral("list.pdf"));
        ModalDriver driver(QStringLiteral("PrintGo"), [](QDialog *dlg) { Press(dlg, 1); });
        QVERIFY(list->HandleCommand(cm_PrintMessage));
        QCOMPARE(driver.Seen, 1);
        const QString a = PdfText(fromReader);
        // Makes sure there is real text to compare, as two failed conversions could also be equal.
        QVERIFY(a.contains(QStringLiteral("word29")));
        QCOMPARE(PdfText(fromList), a);
    }

    void pageSetupScreenshot() {
        PrintEnv p;
        QMainWindow frame;
        TPrintJob job(&frame, QStringLiteral("N/A"), p.Ini());
        QString caption;
        ModalDriver driver(QStringLiteral("PageSetup"), [&](QDialog *dlg) {
            caption = dlg->windowTitle();
            // The field accepts no more than the 79 characters that a header read from the INI
            // file keeps.
            QCOMPARE(Control<QLineEdit>(dlg, 104)->maxLength(), 79);
            QCOMPARE(Control<QLineEdit>(dlg, 209)->text(), QStringLiteral("%d @ %t"));
            QCOMPARE(Control<QAbstractButton>(dlg, 103)->text(), QStringLiteral("&Font"));
            dlg->grab().save(QStringLiteral(RAVLEN_BIN_DIR "/../page_setup.png"));
            Press(dlg, 2);
        });
        // Cancelled, so the result is false and the setup of the job stays as it was.
        QVERIFY(!job.RunPageSetup(&frame));
        QCOMPARE(caption, QStringLiteral("Page Setup"));
        QCOMPARE(job.Setup().Header1Left, QStringLiteral("File: %f"));
    }

    void printerSetupTurnsThePageAndRecountsIt() {
        PrintEnv p;
        QMainWindow frame;
        const QString pdf = p.Env.Temp.filePath(QStringLiteral("landscape.pdf"));
        int setups = 0;
        QTimer poll;
        // The printer setup is Qt's own dialog and is recognised by its class, so it gets a timer
        // of its own instead of a ModalDriver.
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            auto *setup = qobject_cast<QPageSetupDialog *>(QApplication::activeModalWidget());
            if (!setup)
                return;
            ++setups;
            // The button is found by the object name it has inside Qt's dialog, which doesn't
            // depend on the language of its label.
            for (QRadioButton *b : setup->findChildren<QRadioButton *>())
                if (b->objectName() == QStringLiteral("landscape"))
                    b->click();
            setup->accept();
        });
        poll.start(5);
        QString before, after;
        {
            TPrintJob job(&frame, QStringLiteral("N/A"), p.Ini());
            job.SetPdfFile(pdf);
            ModalDriver driver(QStringLiteral("PrintGo"), [&](QDialog *dlg) {
                before = Control<QLineEdit>(dlg, 107)->text();
                // Comes back after the second timer has accepted the printer setup, so the field
                // for the last page can be compared before and after.
                Press(dlg, 102);
                after = Control<QLineEdit>(dlg, 107)->text();
                Press(dlg, 1);
            });
            int first = 1, last = 600;
            QVERIFY(job.PrintDialog(QStringLiteral("Ravlen"), first, last, false));
            for (int i = 1; i <= last; ++i)
                job.PrintLine(QStringLiteral("Line %1").arg(i));
            job.EndPrint();
        }
        QCOMPARE(setups, 1);
        // The next job of the run starts on the turned page.
        {
            TPrintJob next(&frame, QStringLiteral("N/A"), p.Ini());
            // The page count for 600 lines equals the one shown after the turn, so the new job has
            // taken over the orientation without any dialog.
            QCOMPARE(QString::number(next.Capacity(600).PageCount), after);
        }
        // Fewer lines fit on a turned page, so the same lines need more pages.
        QVERIFY2(after.toInt() > before.toInt(), qPrintable(before + " -> " + after));
        // The document must have the number of pages the dialog announced, so the recount and the
        // printing have to use the same page.
        QCOMPARE(PdfInfo(pdf, QStringLiteral("Pages")).toInt(), after.toInt());
        // The size reads like "842 x 595 pts", so after the split the width is item 0 and the
        // height item 2. On a turned page the width is the larger one.
        const QStringList size = PdfInfo(pdf, QStringLiteral("Page size")).split(u' ');
        QVERIFY2(size.size() >= 3 && size[0].toDouble() > size[2].toDouble(), qPrintable(size.join(u' ')));
    }

    void fontButtonTakesTheChosenFontInTenths() {
        PrintEnv p;
        QMainWindow frame;
        TPrintJob job(&frame, QStringLiteral("N/A"), p.Ini());
        QFont wanted(QStringLiteral("DejaVu Sans Mono"));
        wanted.setPointSize(14);
        wanted.setBold(true);
        int fontDialogs = 0;
        QTimer poll;
        // The font dialog is also Qt's own and is told by its class. The timer sets the wanted
        // font and accepts it while the page setup waits underneath.
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            if (auto *fonts = qobject_cast<QFontDialog *>(QApplication::activeModalWidget())) {
                ++fontDialogs;
                fonts->setCurrentFont(wanted);
                fonts->accept();
            }
        });
        poll.start(5);
        // Pressing 103 comes back when the font dialog is closed; the page setup is then accepted
        // with the new font in it.
        ModalDriver driver(QStringLiteral("PageSetup"), [](QDialog *dlg) {
            Press(dlg, 103);
            Press(dlg, 1);
        });
        QVERIFY(job.RunPageSetup(&frame));
        QCOMPARE(fontDialogs, 1);
        // Fourteen points are kept as 140 tenths, and bold as a weight of 700.
        QCOMPARE(job.Setup().PointSize, 140);
        QCOMPARE(job.Setup().Font.FaceName(), QStringLiteral("DejaVu Sans Mono"));
        QCOMPARE(job.Setup().Font.lfWeight, 700);
    }

    void unwritableSetupIsReported() {
        PrintEnv p;
        const QString dirAsFile = p.Env.Temp.filePath(QStringLiteral("taken"));
        // Makes a directory with the name of the INI file, so that writing a file at that path has
        // to fail.
        QVERIFY(QDir().mkpath(dirAsFile + QStringLiteral("/RAVLEN.INI")));
        const QString ini = dirAsFile + QStringLiteral("/RAVLEN.INI");
        // The answer is queued first, because the error comes up while the job below is made and
        // destroyed, with no dialog and no printing.
        p.Env.Prompter.Queue(PromptAnswer::Ok);
        { TPrintJob job(nullptr, QStringLiteral("N/A"), ini); }
        QCOMPARE(p.Env.Prompter.Boxes().size(), size_t(1));
        QCOMPARE(p.Env.Prompter.Boxes()[0].caption, QStringLiteral("Error"));
        QCOMPARE(p.Env.Prompter.Boxes()[0].text,
                 QStringLiteral("The page setup could not be written to ") + ini + ".");
    }
};

QTEST_MAIN(TestPrintJob)
#include "tst_print_job.moc"
