#pragma once
// One page of the configuration notebook: its template, the fields its controls edit, and the set-up,
// check and store steps the notebook runs. A control the user left alone leaves its field as it is.
#include "app/cfg_data.h"

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AppState;
class QDialog;
struct Config;

// The system dialogs a page opens, replaceable so that window tests can answer them.
struct NotebookDialogs {
    // A file to open, or empty.
    std::function<QString(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)>
        OpenFile;
    // A directory from the directory picker; false when cancelled.
    std::function<bool(QWidget *parent, QString &path, const QString &prompt)> PickDir;
    std::function<std::optional<QFont>(QWidget *parent, const QFont &current)> ChooseFont;
    std::function<std::optional<QColor>(QWidget *parent, const QColor &current)> ChooseColour;
    // One line of text with its caption and prompt; false when cancelled.
    std::function<bool(QWidget *parent, QString &text, const QString &caption, const QString &prompt,
                       int maxChars)>
        AskText;
    // Runs a loaded dialog ("PathConfig2", "FOLDEROPTIONS") modally; true for OK.
    std::function<bool(QDialog *dialog)> RunDialog;

    static NotebookDialogs Standard();
};

// Why OK cannot go on: the field to correct and the text of the box.
struct PageRefusal {
    QWidget *Field = nullptr;
    QString Text;
};

class TConfigPage : public QWidget {
public:
    TConfigPage(AppState &state, const NotebookDialogs &dialogs, const QString &templateName, int helpContext,
                QWidget *parent = nullptr);

    QDialog *Template() const { return Page; }
    // The first refusal of the page's fields, in the page's order.
    virtual std::optional<PageRefusal> Check();
    // Stores every field whose control changed. Runs only after every page's check passed.
    virtual void Store();

    template <class T> T *Control(int id) const;

protected:
    // How a text field is kept: as settings text (one byte a character) or as PC bytes shown in
    // Unicode.
    enum class TextKind { Settings, PcBytes };

    void BindCheck(int id, bool Config::*field);
    void BindIntCheck(int id, int Config::*field);
    void BindText(int id, QString Config::*field, const QString &label, TextKind kind);
    void BindCfgText(int id, QString CfgData::*field, const QString &label, TextKind kind);
    // Radios by id with the value each stands for; the field is stored only when another radio is ticked.
    void BindRadios(const QList<std::pair<int, int>> &radios, int Config::*field);
    void BindCfgRadios(const QList<std::pair<int, int>> &radios, qint16 CfgData::*field);
    // A check or a store step of the page's own, run in order with the bindings.
    void AddCheck(std::function<std::optional<PageRefusal>()> check);
    void AddStore(std::function<void()> store);
    // The radio of the list that is ticked, or -1.
    int TickedRadio(const QList<std::pair<int, int>> &radios) const;
    void BindRadioValue(const QList<std::pair<int, int>> &radios, std::function<int()> get,
                        std::function<void(int)> set);
    void Tell(const QString &caption, const QString &text, bool stop = false) const;

    AppState &State;
    const NotebookDialogs &Dialogs;
    QDialog *Page = nullptr;

private:
    QList<std::function<std::optional<PageRefusal>()>> Checks;
    QList<std::function<void()>> Stores;
};

// Text as a page shows and stores it.
QString ShownPcText(const QString &pcBytes);
QString StoredPcText(const QString &shown);
QColor ToColour(Rgb32 colour);
Rgb32 ToRgb32(const QColor &colour);

#include "res/resource_ui.h"

template <class T> T *TConfigPage::Control(int id) const {
    return FindControl<T>(Page, id);
}
