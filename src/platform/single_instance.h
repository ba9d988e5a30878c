#pragma once
#include <QLocalServer>
#include <QObject>
#include <QString>

#include "platform/paths.h"

// Keeps one copy of the program per user and home directory. The first copy listens on a local socket;
// a later copy tells it to come to the top and learns that it should end.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // home: the program directory in use (RAVLEN_HOME or the default data directory).
    explicit SingleInstance(const QString &home = InitialProgramDir(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this is the first copy (it now listens); false when another copy was told to come to the top.
    // When the name can be neither reached nor taken, true as well: the program runs unguarded.
    bool Claim();
    QString ServerName() const { return m_name; }
    bool IsListening() const;

    // "ravlen-" + user name + "-" + a short hash of the home directory.
    static QString ServerNameFor(const QString &home);

Q_SIGNALS:
    // In the first copy: a later copy asked it to come to the top.
    void Activated();

private:
    void OnNewConnection();

    QString m_name;
    QLocalServer *m_server = nullptr;
};
