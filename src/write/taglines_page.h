#pragma once
// The taglines page of the configuration notebook: the catalogue of tagline files and the format.
#include "write/tagline_catalogue.h"

#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>

class AppState;
class QDialog;
class QLabel;
class QListWidget;

class TTaglinesPage : public QWidget {
public:
    static constexpr int kFilesId = 101;
    static constexpr int kAddId = 102;
    static constexpr int kEditId = 103;
    static constexpr int kDeleteId = 104;
    static constexpr int kSortId = 105;
    static constexpr int kMakeDefaultId = 108;
    static constexpr int kEditFileId = 109;
    static constexpr int kSampleId = 112;
    static constexpr int kFormatId = 113;
    static constexpr int kDefaultId = 120;

    // Reads the catalogue, making a missing one; one that cannot be read is reported.
    TTaglinesPage(AppState &state, QWidget *parent = nullptr);

    // The notebook's accept: the catalogue rewritten from the list, in list order. A catalogue that
    // could not be read when the page opened is left alone and reported.
    TaglineWriteResult Store();

    const QList<TaglineFileRecord> &Records() const { return Entries; }
    QWidget *Template() const;

    // How 109 hands a tagline file to the desktop's text editor; replaceable for tests.
    std::function<bool(const QUrl &)> OpenUrl;
    // Runs "OPT_ADDTAGLINE" on a record; replaceable for tests of the page alone.
    std::function<bool(AppState &, TaglineFileRecord &, QWidget *)> EditRecord;
    // Runs "TaglineConfig".
    std::function<bool(AppState &, QWidget *)> EditFormat;
    // The format the sample shows; unset, the one in use.
    std::function<QString()> SampleFormat;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int SelectedRow(const QString &noneText) const;
    void Add();
    void Edit();
    void Delete();
    void MakeDefault();
    void EditFile();
    void Sort();
    void Format();
    void ShowDefault();
    void ShowSample();

    AppState &State;
    QDialog *Page = nullptr;
    QListWidget *Files = nullptr;
    QLabel *DefaultLabel = nullptr;
    QLabel *Sample = nullptr;
    QList<TaglineFileRecord> Entries;
    bool Unreadable = false;
};
