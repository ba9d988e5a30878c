/*
 * Gathers what to look for, has the packet scanned and hands the matches on as a conference of
 * their own. The constructor fills the form from the stored settings, the history and the open
 * packet; Ok reads it back and turns away unusable criteria before RunSearch starts. RunSearch
 * closes readers of earlier results, scans under a progress box, puts the new match count into the
 * conference table and opens a reader on the search conference. After a refusal or a scan without
 * matches the form stays up for another try.
 */
#include "folders/search_dialog.h"

#include "app/frame_services.h"
#include "app/mdi_child.h"
#include "app/settings.h"
#include "folders/search_history.h"
#include "folders/search_progress_dialog.h"
#include "packet/conf_table.h"
#include "packet/ndx_record.h"
#include "packet/qwk_header.h"
#include "platform/code_page.h"
#include "platform/paths.h"
#include "platform/private_message.h"
#include "platform/prompt.h"
#include "read/conf_choice_box.h"
#include "read/find_list_model.h"
#include "read/msg_list_window.h"
#include "res/message_ids.h"
#include "res/resource_ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

namespace {

const QString kErrorCaption = QStringLiteral("Error");

void Warn(const QString &text) {
    CurrentPrompter().Ask(kErrorCaption, text, PromptIcon::Exclamation, PromptButtons::Ok);
}

// The template holds a plain combo box where the searchable conference choice goes.
TConfChoiceBox *PutChoiceBox(QDialog *dialog, int id) {
    // The new box takes over the old one's place in the layout, its object name and its id.
    // replaceWidget hands back the layout item of the old widget, which the caller then owns, and
    // leaves the widget itself alive; hence two deletes. Null comes back when there is no combo
    // box in a layout to replace.
    QComboBox *stand = FindControl<QComboBox>(dialog, id);
    if (!stand || !stand->parentWidget() || !stand->parentWidget()->layout())
        return nullptr;
    auto *box = new TConfChoiceBox(stand->parentWidget());
    box->setObjectName(stand->objectName());
    box->setProperty("id", id);
    box->setEditable(true);
    delete stand->parentWidget()->layout()->replaceWidget(stand, box);
    delete stand;
    return box;
}

} // namespace

TSearchDialog::TSearchDialog(FrameServices &frame, SearchReaderOpener openReader)
    : Frame(frame), OpenReader(std::move(openReader)), Window(LoadDialog("SearchMsg", frame.FrameWidget())) {
    // Text and Choice stay null here, so Exec answers Rejected and Ok returns at once.
    if (!Window)
        return;
    const AppState &state = Frame.State();
    Text = FindControl<QComboBox>(Window.get(), kTextId);
    Choice = PutChoiceBox(Window.get(), kConferenceId);
    if (Text) {
        Text->setEditable(true);
        // Enter must not add the typed text to the list, because Ok takes the list's items as the
        // history to save.
        Text->setInsertPolicy(QComboBox::NoInsert);
        Text->lineEdit()->setMaxLength(kSearchTextMax);
        FillHistory(ReadSearchHistory(ResolveIniName(state.Run.IniFile)));
        // Set after the list is filled, since filling an empty combo box makes its first item
        // current and shows that item's text.
        Text->setEditText(state.Cfg.LastSearchString.left(kSearchTextMax));
    }
    const SearchFields fields = SearchFieldsOf(state.Cfg);
    const QList<QPair<int, bool>> checks{
        {kToId, fields.To}, {kFromId, fields.From}, {kSubjectId, fields.Subject}, {kBodyId, fields.Body}};
    for (const auto &[id, on] : checks)
        if (QCheckBox *box = FieldBox(id))
            box->setChecked(on);
    if (Choice)
        if (const PacketState *packet = Frame.OpenPacket())
            FillConferences(*packet);
    if (auto *ok = FindControl<QPushButton>(Window.get(), 1)) {
        connect(ok, &QPushButton::clicked, this, &TSearchDialog::Ok);
        // The choice box replaced the template's control: it takes that control's place in the tab order.
        if (Choice && FieldBox(kBodyId)) {
            QWidget::setTabOrder(FieldBox(kBodyId), Choice);
            QWidget::setTabOrder(Choice, ok);
        }
    }
    if (Text)
        Text->setFocus();
}

// Defined here, where QDialog is a complete type; the header only declares it, and the unique_ptr
// needs the whole type to delete it.
TSearchDialog::~TSearchDialog() = default;

int TSearchDialog::Exec() {
    return Window ? Window->exec() : QDialog::Rejected;
}

QCheckBox *TSearchDialog::FieldBox(int id) const {
    return FindControl<QCheckBox>(Window.get(), id);
}

QString TSearchDialog::ConferenceLine(quint16 number, const QByteArray &name) {
    // The number is right-aligned in five columns so that the names line up: 12 and "Main" give "
    // 12 Main".
    return QStringLiteral("%1 %2").arg(number, 5).arg(OemToUnicode(TrimField(name)));
}

void TSearchDialog::FillConferences(const PacketState &packet) {
    FindListModel *items = Choice->Model();
    items->Clear();
    items->AddItem(kAllConferences, kAllConferencesText);
    // Each row carries the entry's table index, not its conference number; RunSearch looks the
    // entry up by that index. Pseudo conferences and entries with a blank name are not offered.
    for (const ConfEntry &entry : packet.Table.All())
        if (entry.Number < kFirstPseudoConference && !TrimField(entry.Name).isEmpty())
            items->AddItem(entry.Index, ConferenceLine(entry.Number, entry.Name));
    const int current = items->RowOfData(Frame.State().Run.CurConf);
    // Row 0 is the line for all conferences, so it is also the choice when the current conference
    // has no row of its own.
    Choice->setCurrentIndex(current > 0 ? current : 0);
}

void TSearchDialog::FillHistory(const QStringList &history) {
    // Clearing and refilling the list changes the edit text, so what the user typed is kept aside
    // and put back.
    const QString text = Text->currentText();
    Text->clear();
    Text->addItems(history);
    Text->setEditText(text);
}

void TSearchDialog::Ok() {
    if (!Window || !Text)
        return;
    const QString text = Text->currentText().left(kSearchTextMax);
    const ParsedSearchText parsed = ParseSearchText(text);
    if (parsed.Problem == SearchTextProblem::Empty) {
        Warn(QStringLiteral("Search expression must not be empty!"));
        return;
    }
    const auto checked = [this](int id) {
        const QCheckBox *box = FieldBox(id);
        return box && box->isChecked();
    };
    const SearchFields fields{checked(kToId), checked(kFromId), checked(kSubjectId), checked(kBodyId)};
    AppState &state = Frame.State();
    const QString upper = UpperSearchText(text);
    // Stored ahead of the next two checks, so text and boxes are remembered even when the search
    // is then refused. Only an empty text leaves the earlier criteria alone.
    StoreSearchCriteria(state.Cfg, upper, fields);
    if (!fields.Any()) {
        Warn(QStringLiteral("You must select at least one item to search!"));
        return;
    }
    // For example "A&B|C" splits into A and B|C by one separator and into A&B and C by the other:
    // two words each way, so it is refused.
    if (parsed.Problem == SearchTextProblem::BothAndOr) {
        Warn(QStringLiteral("The search text must not contain both [and] and [or] paramaters!\r\n\r\n"
                            "Please use one or the other, but not both."));
        return;
    }
    // The list in the box is the history as last read or updated; the INI file is not read again.
    QStringList history;
    for (int i = 0; i < Text->count(); ++i)
        history << Text->itemText(i);
    const QStringList updated = UpdatedSearchHistory(upper, history);
    const QString ini = ResolveIniName(state.Run.IniFile);
    // A failed write costs only the saved history: the search still runs and the list in the box
    // is still updated.
    if (!WriteSearchHistory(ini, updated))
        Warn(QStringLiteral("The search history cannot be written to %1.").arg(ini));
    // With 20 old entries and a new text, 21 are written but the box shows the first 20, as many
    // as a later start reads back.
    FillHistory(updated.mid(0, kSearchHistoryRead));
    Text->setEditText(upper);
    RunSearch(parsed.Terms, fields);
}

// A reader on SEARCH, or its quick list, would read the old index while the new one is written.
void TSearchDialog::CloseSearchReaders(const PacketState &packet) {
    // Collected first and closed afterwards, because closing a window can change the set of
    // children being walked. The QPointers turn null for a window that was deleted along with an
    // earlier one.
    QList<QPointer<TMdiChild>> showingSearch;
    for (TMdiChild *child : Frame.Children()) {
        if (const auto *list = qobject_cast<TMsgListWindow *>(child)) {
            if (list->ConfIndex() == packet.SearchIndex)
                showingSearch << child;
        } else if (child->ClassName() == QLatin1String("ReadMsg") &&
                   SendPrivateMessage(child, pm_FindReader) == packet.SearchIndex) {
            showingSearch << child;
        }
    }
    // A reader closes its quick list with it.
    for (const QPointer<TMdiChild> &child : showingSearch) {
        if (!child || !child->isVisible())
            continue;
        if (auto *sub = qobject_cast<QMdiSubWindow *>(child->parentWidget()))
            sub->close();
        else
            child->close();
    }
}

void TSearchDialog::RunSearch(const SearchTerms &terms, const SearchFields &fields) {
    PacketState *packet = Frame.OpenPacket();
    if (!packet)
        return;
    AppState &state = Frame.State();
    CloseSearchReaders(*packet);

    SearchRequest request;
    // The name of the packet's own open file goes before the path in the run state. Without a work
    // path the index lands beside that file.
    request.MessagesPath = packet->Messages ? packet->Messages->fileName() : state.Run.MessagesFile;
    request.WorkDir =
        state.Run.WorkPath.isEmpty() ? QFileInfo(request.MessagesPath).absolutePath() : state.Run.WorkPath;
    request.Terms = terms;
    request.Fields = fields;
    // The choice yields a table index, while the request wants a conference number. If the index
    // is not in the table, the request keeps -1 and matches from all conferences are recorded.
    const qint32 chosen = Choice ? Choice->SelectedData() : kAllConferences;
    if (const ConfEntry *entry = chosen == kAllConferences ? nullptr : packet->Table.Find(chosen))
        request.Conference = entry->Number;

    SearchResult result;
    {
        // The hooks point into this dialog, so it has to outlive the scan. The block ends its life
        // before any message box below appears.
        TSearchProgressDialog progress(Frame.FrameWidget());
        progress.Show();
        result = SearchPacket(request, progress.Hooks());
        progress.Close();
    }

    ConfTable &table = packet->Table;
    // An entry is changed through the table's current entry, so the selection moves to the search
    // conference and back. The count is stored for zero matches too, so that the count of an
    // earlier search does not linger.
    const int previous = table.Current();
    if (table.Select(packet->SearchIndex)) {
        table.CurEntry.Count = result.Matches();
        table.Store(packet->SearchIndex);
        table.Select(previous);
    }
    Frame.PostToFrame(pm_RefreshConfList);
    // Only a warning: whatever matches were recorded are still opened below.
    if (!result.Problem.isEmpty())
        Warn(QStringLiteral("The search results are incomplete: %1.").arg(result.Problem));
    // Stopped is not consulted. Matches found before a stop are shown like those of a full scan,
    // and a stop before the first match ends in this message.
    if (result.Matches() == 0) {
        CurrentPrompter().Ask(QStringLiteral("Text Search"), QStringLiteral("The search text was not found!"),
                              PromptIcon::Stop, PromptButtons::Ok);
        return;
    }
    // From here the search conference is the current one, in the run state and in the table alike;
    // without matches the previous selection stays.
    state.Run.CurConf = packet->SearchIndex;
    table.Select(packet->SearchIndex);
    Frame.PostToFrame(pm_SelectConference, packet->SearchIndex);
    // The reader gets Words, the Unicode form of the terms, rather than the PC character set bytes
    // the scan compares.
    if (OpenReader)
        OpenReader(packet->SearchIndex, terms.Words);
    Window->accept();
}
