#pragma once
#include <QString>
#include <QUrl>

// Help topics by context number. The default opens the HTML help file that ships with the program
// in the desktop's browser; tests install their own to record the requests.
class HelpViewer {
public:
    virtual ~HelpViewer();
    virtual void ShowContext(int context);
    virtual void ShowContents();
    virtual void ShowIndex();
    virtual void ShowHelpOnHelp();
    virtual void Search(const QString &key);

    // DataDir() + "/help/ravlen.html".
    static QString HelpFile();
    // The help file at the anchor "#" + context; ShowContents, ShowIndex and ShowHelpOnHelp use the anchors
    // "contents", "index" and "using-help".
    static QUrl TopicUrl(const QString &anchor);
    static QUrl ContextUrl(int context) { return TopicUrl(QString::number(context)); }

protected:
    // Hands the URL to the desktop; returns whether it accepted it.
    virtual bool Open(const QUrl &url);
};

HelpViewer &CurrentHelp();
// Installs a viewer the caller keeps alive; nullptr goes back to the default one.
void SetHelp(HelpViewer *viewer);
