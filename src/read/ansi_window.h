#pragma once
#include "app/mdi_child.h"
#include "read/ansi_screen.h"
#include "read/text_files.h"

#include <QFont>
#include <QPointer>
#include <QStringList>

#include <functional>

class AppState;
class QAbstractScrollArea;
class FrameServices;
class QMenu;
class QMdiSubWindow;
class TAnsiView;

// An MDI child that shows a DOS text file as an 80-column coloured terminal screen.
class TAnsiWindow : public TMdiChild {
    Q_OBJECT
public:
    static constexpr int kMaxBulletinItems = 30;

    // reader is the reader that asked for a message as ANSI (kind 7), else nullptr.
    TAnsiWindow(FrameServices &frame, AnsiKind kind, TMdiChild *reader = nullptr);

    QString ClassName() const override { return QStringLiteral("RVLAnsiWindow"); }
    bool HandleCommand(int id) override;
    void FontsChanged() override;
    bool CanClose() override;
    void SetUp(QMdiSubWindow *sub) override;

    // Shows the file in place of what the window held; a file that is missing or not a regular
    // file gives the not-found box and closes the window (false).
    bool LoadFile(const QString &path);
    // The bulletin at BulletinIndex, 1-based; with no such bulletin the not-found box and false.
    bool LoadBulletin(int index);

    AnsiKind Kind() const { return ViewKind; }
    QString FileName() const { return File; }
    TMdiChild *Reader() const { return ReaderWindow; }
    const QStringList &Bulletins() const { return BulletinNames; }
    int BulletinIndex() const { return Bulletin; }
    const AnsiScreen &Screen() const { return Terminal; }
    int LineHeight() const { return LinePixels; }
    int CharWidth() const { return CharPixels; }
    // The first row and column in view, 1-based.
    int TopRow() const;
    int LeftColumn() const;
    // The scrolling area the screen is painted in.
    QAbstractScrollArea *View() const;

    // The right-button menu's commands in order, 0 for the separator before the bulletins.
    QList<int> MenuCommands() const;
    // A new right-button menu, owned by the caller.
    QMenu *BuildContextMenu();
    // The text an item of the menu shows.
    QString MenuText(int id) const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    friend class TAnsiView;
    AppState &App() const;
    void ApplyFont();
    void UpdateScroller();
    void Activated();
    void NotFound(const QString &path);
    bool ShowKind(AnsiKind kind);
    void ChooseBulletin();
    void StepMessage(int id);
    void StepBulletin(int delta);
    void SaveRect();

    FrameServices &Frame;
    AnsiKind ViewKind;
    QString File;
    QPointer<TMdiChild> ReaderWindow;
    QStringList BulletinNames;
    int Bulletin = 0;
    AnsiScreen Terminal;
    TAnsiView *Viewer = nullptr;
    QFont WindowFont;
    int LinePixels = 12;
    int CharPixels = 8;
    int Ascent = 10;
    bool RectSaved = false;
};

// The bulletin file the user picks in the work directory; empty when cancelled. Tests replace it.
using BulletinChooser = std::function<QString(QWidget *parent, const QString &workDir)>;
void SetBulletinChooser(BulletinChooser chooser);
QString ChooseBulletinFile(QWidget *parent, const QString &workDir);

// A viewer window of the kind captioned caption, showing path; nullptr when the file could not be
// shown (the box was given).
TAnsiWindow *OpenAnsiViewer(FrameServices &frame, AnsiKind kind, const QString &path, const QString &caption,
                            TMdiChild *reader = nullptr);
// The frame's entry for kinds 1 to 6: the outside viewer with StripAnsi, else a viewer window
// captioned with the path.
void ShowTextFile(FrameServices &frame, const QString &path, AnsiKind kind);
// The outside viewer on a copy of a file under a free n.TXT name in the work directory: the bytes as
// they are with KeepAnsiCodes, else stripped of escape sequences. False after a box said why.
bool RunOutsideViewer(FrameServices &frame, const QString &path);
// A reader's message as ANSI art: the text (PC character-set bytes, CR LF lines) goes into
// "TEMPFILE.TMP" in the program directory, then to a viewer "Ansi Viewer" of kind 7 tied to the
// reader, or to the outside viewer. A file that cannot be written is reported and shows nothing.
void ShowMessageAsAnsi(FrameServices &frame, TMdiChild *reader, const QByteArray &text);
// Frame commands 401 to 407.
void RunTextFileCommand(FrameServices &frame, int id);
// The modal "BBSINFO" dialog over the frame.
void ShowBbsInfo(FrameServices &frame);
