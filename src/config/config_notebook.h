#pragma once
// The configuration notebook: nine pages of settings, stored together when the user accepts.
#include "config/config_page.h"
#include "config/replies_page.h"

#include <QDialog>
#include <QList>

class FrameServices;
class QDialogButtonBox;
class QTabWidget;
class TFontsPage;
class TGeneralPage;
class TSoundsPage;
class TTaglinesPage;

class TConfigNotebook : public QDialog {
    Q_OBJECT
public:
    enum PageIndex {
        kGeneral,
        kPaths,
        kRead,
        kFilters,
        kReplies,
        kTaglines,
        kFonts,
        kSounds,
        kEditor,
        kPageCount
    };

    // Modeless, deleted when it closes. folders gives the names of the folders in use.
    TConfigNotebook(FrameServices &frame, FolderNameSource folders, QWidget *parent = nullptr,
                    NotebookDialogs dialogs = NotebookDialogs::Standard());
    ~TConfigNotebook() override;

    QTabWidget *Tabs() const { return Book; }
    // The page at index, or nullptr for the taglines page, which is the taglines widget itself.
    TConfigPage *Page(int index) const;
    TTaglinesPage *TaglinesPage() const { return Taglines; }
    // What OK does: false when a check refused a value (the notebook then stays open at the field).
    bool AcceptSettings();
    // The system dialogs the pages open; tests answer them here before they are used.
    NotebookDialogs &Dialogs() { return DialogSet; }

    // However the dialog is dismissed, it goes, so the frame's command comes back.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void Refuse(int pageIndex, const PageRefusal &refusal);
    bool WriteFiles();
    bool PacketInWork() const;

    FrameServices &Frame;
    NotebookDialogs DialogSet;
    QTabWidget *Book = nullptr;
    QDialogButtonBox *Buttons = nullptr;
    QList<TConfigPage *> Pages; // in page order; the taglines entry hosts the taglines widget
    TTaglinesPage *Taglines = nullptr;
    TGeneralPage *General = nullptr;
    TFontsPage *Fonts = nullptr;
    TSoundsPage *Sounds = nullptr;
};
