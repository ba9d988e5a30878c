#pragma once
#include <QFont>
#include <QPixmap>
#include <QWidget>

// The frame's bottom strip: BBS name, insert/overwrite state and the menu hint.
class TFrameStatusLine : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 20;
    explicit TFrameStatusLine(QWidget *parent = nullptr);

    void SetBbsName(const QString &name);
    void SetInsertMode(bool insert);
    void SetHint(const QString &hint);
    QString BbsName() const { return Bbs; }
    QString InsertText() const;
    QString Hint() const { return HintText; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void RebuildBackground();

    QString Bbs;
    QString HintText;
    bool Insert = true;
    QFont StatusFont;
    QPixmap Source;      // bitmap 100
    QPixmap Separator;   // bitmap 101
    QPixmap Background;  // rebuilt on every resize
};
