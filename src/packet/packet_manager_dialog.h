#pragma once
#include "packet/packet_list.h"

#include <QObject>
#include <QString>

#include <memory>

class AppState;
class PacketListModel;
class QAbstractButton;
class QCheckBox;
class QDialog;
class QLabel;
class QListView;
class QListWidget;
class QListWidgetItem;
class QWidget;

// The packet manager "FileOpen": lists the packet files of a directory, sorts them three ways,
// prunes old ones, deletes packets and reply packets, renames packets, and gives back the packet
// to open. The sort order and the keep flag are stored, and the settings written, however the
// dialog ends.
class TPacketManagerDialog : public QObject {
public:
    static constexpr int kOkId = 1;
    static constexpr int kPacketListId = 102;
    static constexpr int kNewestFirstId = 105;
    static constexpr int kByNameId = 106;
    static constexpr int kOldestFirstId = 107;
    static constexpr int kRenameId = 108;
    static constexpr int kDeleteId = 109;
    static constexpr int kTickleId = 112;
    static constexpr int kDeleteReplyId = 113;
    static constexpr int kKeepId = 114;
    static constexpr int kOptionsId = 115;
    static constexpr int kHelpId = 998;
    static constexpr int kHelpTopic = 1099;
    static constexpr int kRenameEditId = 105;

    // Builds the dialog on startDir (or the process's current directory when that is not a
    // directory) and fills the list, selecting its first line.
    TPacketManagerDialog(QWidget *parent, AppState &state, const QString &startDir);
    ~TPacketManagerDialog() override;

    // Runs the dialog modally; true when it ended with OK (Run.PacketPath is then the packet).
    bool Exec();

    QDialog *Dialog() const { return Window.get(); }
    const QString &ListedDir() const { return Listed; }
    QStringList Lines() const;
    PacketOrder Order() const { return CurrentOrder; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Fill();
    void ChangeDirectory(const QString &dir);
    void FillKeeping(const QString &fileName, int fallbackRow);
    void Select(int row);
    int SelectedRow() const;
    void SetOrder(PacketOrder order);
    void StoreSortOrder();

    void OnOk();
    void OnDelete();
    void OnDeleteReply();
    void OnRename();
    void OnOptions();
    void OnDirectoryActivated(QListWidgetItem *item);

    AppState &State;
    std::unique_ptr<QDialog> Window;
    PacketListModel *Model = nullptr;
    QListView *Packets = nullptr;
    QListWidget *Directories = nullptr;
    QLabel *DirectoryText = nullptr;
    QCheckBox *Keep = nullptr;
    QString Listed;
    PacketOrder CurrentOrder = PacketOrder::OldestFirst;
};

// The packet to open, chosen in the manager: path is in and out (in: the directory to list; out:
// Run.PacketPath). True when the user chose a packet.
bool ChoosePacket(QWidget *parent, AppState &state, QString &path);

// The same for the frame: the full path of the chosen packet (after any renaming), or empty when
// the user cancelled. startDir empty means Run.QwkDir.
QString ChoosePacketFile(QWidget *parent, AppState &state, const QString &startDir = QString());
