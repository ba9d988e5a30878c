#pragma once
// A frame for window tests: a real MDI area in a real main window, real actions, and a record of
// what the window asked of the frame. Header only, as it needs widgets and the support library does not.
#include "app/frame_services.h"
#include "app/mdi_child.h"
#include "read/read_marks.h"
#include "res/resources.h"

#include <QAction>
#include <QHash>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <functional>
#include <memory>

class FakeFrameServices : public FrameServices {
public:
    struct Message {
        int Number = 0;
        qintptr W = 0;
        qintptr L = 0;
        bool Posted = false;
    };

    explicit FakeFrameServices(AppState &state, PacketState *packet = nullptr)
        : App(state), Packet(packet), Window(std::make_unique<QMainWindow>()) {
        Mdi = new QMdiArea(Window.get());
        Window->setCentralWidget(Mdi);
        Window->resize(1024, 768);
    }
    ~FakeFrameServices() override {
        // Children go before the actions and marks they may still reach.
        Mdi->closeAllSubWindows();
        delete Mdi;
    }

    AppState &State() override { return App; }
    PacketState *OpenPacket() override { return Packet; }
    ReadMarks &Marks() override { return MarkStore; }

    void RunCommand(int id) override { Commands.append(id); }
    void EnableCommand(int id, bool on) override {
        Enabled.insert(id, on);
        if (QAction *action = Actions.value(id))
            action->setEnabled(on && !Resources::NotBuiltYet(id));
    }
    bool IsCommandEnabled(int id) const override {
        return !Resources::NotBuiltYet(id) && Enabled.value(id, true);
    }
    // Made on first use, as enabled as the recorded state says; commands not built stay greyed.
    QAction *Action(int id) const override {
        QAction *&action = Actions[id];
        if (!action) {
            action = new QAction(QStringLiteral("Command %1").arg(id), Window.get());
            action->setEnabled(IsCommandEnabled(id));
            QObject::connect(action, &QAction::triggered, [this, id] { Commands.append(id); });
        }
        return action;
    }
    void SetCommandContext(CommandContext context) override { Contexts.append(context); }
    void InstallAccelerators(const QString &table) override { AcceleratorTables.append(table); }

    void PostToFrame(int number, qintptr w = 0, qintptr l = 0) override {
        Messages.append({number, w, l, true});
    }
    qintptr SendToFrame(int number, qintptr w = 0, qintptr l = 0) override {
        Messages.append({number, w, l, false});
        return Answer ? Answer(number, w, l) : 0;
    }

    QMdiSubWindow *AddChild(TMdiChild *child) override {
        QMdiSubWindow *sub = Mdi->addSubWindow(child);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        return sub;
    }
    QList<TMdiChild *> Children() const override {
        QList<TMdiChild *> children;
        for (QMdiSubWindow *sub : Mdi->subWindowList())
            if (auto *child = qobject_cast<TMdiChild *>(sub->widget()))
                children.append(child);
        return children;
    }
    TMdiChild *ActiveChild() const override {
        QMdiSubWindow *sub = Mdi->activeSubWindow();
        return sub ? qobject_cast<TMdiChild *>(sub->widget()) : nullptr;
    }
    void ActivateChild(TMdiChild *child) override {
        for (QMdiSubWindow *sub : Mdi->subWindowList())
            if (sub->widget() == child)
                Mdi->setActiveSubWindow(sub);
        if (child)
            child->setFocus();
    }
    QMdiArea *MdiArea() const override { return Mdi; }
    QWidget *FrameWidget() override { return Window.get(); }
    void OpenReaderAt(int confIndex, qint32 block) override { OpenedAt.append({confIndex, block}); }

    // The numbers of the messages the window sent or posted, in order.
    QList<int> MessageNumbers() const {
        QList<int> numbers;
        for (const Message &m : Messages)
            numbers.append(m.Number);
        return numbers;
    }

    AppState &App;
    PacketState *Packet;
    ReadMarks MarkStore;
    std::unique_ptr<QMainWindow> Window;
    QMdiArea *Mdi = nullptr;
    // The frame's answer to a sent message; unset, every answer is 0.
    std::function<qintptr(int number, qintptr w, qintptr l)> Answer;
    mutable QList<int> Commands;
    QList<Message> Messages;
    QList<CommandContext> Contexts;
    QStringList AcceleratorTables;
    QHash<int, bool> Enabled;
    // The readers asked for by conference index and 0-based header block.
    QList<QPair<int, qint32>> OpenedAt;
    mutable QHash<int, QAction *> Actions;
};
