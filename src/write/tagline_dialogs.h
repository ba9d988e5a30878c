#pragma once
// The dialogs that pick, search, format and catalogue taglines, and the reader's tagline thief.
#include "write/tagline_catalogue.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class AppState;
class QDialog;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QWidget;

// "SELECTTAGLINE": the taglines of one catalogue file at a time, searchable; OK gives the chosen one.
class TSelectTaglineDialog {
public:
    static constexpr int kTaglinesId = 101;
    static constexpr int kFilesId = 102;
    static constexpr int kSearchId = 103;
    static constexpr int kResultMax = 254;
    static constexpr int kSearchMax = 30;

    TSelectTaglineDialog(AppState &state, QWidget *parent);
    ~TSelectTaglineDialog();
    QDialog *Dialog() const { return Window.get(); }
    // Runs the dialog; true on OK with a tagline chosen.
    bool Exec();
    QString Result() const { return Chosen; }

    // The text dialog the search asks with; replaceable so that a test can answer it.
    std::function<bool(QWidget *parent, QString &text)> AskSearchText;

private:
    void ShowFile(int row);
    void Search();
    void Choose();

    AppState &State;
    std::unique_ptr<QDialog> Window;
    QListWidget *Taglines = nullptr;
    QListWidget *Files = nullptr;
    QList<TaglineFileRecord> Records;
    QString Chosen;
};

// The "Tagline Search" text dialog: a prompt and an edit of at most 30 characters.
bool AskTaglineSearchText(QWidget *parent, QString &text);

// "SelectTaglineFile": one catalogue entry; OK gives its file name.
class TSelectTaglineFileDialog {
public:
    static constexpr int kFilesId = 101;

    TSelectTaglineFileDialog(AppState &state, QWidget *parent);
    ~TSelectTaglineFileDialog();
    QDialog *Dialog() const { return Window.get(); }
    bool Exec();
    QString Result() const { return Chosen; }

private:
    void Choose();

    AppState &State;
    std::unique_ptr<QDialog> Window;
    QListWidget *Files = nullptr;
    QList<TaglineFileRecord> Records;
    QString Chosen;
};

// "TaglineConfig": edits CfgData.TaglineFormat, shown in the PC character set.
class TTaglineConfigDialog {
public:
    static constexpr int kCharMapId = 101;
    static constexpr int kFormatId = 102;
    static constexpr int kFormatMax = 255;

    TTaglineConfigDialog(AppState &state, QWidget *parent);
    ~TTaglineConfigDialog();
    QDialog *Dialog() const { return Window.get(); }
    bool Exec();

    // The character map started by 101, as the reply editor starts it.
    QString CharMapProgram = QStringLiteral("gucharmap");

private:
    void StartCharMap();
    void Store();

    AppState &State;
    std::unique_ptr<QDialog> Window;
    QPlainTextEdit *Format = nullptr;
};

// "OPT_ADDTAGLINE": edits one catalogue entry in place.
class TAddTaglineDialog {
public:
    static constexpr int kDescriptionId = 101;
    static constexpr int kFileNameId = 102;
    static constexpr int kBrowseId = 105;

    TAddTaglineDialog(AppState &state, TaglineFileRecord &record, QWidget *parent);
    ~TAddTaglineDialog();
    QDialog *Dialog() const { return Window.get(); }
    bool Exec();

    // The open-file dialog of 105 (starting directory in, chosen file out, empty when cancelled);
    // replaceable so that a test can answer it.
    std::function<QString(QWidget *parent, const QString &startDir)> ChooseFile;

private:
    void Browse();
    void Accept();

    AppState &State;
    TaglineFileRecord &Record;
    std::unique_ptr<QDialog> Window;
    QLineEdit *Description = nullptr;
    QLineEdit *FileName = nullptr;
};

// What the reader hands the thief: its selection, or the message's lines when nothing is selected.
struct TaglineThiefSource {
    bool HasSelection = false;
    bool SelectionSpansLines = false;
    QString SelectedText;
    QStringList Lines;
};
// Reader command 517: the text to steal, edited in "GetString", appended to the tagline file chosen
// in "SelectTaglineFile". True when a line was added.
bool StealTaglineInteractively(AppState &state, QWidget *parent, const TaglineThiefSource &source);
