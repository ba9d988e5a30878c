/*
 * Takes a text job from the print dialog to a closed document on a printer or in a PDF file.
 * TPrintJob keeps the page setup and device, lets the dialogs change them, then hands a freshly
 * made QPrinter and font to StartDoc in TLinePrinter. PrintLine passes text down to PrintWrapped,
 * which breaks it, turns full pages and calls back up for the page header. CancelFlag and
 * HasFailed stop later lines, and lines are ignored until PrintDialog has started the document.
 * EndDoc closes it and decides whether a PDF stays on disk.
 */
#include "output/print_job.h"

#include "platform/help.h"
#include "platform/ini_file.h"
#include "platform/log_font_qfont.h"
#include "platform/prompt.h"
#include "res/resource_ui.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

namespace {

const QString kSection = QStringLiteral("PageSetup");
const QString kDeviceKey = QStringLiteral("Device");
// Events are taken between lines at most this often, so Cancel is seen without slowing the job.
constexpr qint64 kTurnMs = 50;

// Not owned: the catalog must outlive its use here, and nullptr brings back the system's printers.
// A catalog may fill in just one of its functions; the empty one falls back to QPrinterInfo.
const PrinterCatalog *InstalledCatalog = nullptr;
// What Printer Setup chose for each device, kept for the rest of the run.
QHash<QString, QPageLayout> &RunLayouts() {
    // Built on first use, and shared by the jobs of a run through the returned reference.
    static QHash<QString, QPageLayout> layouts;
    return layouts;
}
PdfFileChooser InstalledChooser;

QList<PrinterEntry> SystemPrinters() {
    if (InstalledCatalog && InstalledCatalog->Printers)
        return InstalledCatalog->Printers();
    QList<PrinterEntry> list;
    for (const QPrinterInfo &info : QPrinterInfo::availablePrinters())
        list.push_back({info.printerName(), info.location()});
    return list;
}

QString SystemDefaultPrinter() {
    if (InstalledCatalog && InstalledCatalog->DefaultPrinter)
        return InstalledCatalog->DefaultPrinter();
    return QPrinterInfo::defaultPrinterName();
}

QString ChoosePdfFile(QWidget *owner, const QString &startDir) {
    if (InstalledChooser)
        return InstalledChooser(owner, startDir);
    return QFileDialog::getSaveFileName(owner, QStringLiteral("PDF file"), startDir,
                                        QStringLiteral("PDF Files (*.pdf)"));
}

// The screen form of the page setup's font, for the sample and the font dialog.
QFont ScreenFont(const PageSetup &setup) {
    // PointSize counts tenths of a point, so 105 gives a 10.5 point font.
    QFont f = LogFontToQFont(setup.Font);
    f.setPointSizeF(setup.PointSize / 10.0);
    return f;
}

} // namespace

void SetPrinterCatalog(const PrinterCatalog *catalog) {
    InstalledCatalog = catalog;
}

void SetPdfFileChooser(PdfFileChooser chooser) {
    InstalledChooser = std::move(chooser);
}

void ForgetPrinterSetups() {
    RunLayouts().clear();
}

// ---------------------------------------------------------------------------------------------------

TLinePrinter::TLinePrinter(QWidget *owner) : Owner(owner) {}

// TPrintJob's destructor runs first and has already ended its own job, so this catches a document
// still open in any other use of the class.
TLinePrinter::~TLinePrinter() {
    if (IsPrinting)
        EndDoc();
}

// Measured against the printer, not the screen, so the widths are in the same units as Room() and
// Margin.
int TLinePrinter::TextWidth(const QString &text) const {
    return QFontMetrics(Font, Printer.get()).horizontalAdvance(text);
}

void TLinePrinter::ReportError(int type, QWidget *) {
    QString text, caption;
    switch (type) {
    case ApplicationAbort:
        text = QStringLiteral("The application has terminated the print job");
        caption = QStringLiteral("Application Termination");
        break;
    case GeneralError:
        text = QStringLiteral("An unidentified printer error has occured");
        caption = QStringLiteral("General Error");
        break;
    default:
        text = QStringLiteral("Cannot start the printer");
        caption = QStringLiteral("Printer Error");
        break;
    }
    CurrentPrompter().Ask(caption, text, PromptIcon::Exclamation, PromptButtons::Ok);
}

// Takes over the printer and opens the document. IsPrinting is set last, once the metrics and page
// size are known, so a failed start leaves the line methods idle.
bool TLinePrinter::StartDoc(std::unique_ptr<QPrinter> printer, const QFont &font, int leftMargin) {
    Printer = std::move(printer);
    Font = font;
    // Stays empty for a real printer, which switches off the file checks and the removal in
    // EndDoc.
    PdfPath = Printer->outputFormat() == QPrinter::PdfFormat ? Printer->outputFileName() : QString();
    QWidget *top = Owner ? Owner->window() : nullptr;
    CancelDialog = LoadDialog(QStringLiteral("PrintDlgBox"), top);
    if (CancelDialog) {
        // Window-modal: the frame keeps painting but takes no commands while the job runs.
        CancelDialog->setWindowModality(Qt::WindowModal);
        // The click just sets the flag; PrintWrapped turns it into an error at a point where no
        // drawing is half done.
        if (auto *cancel = FindControl<QAbstractButton>(CancelDialog, 2))
            connect(cancel, &QAbstractButton::clicked, this, [this] { CancelFlag = true; });
        CancelDialog->show();
    }
    if (!Painter.begin(Printer.get())) {
        delete CancelDialog;
        Printer.reset();
        ReportError(StartFailed, Owner);
        return false;
    }
    Painter.setFont(Font);
    const QFontMetrics fm = Painter.fontMetrics();
    // At least 1, so Y moves on with each line and PageFull can come true.
    LineStep = std::max(1, fm.lineSpacing());
    Ascent = fm.ascent();
    PageWidth = Printer->width() - 1;
    // Capacity subtracts the same 2 from the height. Change both together, or the page count in
    // the dialog no longer matches the pages printed.
    PageHeight = Printer->height() - 2;
    Margin = UsableLeftMargin(leftMargin, PageWidth);
    Y = 0;
    PagesDone = 0;
    IsPrinting = true;
    LastTurn = QDateTime::currentMSecsSinceEpoch();
    return true;
}

// Runs pending events, among them a click on Cancel, so CancelFlag can change during this call and
// callers must test it afterwards.
void TLinePrinter::KeepEventsMoving(bool now) {
    const qint64 t = QDateTime::currentMSecsSinceEpoch();
    if (!now && t - LastTurn < kTurnMs)
        return;
    LastTurn = t;
    QCoreApplication::processEvents();
}

// The flag goes up before the box is shown, so a further error finds it set and opens no second
// box.
void TLinePrinter::Fail(int type) {
    if (HasFailed)
        return;
    HasFailed = true;
    ReportError(type, Owner);
}

void TLinePrinter::PrintLineAt(const QString &text) {
    // Y is the top of the line while drawText wants the baseline: with Y 100 and Ascent 40 the
    // text sits on 140.
    Painter.drawText(Margin, Y + Ascent, text);
    Y += LineStep;
}

// Resets the place on the page only after the printer has accepted the new one; on failure Y stays
// and no signal goes out. PagesDone counts finished pages, so the first eject emits 1.
void TLinePrinter::NewPage() {
    if (!Printer->newPage() || Printer->printerState() == QPrinter::Error) {
        Fail(GeneralError);
        return;
    }
    Y = 0;
    Painter.setFont(Font);
    Q_EMIT PageEjected(++PagesDone);
    KeepEventsMoving(true);
}

void TLinePrinter::PrintWrapped(const QString &text, const std::function<void()> &pageHeader) {
    if (!IsPrinting || HasFailed)
        return;
    KeepEventsMoving(false);
    if (CancelFlag) {
        Fail(ApplicationAbort);
        return;
    }
    // The events above ran first, so a cancel is noticed before any of this line is drawn.
    // TextWidth and Room both count printer pixels.
    const QStringList parts = WrapLine(text, Room(), [this](const QString &s) { return TextWidth(s); });
    for (const QString &part : parts) {
        // Tested before drawing, so a page is turned when another part needs room and a text that
        // just fills a page leaves no blank one. With LineStep 50 and PageHeight 3000, a part at Y
        // 2950 still fits and one at 3000 starts a page.
        if (PageFull()) {
            NewPage();
            // A cancel during the page turn drops the remaining parts before the header is drawn;
            // the next call reports it.
            if (HasFailed || CancelFlag)
                return;
            pageHeader();
        }
        PrintLineAt(part);
    }
}

// Clearing IsPrinting first makes a second call do nothing, so EndPrint and the destructors can
// both come here.
void TLinePrinter::EndDoc() {
    if (!IsPrinting)
        return;
    IsPrinting = false;
    // Ending the painter finishes the output, so the printer state and the file size mean
    // something only after it. It must also come before the printer is destroyed, since the
    // painter draws on it.
    Painter.end();
    if (!HasFailed && Printer->printerState() == QPrinter::Error)
        Fail(GeneralError);
    if (!HasFailed && !PdfPath.isEmpty() && QFileInfo(PdfPath).size() <= 0)
        Fail(GeneralError);
    // A job that did not finish leaves no half-written file behind.
    if (HasFailed && !PdfPath.isEmpty())
        QFile::remove(PdfPath);
    // A QPointer, so it turns null by itself and CancelBox() gives nullptr from here on.
    delete CancelDialog;
    Printer.reset();
}

// ---------------------------------------------------------------------------------------------------

TPrintJob::TPrintJob(QWidget *owner, QString fileName, QString iniFile)
    : TLinePrinter(owner), FileName(std::move(fileName)), IniPath(std::move(iniFile)) {
    CancelFlag = false;
    const IniFile ini(IniPath);
    Pages = PageSetup::Read(ini);
    const QString stored = ini.value(kSection, kDeviceKey, QString());
    // A stored name counts if it is the PDF entry or still in the printer list, so a printer
    // removed since the last run is dropped.
    bool known = stored == kPdfEntry;
    for (const PrinterEntry &p : SystemPrinters())
        known = known || p.Name == stored;
    Device = known ? stored : SystemDefaultPrinter();
    if (Device.isEmpty())
        Device = kPdfEntry;
}

// Ends an open document before saving. A file that could not be loaded is not saved over: the test
// stops at loadFailed() and goes to the message.
TPrintJob::~TPrintJob() {
    if (Printing())
        EndPrint();
    IniFile ini(IniPath);
    Pages.Write(ini);
    ini.setValue(kSection, kDeviceKey, Device);
    if (ini.loadFailed() || !ini.save())
        CurrentPrompter().Ask(QStringLiteral("Error"),
                              QStringLiteral("The page setup could not be written to ") + IniPath +
                                  QStringLiteral("."),
                              PromptIcon::Exclamation, PromptButtons::Ok);
}

// Builds a new printer from Device, Title and the kept layout on each call. Capacity, the printer
// setup button and the job itself all use it, so they agree on resolution and page size.
std::unique_ptr<QPrinter> TPrintJob::MakePrinter() const {
    std::unique_ptr<QPrinter> p;
    if (Device == kPdfEntry) {
        p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
    } else {
        p = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(Device), QPrinter::HighResolution);
    }
    p->setResolution(kResolution);
    p->setDocName(Title.isEmpty() ? QStringLiteral("Ravlen") : Title);
    p->setCreator(QStringLiteral("Ravlen"));
    // Looked up by device, so switching printers in the dialog brings back the layout chosen for
    // that one.
    const auto kept = RunLayouts().constFind(Device);
    if (kept != RunLayouts().constEnd())
        p->setPageLayout(*kept);
    return p;
}

QFont TPrintJob::MakePrintFont(const QPrinter &printer) const {
    LogFont lf = Pages.Font;
    // In a LOGFONT a width of 0 lets the font's natural width follow from its height.
    lf.lfWidth = 0;
    QFont f = LogFontToQFont(lf);
    // The size is set in printer pixels, replacing the one from the LogFont; QFont does not accept
    // a pixel size below 1.
    f.setPixelSize(std::max(1, PrintFontPixels(Pages.PointSize, printer.logicalDpiY())));
    return f;
}

PageCapacity TPrintJob::Capacity(int callerLines) {
    const std::unique_ptr<QPrinter> printer = MakePrinter();
    const QFontMetrics fm(MakePrintFont(*printer), printer.get());
    return ComputeCapacity(Pages, printer->height() - 2, fm.lineSpacing(), callerLines);
}

bool TPrintJob::PrintDialog(const QString &title, int &first, int &last, bool selectionAvailable) {
    Title = title;
    // Copied because last is also the output, while the page arithmetic keeps needing the caller's
    // line count.
    const int callerLines = last;
    std::unique_ptr<QDialog> dlg(LoadDialog(QStringLiteral("PrintGo"), Owner));
    if (!dlg)
        return false;
    auto *printers = FindControl<QComboBox>(dlg.get(), 104);
    auto *all = FindControl<QRadioButton>(dlg.get(), 109);
    auto *selected = FindControl<QRadioButton>(dlg.get(), 110);
    auto *fromPage = FindControl<QRadioButton>(dlg.get(), 108);
    auto *firstEdit = FindControl<QLineEdit>(dlg.get(), 106);
    auto *lastEdit = FindControl<QLineEdit>(dlg.get(), 107);
    auto *sample = FindControl<QLabel>(dlg.get(), 500);
    if (!printers || !all || !selected || !fromPage || !firstEdit || !lastEdit || !sample)
        return false;

    for (const PrinterEntry &p : SystemPrinters())
        printers->addItem(p.Location.isEmpty() ? p.Name : p.Name + QStringLiteral(" on ") + p.Location,
                          p.Name);
    printers->addItem(kPdfEntry, kPdfEntry);
    // findData gives -1 for a device not in the list, which becomes the first entry; Device is
    // then read back so it matches what is shown. This runs before the signal is connected, so it
    // triggers no recompute.
    printers->setCurrentIndex(std::max(0, printers->findData(Device)));
    Device = printers->currentData().toString();

    PageCapacity capacity;
    // Any change of printer, layout or font alters the page count, so the range goes back to 1 up
    // to the new last page and a typed range is lost.
    auto recompute = [&] {
        capacity = Capacity(callerLines);
        firstEdit->setText(QStringLiteral("1"));
        lastEdit->setText(QString::number(capacity.PageCount));
        sample->setText(Pages.Font.FaceName());
        sample->setFont(ScreenFont(Pages));
    };
    recompute();
    all->setChecked(true);
    selected->setEnabled(selectionAvailable);

    connect(printers, &QComboBox::currentIndexChanged, dlg.get(), [&] {
        Device = printers->currentData().toString();
        recompute();
    });
    if (auto *b = FindControl<QAbstractButton>(dlg.get(), 102))
        connect(b, &QAbstractButton::clicked, dlg.get(), [&] {
            const std::unique_ptr<QPrinter> printer = MakePrinter();
            QPageSetupDialog setup(printer.get(), dlg.get());
            if (setup.exec() == QDialog::Accepted)
                RunLayouts().insert(Device, printer->pageLayout());
            recompute();
        });
    if (auto *b = FindControl<QAbstractButton>(dlg.get(), 101))
        connect(b, &QAbstractButton::clicked, dlg.get(), [&] {
            RunPageSetup(dlg.get());
            recompute();
        });
    if (auto *b = FindControl<QAbstractButton>(dlg.get(), 998))
        connect(b, &QAbstractButton::clicked, dlg.get(), [] { CurrentHelp().ShowContext(kHelpContext); });
    if (auto *b = FindControl<QAbstractButton>(dlg.get(), 2))
        connect(b, &QAbstractButton::clicked, dlg.get(), &QDialog::reject);
    if (auto *b = FindControl<QAbstractButton>(dlg.get(), 1))
        connect(b, &QAbstractButton::clicked, dlg.get(), [&] {
            // With "all" checked neither branch runs, and first and last go out as they came in.
            if (selected->isChecked()) {
                first = last = 0;
            } else if (fromPage->isChecked()) {
                const PageRange range =
                    LinesOfPages(firstEdit->text(), lastEdit->text(), capacity, callerLines);
                if (!range.Ok) {
                    CurrentPrompter().Ask(QStringLiteral("Error"), range.Error, PromptIcon::Exclamation,
                                          PromptButtons::Ok);
                    // Leaves the dialog open so the page numbers can be corrected.
                    return;
                }
                first = range.FirstLine;
                last = range.LastLine;
            }
            dlg->accept();
        });
    if (dlg->exec() != QDialog::Accepted)
        return false;
    // Destroys the dialog with its handlers, which refer to local variables here, before the file
    // chooser or cancel box appears.
    dlg.reset();

    std::unique_ptr<QPrinter> printer = MakePrinter();
    if (Device == kPdfEntry) {
        // A cancelled choice returns false although first and last may already be set, so the
        // caller must go by the result.
        const QString path = PresetPdf.isEmpty() ? ChoosePdfFile(Owner, PdfStartDir) : PresetPdf;
        if (path.isEmpty())
            return false;
        printer->setOutputFileName(path);
    }
    const QFont font = MakePrintFont(*printer);
    Page = 0;
    return StartDoc(std::move(printer), font, Pages.LeftMargin);
}

// Page goes up before the macros are expanded, and the time is read once so both header lines
// agree. Lines are drawn with PrintLineAt, without a page test, since PrintWrapped calls this in
// the middle of its own.
void TPrintJob::PrintPageHeader() {
    ++Page;
    const QDateTime now = QDateTime::currentDateTime();
    const auto width = [this](const QString &s) { return TextWidth(s); };
    bool any = false;
    auto pair = [&](const QString &left, const QString &right) {
        if (left.isEmpty() && right.isEmpty())
            return;
        any = true;
        PrintLineAt(PageHeaderLine(ExpandHeaderMacros(left, FileName, Page, now),
                                   ExpandHeaderMacros(right, FileName, Page, now), Room(), width));
    };
    pair(Pages.Header1Left, Pages.Header1Right);
    pair(Pages.Header2Left, Pages.Header2Right);
    // One blank line parts the header from the text; without header texts nothing is drawn at all.
    if (any)
        PrintLineAt(QString());
}

void TPrintJob::PrintLine(const QString &text) {
    if (!Printing() || Failed())
        return;
    // The first header waits for the first line; those of later pages come through the callback.
    if (Page == 0)
        PrintPageHeader();
    PrintWrapped(text, [this] { PrintPageHeader(); });
}

void TPrintJob::EndPrint() {
    EndDoc();
}

bool TPrintJob::RunPageSetup(QWidget *parent) {
    std::unique_ptr<QDialog> dlg(LoadDialog(QStringLiteral("PageSetup"), parent));
    if (!dlg)
        return false;
    // Pairs each edit control with its field, so the same list fills the dialog and reads it back.
    const QList<QPair<int, QString *>> texts = {{104, &Pages.Header1Left},
                                                {106, &Pages.Header1Right},
                                                {207, &Pages.Header2Left},
                                                {209, &Pages.Header2Right}};
    for (const auto &[id, text] : texts)
        if (auto *edit = FindControl<QLineEdit>(dlg.get(), id))
            edit->setText(*text);
    auto *margin = FindControl<QLineEdit>(dlg.get(), 107);
    if (margin)
        margin->setText(QString::number(Pages.LeftMargin));
    // Working copies: the font button changes these, and Pages takes them over on OK, so Cancel
    // loses nothing.
    LogFont font = Pages.Font;
    int pointSize = Pages.PointSize;
    if (auto *b = FindControl<QAbstractButton>(dlg.get(), 103))
        connect(b, &QAbstractButton::clicked, dlg.get(), [&] {
            PageSetup shown = Pages;
            shown.Font = font;
            shown.PointSize = pointSize;
            bool ok = false;
            const QFont chosen = QFontDialog::getFont(&ok, ScreenFont(shown), dlg.get());
            if (!ok)
                return;
            font = QFontToLogFont(chosen);
            // Back to tenths: 10.5 points give 105. A font sized in pixels reports -1, and the
            // lower bound catches that.
            pointSize = std::max(PageSetup::kMinPointSize, int(std::lround(chosen.pointSizeF() * 10)));
        });
    if (auto *b = FindControl<QAbstractButton>(dlg.get(), 1))
        connect(b, &QAbstractButton::clicked, dlg.get(), &QDialog::accept);
    if (auto *b = FindControl<QAbstractButton>(dlg.get(), 2))
        connect(b, &QAbstractButton::clicked, dlg.get(), &QDialog::reject);
    if (dlg->exec() != QDialog::Accepted)
        return false;
    for (const auto &[id, text] : texts)
        if (auto *edit = FindControl<QLineEdit>(dlg.get(), id))
            *text = edit->text().left(PageSetup::kMaxHeaderText);
    // Text that is not a number reads as 0, and a negative margin such as -5 also becomes 0.
    if (margin)
        Pages.LeftMargin = std::max(0, margin->text().trimmed().toInt());
    Pages.Font = font;
    Pages.PointSize = pointSize;
    return true;
}
