#pragma once
#include "output/page_setup.h"

#include <QDialog>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QPrinter;
class QWidget;

// A printer the system offers.
struct PrinterEntry {
    QString Name;
    QString Location;
};

// Where the job learns which printers exist; QPrinterInfo unless a test installs its own.
struct PrinterCatalog {
    std::function<QList<PrinterEntry>()> Printers;
    std::function<QString()> DefaultPrinter;
};
void SetPrinterCatalog(const PrinterCatalog *catalog);

// Asks for the PDF file to print into (empty: cancelled); the save dialog unless a test installs
// its own. startDir is where the dialog opens.
using PdfFileChooser = std::function<QString(QWidget *owner, const QString &startDir)>;
void SetPdfFileChooser(PdfFileChooser chooser);

// Drops what Printer Setup chose during the run, as a new run starts without it.
void ForgetPrinterSetups();

// Owns the printer, the print font, the place on the page, page ejects, the cancel box and the
// printer's error boxes.
class TLinePrinter : public QObject {
    Q_OBJECT
public:
    enum ErrorType {
        ApplicationAbort = 0,
        GeneralError = 1,
        StartFailed = 5,
    };
    // The printer works at this resolution, so stored margins keep their size (100 = 1/3 inch).
    static constexpr int kResolution = 300;

    explicit TLinePrinter(QWidget *owner);
    ~TLinePrinter() override;

    bool Printing() const { return IsPrinting; }
    // Set by the cancel box; cleared when a job is made.
    bool Cancelled() const { return CancelFlag; }
    // The first error ended the job: later lines are ignored.
    bool Failed() const { return HasFailed; }
    int LineHeight() const { return LineStep; }
    int PrintableWidth() const { return PageWidth; }
    int PrintableHeight() const { return PageHeight; }
    int TextWidth(const QString &text) const;
    QFont PrintFont() const { return Font; }
    // The cancel box while printing, else nullptr.
    QDialog *CancelBox() const { return CancelDialog; }

    // The error box of a type (caption, text, warning icon).
    static void ReportError(int type, QWidget *owner);

Q_SIGNALS:
    // A page was finished and the next one begun.
    void PageEjected(int pagesDone);

protected:
    // Opens the document on printer; false (with the error shown) when it cannot start.
    bool StartDoc(std::unique_ptr<QPrinter> printer, const QFont &font, int leftMargin);
    // Draws text at the current place, wrapped within the room right of the margin, each part on a
    // line of its own after the page-full test; pageHeader heads each new page begun for it.
    void PrintWrapped(const QString &text, const std::function<void()> &pageHeader);
    void PrintLineAt(const QString &text);
    bool PageFull() const { return Y + LineStep > PageHeight; }
    void NewPage();
    // Ejects the last page and closes the document; a failed or cancelled PDF is removed.
    void EndDoc();
    int Room() const { return PageWidth - Margin; }
    // Lets the event loop turn, at most every few milliseconds unless now, so Cancel is seen.
    void KeepEventsMoving(bool now);
    // The first error ends the job: its box is shown and later lines are ignored.
    void Fail(int type);

    QWidget *Owner;
    std::unique_ptr<QPrinter> Printer;
    QPainter Painter;
    QFont Font;
    int LineStep = 1;
    int Ascent = 0;
    int PageWidth = 0;
    int PageHeight = 0;
    int Margin = 0;
    int Y = 0;
    bool IsPrinting = false;
    bool HasFailed = false;
    bool CancelFlag = false;
    int PagesDone = 0;
    QString PdfPath;
    QPointer<QDialog> CancelDialog;
    qint64 LastTurn = 0;
};

// A print job: the page setup with its header lines, its place in the INI file, and the dialogs
// "PrintGo" and "PageSetup". Create, run PrintDialog, PrintLine for each line, EndPrint, destroy.
class TPrintJob : public TLinePrinter {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 1148;
    inline static const QString kPdfEntry = QStringLiteral("PDF file");

    // Reads the page setup from iniFile; fileName stands for %f.
    TPrintJob(QWidget *owner, QString fileName, QString iniFile);
    // Writes the page setup back, whether or not anything was printed.
    ~TPrintJob() override;

    // Runs "PrintGo"; first and last come in as 1 and the caller's line count and go out as the
    // lines to print, or both 0 for the caller's selection. True when the document was started.
    bool PrintDialog(const QString &title, int &first, int &last, bool selectionAvailable);
    void PrintLine(const QString &text);
    void EndPrint();

    const PageSetup &Setup() const { return Pages; }
    PageSetup &Setup() { return Pages; }
    // The page capacity with the chosen printer, setup and font.
    PageCapacity Capacity(int callerLines);
    // The device "PrintGo" starts on: the stored one, else the system's default, else PDF.
    QString ChosenDevice() const { return Device; }
    int PageNumber() const { return Page; }
    // Prints into this file when "PDF file" is chosen, without asking.
    void SetPdfFile(const QString &path) { PresetPdf = path; }
    // Where the PDF save dialog opens.
    void SetPdfStartDir(const QString &dir) { PdfStartDir = dir; }

    // Runs "PageSetup" on this job's setup; true on OK.
    bool RunPageSetup(QWidget *parent);

private:
    std::unique_ptr<QPrinter> MakePrinter() const;
    QFont MakePrintFont(const QPrinter &printer) const;
    void PrintPageHeader();

    QString FileName;
    QString IniPath;
    QString Title;
    PageSetup Pages;
    QString Device;
    int Page = 0;
    QString PresetPdf;
    QString PdfStartDir;
};
