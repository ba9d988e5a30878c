/*
 * Opens help topics as a local file URL whose fragment picks the anchor, through the desktop's URL
 * handler. The Show methods and Search all end in the virtual Open, so a subclass can catch them
 * by overriding that alone. CurrentHelp gives the installed viewer, or a standard one built on
 * first need.
 */
#include "platform/help.h"

#include "platform/paths.h"

#include <QDesktopServices>

namespace {

HelpViewer *g_installed = nullptr;

} // namespace

HelpViewer::~HelpViewer() = default;

QString HelpViewer::HelpFile() {
    return DataDir() + QStringLiteral("/help/ravlen.html");
}

QUrl HelpViewer::TopicUrl(const QString &anchor) {
    QUrl url = QUrl::fromLocalFile(HelpFile());
    // Without an anchor the URL has no fragment at all.
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    return url;
}

void HelpViewer::ShowContext(int context) {
    Open(ContextUrl(context));
}

void HelpViewer::ShowContents() {
    Open(TopicUrl(QStringLiteral("contents")));
}

void HelpViewer::ShowIndex() {
    Open(TopicUrl(QStringLiteral("index")));
}

void HelpViewer::ShowHelpOnHelp() {
    Open(TopicUrl(QStringLiteral("using-help")));
}

// An HTML page has no keyword search of its own: the index is the nearest thing.
void HelpViewer::Search(const QString &) {
    ShowIndex();
}

bool HelpViewer::Open(const QUrl &url) {
    return QDesktopServices::openUrl(url);
}

HelpViewer &CurrentHelp() {
    static HelpViewer standard;
    return g_installed ? *g_installed : standard;
}

void SetHelp(HelpViewer *viewer) {
    g_installed = viewer;
}
