#pragma once
#include "folders/message_search.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class FrameServices;
class QCheckBox;
class QComboBox;
class QDialog;
class TConfChoiceBox;
struct PacketState;

// Opens a reader on the conference at table index confIndex, at its first message, with words to
// highlight.
using SearchReaderOpener = std::function<void(int confIndex, const QStringList &highlight)>;

// The "SearchMsg" dialog: the criteria, the history of search texts and the conference to search;
// OK checks them and runs the scan, and ends the dialog only when something was found.
class TSearchDialog : public QObject {
    Q_OBJECT
public:
    static constexpr int kTextId = 102;
    static constexpr int kToId = 103;
    static constexpr int kFromId = 104;
    static constexpr int kSubjectId = 105;
    static constexpr int kBodyId = 106;
    static constexpr int kConferenceId = 108;
    static constexpr qint32 kAllConferences = -1;
    static inline const QString kAllConferencesText = QStringLiteral("       All Conferences");

    TSearchDialog(FrameServices &frame, SearchReaderOpener openReader);
    ~TSearchDialog() override;

    // Runs the dialog modally; QDialog::Accepted once a search found matches.
    int Exec();

    QDialog *Dialog() const { return Window.get(); }
    QComboBox *TextBox() const { return Text; }
    QCheckBox *FieldBox(int id) const;
    TConfChoiceBox *Conferences() const { return Choice; }

    // What OK does: the checks, the history, the scan and the hand-over.
    void Ok();

    // The line of a conference in the conference choice.
    static QString ConferenceLine(quint16 number, const QByteArray &name);

private:
    void FillConferences(const PacketState &packet);
    void FillHistory(const QStringList &history);
    void CloseSearchReaders(const PacketState &packet);
    void RunSearch(const SearchTerms &terms, const SearchFields &fields);

    FrameServices &Frame;
    SearchReaderOpener OpenReader;
    std::unique_ptr<QDialog> Window;
    QComboBox *Text = nullptr;
    TConfChoiceBox *Choice = nullptr;
};
